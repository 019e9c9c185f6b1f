/*
 * Draws a green-bordered box with the count in the middle and a minus and a plus button over its
 * left and right edges. clickBtn changes the stored count by one within its bounds, and
 * setCurrentNumber keeps the label in step with it.
 */
#include "booking/OrderPeopleNumberView.h"

#include "booking/BookingShared.h"

namespace {

struct OrderPeopleNumberViewStyle {
    double borderWidth = 2;
    double cornerRadius = 3;
    double labelTop = 2;
    double buttonShare = 0.3; // of the width
    QString minusPicture = QStringLiteral("order_minus.png");
    QString plusPicture = QStringLiteral("order_plus.png");
};

const OrderPeopleNumberViewStyle& orderPeopleNumberViewStyle()
{
    static const OrderPeopleNumberViewStyle s;
    return s;
}

} // namespace

OrderPeopleNumberView::OrderPeopleNumberView(const QRectF& frame)
    : platform::View(frame)
{
    const OrderPeopleNumberViewStyle& s = orderPeopleNumberViewStyle();
    const double w = bounds().width();
    const double h = bounds().height();
    setBorderColor(booking::kGreen);
    setBorderWidth(s.borderWidth);
    setCornerRadius(s.cornerRadius);
    setClipsToBounds(true);

    // The label spans the whole box, 2 points down from the top. The buttons lie over its two
    // ends, so the digits show in the part between them.
    numberLabel_ = std::make_shared<platform::Label>(QRectF(0, s.labelTop, w, h));
    numberLabel_->setBackgroundColor(Qt::transparent);
    numberLabel_->setFont(booking::digitFont(19));
    numberLabel_->setTextColor(booking::kGrey);
    numberLabel_->setTextAlignment(platform::TextAlignment::Center);
    numberLabel_->setText(QStringLiteral("1"));
    addSubview(numberLabel_);

    // Each button takes 30% of the width. On a 100-point-wide box, minus covers x 0–30 and plus
    // covers x 70–100.
    const double buttonWidth = w * s.buttonShare;
    const auto add = [this](const QRectF& frame, const QString& picture, int tag) {
        auto button = std::make_shared<platform::Button>(frame);
        button->setImage(platform::Image::named(picture));
        button->setTag(tag);
        button->addTarget(platform::ControlEvent::TouchUpInside,
                          [this](platform::Control& sender) { clickBtn(sender); });
        addSubview(button);
        return button;
    };
    minusButton_ = add(QRectF(0, 0, buttonWidth, h), s.minusPicture, MinusTag);
    plusButton_ = add(QRectF(w - buttonWidth, 0, buttonWidth, h), s.plusPicture, PlusTag);
}

void OrderPeopleNumberView::setCurrentNumber(long number)
{
    currentNumber_ = number;
    numberLabel_->setText(QString::number(number));
}

void OrderPeopleNumberView::clickBtn(const platform::Control& button)
{
    long number = currentNumber_;
    // Minus lowers the count only when it lies between 2 and the maximum. With the default maximum
    // of 3, counts 3 and 2 go down to 2 and 1, and 1 stays at 1.
    if (button.tag() == MinusTag) {
        if (number <= maxCount_ && number >= 2)
            --number;
    } else if (number >= 1 && number < maxCount_) {
        ++number;
    }
    setCurrentNumber(number);
}
