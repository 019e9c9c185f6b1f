#pragma once

#include "platform/Image.h"

#include <QString>

#include <memory>

// A row of the map's notification menu. Its type names the summary tab the
// personal screen opens: 0 bookings, 1 posts, 2 replies, 3 system messages.
class AlertItem {
public:
    int alertType() const { return alertType_; }
    void setAlertType(int t) { alertType_ = t; }
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    const platform::Image& iconImage() const { return iconImage_; }
    void setIconImage(const platform::Image& i) { iconImage_ = i; }
    // Kept for the record's shape: nothing sets or reads it.
    int num() const { return num_; }

private:
    int alertType_ = 0;
    QString title_;
    platform::Image iconImage_;
    int num_ = 0;
};
using AlertItemPtr = std::shared_ptr<AlertItem>;
