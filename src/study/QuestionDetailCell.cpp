/*
 * Lays out a quiz page with four OptionViews stacked top to bottom, a number label and a wrapping
 * question label, all under the cell's content view. Each option's tap is passed on through the
 * cell's own didSelect_ along with the letter. setQuestion first resets every option, so a reused
 * cell shows nothing of its previous question. It then marks the right answer only on a finished
 * question, shrinks the question label to its text and hides the options that have no answer text.
 */
#include "study/QuestionDetailCell.h"

#include "platform/Font.h"

#include <algorithm>

using namespace platform;

namespace {

struct QuestionDetailCellStyle {
    // Options sit 45 + 15 = 60 apart: A at y 277, B at 337, C at 397 and D at 457.
    QRectF firstOption{290, 277, 600, 45};
    double optionGap = 15;
    QRectF index{300, 25, 600, 55};
    QColor indexColour{139, 11, 15};
    double indexFont = 55;
    double questionGap = 10;           // under the number
    // On a 1024 by 768 page, the question starts at y 25 + 55 + 10 = 90 and is at most 589 wide
    // and 295 high.
    double questionRightMargin = 435;  // the question's width is the page's less this
    double questionBottomMargin = 473; // and its height the page's less this
    double questionFont = 18;
    double lineHeightMultiple = 1.5;
    QString indexFormat = QStringLiteral("%1/%2");
};

const QuestionDetailCellStyle& questionDetailCellStyle()
{
    static const QuestionDetailCellStyle s;
    return s;
}

} // namespace

QuestionDetailCell::QuestionDetailCell(const QRectF& frame)
    : CollectionViewCell(frame)
{
    initializeUI();
}

void QuestionDetailCell::initializeUI()
{
    const QuestionDetailCellStyle& s = questionDetailCellStyle();
    auto content = contentView();
    QRectF optionFrame = s.firstOption;
    for (int i = 0; i < 4; ++i) {
        options_[i] = std::make_shared<OptionView>(optionFrame, i);
        // The cell owns its options, so it is there when one is tapped.
        options_[i]->setDidSelect([this](OptionView&, QString letter) {
            if (didSelect_)
                didSelect_(*this, letter);
        });
        content->addSubview(options_[i]);
        // Each frame moves down by the option's height plus the gap.
        optionFrame.translate(0, optionFrame.height() + s.optionGap);
    }
    indexLabel_ = std::make_shared<Label>(s.index);
    indexLabel_->setTextColor(s.indexColour);
    indexLabel_->setFont(Font::systemFontOfSize(s.indexFont));
    content->addSubview(indexLabel_);
    const QSizeF page = bounds().size();
    questionFrame_ = QRectF(s.index.x(), s.index.bottom() + s.questionGap, page.width() - s.questionRightMargin,
                            page.height() - s.questionBottomMargin);
    questionLabel_ = std::make_shared<Label>(questionFrame_);
    questionLabel_->setNumberOfLines(0);
    questionLabel_->setLineBreakMode(LineBreakMode::WordWrap);
    questionLabel_->setTextColor(Qt::black);
    questionLabel_->setFont(Font::boldSystemFontOfSize(s.questionFont));
    content->addSubview(questionLabel_);
}

std::shared_ptr<OptionView> QuestionDetailCell::optionForLetter(const QString& letter) const
{
    for (const auto& option : options_) {
        // Letters are compared exactly, so "a" or "A " matches no option and returns nullptr.
        if (option->letter() == letter)
            return option;
    }
    return nullptr;
}

void QuestionDetailCell::setQuestion(const QuestionItemPtr& question, int position, int count)
{
    const QuestionDetailCellStyle& s = questionDetailCellStyle();
    for (const auto& option : options_) {
        option->changeToInitial();
        option->textLabel()->setText(QString());
    }
    if (!question)
        return;
    // After the reset above, every option is in its initial state; only a finished question gets
    // its right option turned green.
    if (question->isFinished()) {
        if (auto right = optionForLetter(question->rightAnswer()))
            right->changeToRight();
    }
    // Position 2 of a sheet of 10 shows "3/10".
    indexLabel_->setText(s.indexFormat.arg(position + 1).arg(count));

    ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = s.lineHeightMultiple;
    paragraph.lineBreakMode = LineBreakMode::WordWrap;
    TextAttributes attributes(Font::systemFontOfSize(s.questionFont));
    attributes.paragraphStyle = paragraph;
    // The full frame comes back before measuring, so the smaller frame left by an earlier question
    // does not limit this one.
    questionLabel_->setFrame(questionFrame_);
    questionLabel_->setAttributedText(AttributedString(question->question(), attributes));
    // Shrunk to its text, so that the text starts at the top.
    const QSizeF fits = questionLabel_->sizeThatFits(QSizeF(questionFrame_.width(), 0));
    questionLabel_->setFrame(QRectF(questionFrame_.topLeft(),
                                    QSizeF(questionFrame_.width(), std::min(fits.height(), questionFrame_.height()))));

    // Only the first four answers count, each on the option of its exact letter.
    const QList<AnswerItemPtr> answers = question->answerItems().mid(0, 4);
    for (const AnswerItemPtr& answer : answers) {
        if (auto option = answer ? optionForLetter(answer->number()) : nullptr)
            option->textLabel()->setText(answer->name());
    }
    // All options are made visible first, since a reused cell may still have some hidden.
    for (const auto& option : options_)
        option->setAlpha(1);
    // Any option left without text is hidden, whatever its place; with answers only for A and B, C
    // and D disappear.
    for (int i = 3; i >= 0; --i) {
        if (options_[i]->textLabel()->text().isEmpty())
            options_[i]->setAlpha(0);
    }
}
