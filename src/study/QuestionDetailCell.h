#pragma once

#include "model/QuestionItem.h"
#include "study/OptionView.h"

#include "platform/CollectionView.h"
#include "platform/Label.h"

#include <QString>

#include <functional>
#include <memory>

// One page of the quiz, a cell of its paged collection view: the question's
// number in the sheet, its text and up to four answer options lettered A to
// D. A tap on an option is reported with the cell; the quiz decides what it
// means.
class QuestionDetailCell : public platform::CollectionViewCell {
public:
    // The frame is the page's: the size of the quiz's pages.
    explicit QuestionDetailCell(const QRectF& frame = {});

    const std::shared_ptr<platform::Label>& indexLabel() const { return indexLabel_; }
    const std::shared_ptr<platform::Label>& questionLabel() const { return questionLabel_; }
    const std::shared_ptr<OptionView>& optionViewA() const { return options_[0]; }
    const std::shared_ptr<OptionView>& optionViewB() const { return options_[1]; }
    const std::shared_ptr<OptionView>& optionViewC() const { return options_[2]; }
    const std::shared_ptr<OptionView>& optionViewD() const { return options_[3]; }
    // The option of a letter "A" to "D"; none for another text.
    std::shared_ptr<OptionView> optionForLetter(const QString& letter) const;

    void setDidSelect(std::function<void(QuestionDetailCell&, QString letter)> f) { didSelect_ = std::move(f); }

    // Shows the question at `position` (from 0) of a sheet of `count`
    // questions; a reused cell forgets the question it showed before.
    void setQuestion(const QuestionItemPtr& question, int position, int count);

private:
    void initializeUI();

    std::shared_ptr<platform::Label> indexLabel_;
    std::shared_ptr<platform::Label> questionLabel_;
    std::shared_ptr<OptionView> options_[4];
    QRectF questionFrame_; // before it is shrunk to its text
    std::function<void(QuestionDetailCell&, QString)> didSelect_;
};
