/*
 * Shows one message centred in a transparent view: a green label in the light 20-point font, up to
 * three wrapped lines, placed from the frame given at construction.
 */
#include "booking/EmptyDataView.h"

#include "booking/BookingShared.h"

EmptyDataView::EmptyDataView(const QRectF& frame, const QString& text)
    : platform::View(frame)
{
    setBackgroundColor(Qt::transparent);
    // The top is half the height less 30, so a 200-high view puts the 60-high label at 70 to 130.
    label_ = std::make_shared<platform::Label>(QRectF(0, bounds().height() / 2 - 30, bounds().width(), 60));
    label_->setBackgroundColor(Qt::transparent);
    label_->setTextColor(booking::kGreen);
    label_->setTextAlignment(platform::TextAlignment::Center);
    label_->setLineBreakMode(platform::LineBreakMode::WordWrap);
    label_->setNumberOfLines(3);
    label_->setFont(booking::lightFont(20));
    label_->setText(text);
    addSubview(label_);
}
