#pragma once

#include "model/OrderItem.h"

#include "platform/Clock.h"
#include "platform/FlipNumberView.h"
#include "platform/Label.h"
#include "platform/View.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>

// Told by a countdown card when its booking's time has come. The personal
// summary answers it.
class MyOrderViewDelegate {
public:
    virtual ~MyOrderViewDelegate() = default;
    virtual void eventDidStartForItem(const OrderItemPtr& order) { (void)order; }
};

// A card for one of the visitor's bookings: its name and begin time over
// the card picture and flip digits counting hours, minutes and seconds down
// to the booking's day and time (today's, when its day cannot be read). At
// the time it fades out, leaves its parent and tells its delegate; a tap
// hands the booking to showDetail. It counts only while it has a parent.
class MyOrderView : public platform::View {
public:
    static constexpr double kWidth = 270;
    static constexpr double kHeight = 159;

    // Made with make(): the countdown needs the card's own pointer.
    static std::shared_ptr<MyOrderView> make(const QPointF& position, const OrderItemPtr& order);
    MyOrderView(const QPointF& position, OrderItemPtr order);
    ~MyOrderView() override;

    OrderItemPtr order() const { return order_; }
    QString hourString() const { return hourString_; }
    void setDelegate(const std::weak_ptr<MyOrderViewDelegate>& delegate) { delegate_ = delegate; }
    void setShowDetail(std::function<void(OrderItemPtr)> callback) { showDetail_ = std::move(callback); }

    // One tick of the countdown.
    void showTime();
    void willShowDetail();
    // Hold the countdown, and let it go on at once.
    void pause();
    void play();
    bool isCounting() const { return orderTimer_ != nullptr; }

    std::shared_ptr<platform::Label> timeLabel() const { return timeLabel_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::FlipNumberView> hourNumberView() const { return hourNumberView_; }
    std::shared_ptr<platform::FlipNumberView> minNumberView() const { return minNumberView_; }
    std::shared_ptr<platform::FlipNumberView> secNumberView() const { return secNumberView_; }

    void didMoveToSuperview() override;

private:
    void start();
    void stopTimer();
    double target() const;

    OrderItemPtr order_;
    QString hourString_;
    std::shared_ptr<platform::Timer> orderTimer_;
    std::weak_ptr<MyOrderViewDelegate> delegate_;
    std::function<void(OrderItemPtr)> showDetail_;
    bool ended_ = false;
    std::shared_ptr<platform::Label> timeLabel_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::FlipNumberView> hourNumberView_;
    std::shared_ptr<platform::FlipNumberView> minNumberView_;
    std::shared_ptr<platform::FlipNumberView> secNumberView_;
};
