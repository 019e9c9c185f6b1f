/*
 * Builds a rounded pill control from one shared style: a letter picture and a green right-answer
 * picture in the same frame, with the answer's text beside them. Only their alphas decide which
 * picture shows; changeToRight and changeToInitial switch them along with the colours. A tap hands
 * the option's letter to the didSelect_ callback. The touch overrides turn the pill grey while a
 * finger is down and then put back the colour saved when the press began.
 */
#include "study/OptionView.h"

#include "platform/Font.h"
#include "platform/GestureRecognizer.h"
#include "platform/Image.h"

using namespace platform;

namespace {

struct OptionViewStyle {
    QColor initial{220, 181, 181};
    QColor right{181, 251, 182};
    QColor pressed{166, 166, 166};
    QColor initialText = QColor(85, 85, 85); // the platform's dark grey
    QColor rightText = Qt::black;
    QRectF picture{4, 3, 39, 39};
    double textGap = 17;    // from the picture's right edge
    // For the quiz's 600-wide option, the text starts at 43 + 17 = 60 and is 600 - 60 - 64 = 476
    // wide.
    double textMargin = 64; // the text's width is the option's less this and its x
    double font = 19;
    QString letterPicture = QStringLiteral("question_red%1.png");
    QString rightPicture = QStringLiteral("question_green.png");
    QString letters = QStringLiteral("ABCD");
};

const OptionViewStyle& optionViewStyle()
{
    // Built once, on first use, and shared by every option.
    static const OptionViewStyle s;
    return s;
}

} // namespace

OptionView::OptionView(const QRectF& frame, qint64 index)
    : Control(frame)
    , index_(index)
{
    const OptionViewStyle& s = optionViewStyle();
    const double w = bounds().width();
    const double h = bounds().height();
    // A radius of half the height rounds the short ends into semicircles.
    setCornerRadius(h / 2);
    setClipsToBounds(true);
    leftImageView_ = std::make_shared<ImageView>(s.picture);
    // Index 2 loads "question_red2.png"; an index outside 0 to 3 leaves the letter picture empty.
    if (index >= 0 && index < s.letters.size())
        leftImageView_->setImage(Image::named(s.letterPicture.arg(index)));
    rightImageView_ = std::make_shared<ImageView>(s.picture);
    rightImageView_->setImage(Image::named(s.rightPicture));
    const double textX = s.picture.right() + s.textGap;
    textLabel_ = std::make_shared<Label>(QRectF(textX, 0, w - textX - s.textMargin, h));
    textLabel_->setFont(Font::systemFontOfSize(s.font));
    // The label takes no touches, so a tap on the text reaches the control's own recognizer.
    textLabel_->setUserInteractionEnabled(false);
    addSubview(leftImageView_);
    addSubview(rightImageView_);
    addSubview(textLabel_);
    // The letter is empty when the index lies outside 0 to 3.
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) {
        if (didSelect_)
            didSelect_(*this, letter());
    }));
    // Starting in the initial state makes right_, the colours and the alphas agree from the first
    // frame.
    changeToInitial();
}

QString OptionView::letter() const
{
    const QString& letters = optionViewStyle().letters;
    return index_ >= 0 && index_ < letters.size() ? QString(letters[int(index_)]) : QString();
}

void OptionView::changeToRight()
{
    right_ = true;
    textLabel_->setTextColor(optionViewStyle().rightText);
    setBackgroundColor(optionViewStyle().right);
    leftImageView_->setAlpha(0);
    rightImageView_->setAlpha(1);
}

void OptionView::changeToInitial()
{
    right_ = false;
    textLabel_->setTextColor(optionViewStyle().initialText);
    setBackgroundColor(optionViewStyle().initial);
    leftImageView_->setAlpha(1);
    rightImageView_->setAlpha(0);
}

void OptionView::touchesBegan(const TouchList& touches)
{
    // Only the first press saves the colour; a second touchesBegan while grey would otherwise save
    // grey as the colour to restore.
    if (!pressed_) {
        pressed_ = true;
        lastColour_ = backgroundColor();
        setBackgroundColor(optionViewStyle().pressed);
    }
    Control::touchesBegan(touches);
}

void OptionView::touchesEnded(const TouchList& touches)
{
    restoreColour();
    Control::touchesEnded(touches);
}

void OptionView::touchesCancelled(const TouchList& touches)
{
    restoreColour();
    Control::touchesCancelled(touches);
}

void OptionView::restoreColour()
{
    // An end or cancel with no press before it leaves the colour as it is.
    if (pressed_) {
        pressed_ = false;
        setBackgroundColor(lastColour_);
    }
}
