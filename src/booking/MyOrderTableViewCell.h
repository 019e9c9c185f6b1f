#pragma once

#include "app/RemoteImageView.h"
#include "booking/DetailTextView.h"

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/TableViewCell.h"

#include <functional>
#include <memory>

// One of the visitor's bookings in the booking screen's list: the film or
// activity, booking code, people and begin time, its picture, a status
// picture by time, a cancel button while it has not started and a button
// that finds the booked place on the map. The booking screen fills it and
// sets both callbacks.
class MyOrderTableViewCell : public platform::TableViewCell {
public:
    static QString identifier() { return QStringLiteral("MyOrderTableViewCell"); }
    enum ButtonTag { CancelTag = 1, MapTag = 2 };

    explicit MyOrderTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                  const QString& reuseIdentifier = identifier());

    void setClickMap(std::function<void()> callback) { clickMap_ = std::move(callback); }
    void setClickCancel(std::function<void()> callback) { clickCancel_ = std::move(callback); }
    // The cancel button (tag 1) cancels; any other shows the place.
    void clickBtn(const platform::Control& button);

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<QVRemoteImageView> iconImageView() const { return iconImageView_; }
    std::shared_ptr<DetailTextView> orderCodeLabel() const { return orderCodeLabel_; }
    std::shared_ptr<DetailTextView> timeLabel() const { return timeLabel_; }
    std::shared_ptr<DetailTextView> peopleLabel() const { return peopleLabel_; }
    std::shared_ptr<platform::ImageView> statusImageView() const { return statusImageView_; }
    std::shared_ptr<platform::Button> mapButton() const { return mapButton_; }
    std::shared_ptr<platform::Button> cancelButton() const { return cancelButton_; }

private:
    std::function<void()> clickMap_;
    std::function<void()> clickCancel_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<QVRemoteImageView> iconImageView_;
    std::shared_ptr<DetailTextView> orderCodeLabel_;
    std::shared_ptr<DetailTextView> timeLabel_;
    std::shared_ptr<DetailTextView> peopleLabel_;
    std::shared_ptr<platform::ImageView> statusImageView_;
    std::shared_ptr<platform::Button> mapButton_;
    std::shared_ptr<platform::Button> cancelButton_;
};
