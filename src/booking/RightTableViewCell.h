#pragma once

#include "model/OrderItem.h"

#include "platform/Clock.h"
#include "platform/FlipNumberView.h"
#include "platform/IndexPath.h"
#include "platform/Label.h"
#include "platform/ScrollView.h"
#include "platform/TableViewCell.h"

#include <memory>

class RightTableViewCell;

class RightTableViewCellDelegate {
public:
    virtual ~RightTableViewCellDelegate() = default;
    // The countdown of the cell showing `order` at `indexPath` reached zero.
    virtual void eventDidStartForIndexPath(const platform::IndexPath& indexPath, const OrderItemPtr& order) = 0;
};

// A card of the side list of coming bookings: the start time on its green
// band, the film or activity, and flip digits counting hours, minutes and
// seconds down to the start, one tick a second (also while the list
// scrolls). At zero the countdown stops and the delegate is told once. A
// cell that leaves its table stops counting.
class RightTableViewCell : public platform::TableViewCell {
public:
    static QString identifier() { return QStringLiteral("RightTableViewCell"); }
    static QString digitSet() { return QStringLiteral("OrderDigit"); }

    explicit RightTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                const QString& reuseIdentifier = identifier());
    ~RightTableViewCell() override;

    void setDelegate(RightTableViewCellDelegate* delegate) { delegate_.set(delegate); }
    // The booking the countdown is for, handed back when it reaches zero.
    OrderItemPtr order() const { return order_; }
    void setOrder(OrderItemPtr order) { order_ = std::move(order); }

    // "yyyy-MM-dd HH:mm:ss"; (re)starts the countdown, first tick in 1 s.
    QString startTimeString() const { return startTimeString_; }
    void setStartTimeString(const QString& start);
    // One tick.
    void showTime();
    bool isCounting() const { return orderTimer_ != nullptr; }

    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> startTimeLabel() const { return startTimeLabel_; }
    std::shared_ptr<platform::FlipNumberView> hourNumberView() const { return hourNumberView_; }
    std::shared_ptr<platform::FlipNumberView> minNumberView() const { return minNumberView_; }
    std::shared_ptr<platform::FlipNumberView> secNumberView() const { return secNumberView_; }

    void didMoveToSuperview() override;

private:
    void stopTimer();

    platform::DelegateRef<RightTableViewCellDelegate> delegate_;
    OrderItemPtr order_;
    QString startTimeString_;
    std::shared_ptr<platform::Timer> orderTimer_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> startTimeLabel_;
    std::shared_ptr<platform::FlipNumberView> hourNumberView_;
    std::shared_ptr<platform::FlipNumberView> minNumberView_;
    std::shared_ptr<platform::FlipNumberView> secNumberView_;
};
