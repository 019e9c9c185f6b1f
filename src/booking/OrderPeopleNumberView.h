#pragma once

#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/View.h"

#include <memory>

// The number of people of a booking: minus and plus around the count, which
// stays between 1 and the maximum.
class OrderPeopleNumberView : public platform::View {
public:
    enum ButtonTag { MinusTag = 1, PlusTag = 2 };

    explicit OrderPeopleNumberView(const QRectF& frame = {});

    long currentNumber() const { return currentNumber_; }
    void setCurrentNumber(long number);
    // Does not touch the count.
    long maxCount() const { return maxCount_; }
    void setMaxCount(long count) { maxCount_ = count; }

    void clickBtn(const platform::Control& button);

    std::shared_ptr<platform::Label> numberLabel() const { return numberLabel_; }
    std::shared_ptr<platform::Button> minusButton() const { return minusButton_; }
    std::shared_ptr<platform::Button> plusButton() const { return plusButton_; }

private:
    long currentNumber_ = 1;
    long maxCount_ = 3;
    std::shared_ptr<platform::Label> numberLabel_;
    std::shared_ptr<platform::Button> minusButton_;
    std::shared_ptr<platform::Button> plusButton_;
};
