#pragma once

#include "model/OrderItem.h"
#include "platform/Clock.h"
#include "platform/FlipNumberView.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/View.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A booking's bubble on the map: it stands with its lower-right corner on
// the booking's place, names the film or activity and its start time, and
// counts down to it with flip digits. At the time it fades out and leaves
// the map; a tap hands the booking to showMyOrder. Made with make(), which
// starts the countdown; it counts only while it is on the map.
class MapOrderView : public platform::View {
public:
    static constexpr double kWidth = 187;
    static constexpr double kHeight = 144;
    static constexpr double kTick = 1.0;  // seconds
    static constexpr double kFade = 0.25; // seconds

    // `madeAt`: the moment the bubble counts as made, its first tick a
    // second later (now when not given); the bubbles of one answer share it
    // and tick together.
    static std::shared_ptr<MapOrderView> make(int floor, const QPointF& position, const OrderItemPtr& order,
                                              std::optional<double> madeAt = std::nullopt);
    MapOrderView(int floor, const QPointF& position, OrderItemPtr order);
    ~MapOrderView() override;

    // The bubble picture of a floor ("" for a floor outside 1 to 5).
    static QString pictureOfFloor(int floor);
    // The booking's start time of day as the bubble counts to it: its
    // beginTime, "23:59" for an hour of 24 or more (the record is left as
    // it is).
    static QString hourStringOf(const OrderItem& order);
    // The moment the bubble counts to: the booking's day (today's when it
    // has none that reads) at `hourString`; none when no time reads.
    static std::optional<double> targetOf(const OrderItem& order, const QString& hourString);

    OrderItemPtr order() const { return order_; }
    QString hourString() const { return hourString_; }
    std::shared_ptr<platform::Timer> orderTimer() const { return orderTimer_; }
    std::shared_ptr<platform::FlipNumberView> hourNumberView() const { return hourNumberView_; }
    std::shared_ptr<platform::FlipNumberView> minNumberView() const { return minNumberView_; }
    std::shared_ptr<platform::FlipNumberView> secNumberView() const { return secNumberView_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> timeLabel() const { return timeLabel_; }
    std::shared_ptr<platform::ImageView> pictureView() const { return pictureView_; }

    const std::function<void(OrderItemPtr)>& showMyOrder() const { return showMyOrder_; }
    void setShowMyOrder(std::function<void(OrderItemPtr)> callback) { showMyOrder_ = std::move(callback); }
    // Called as the bubble's time comes, before it fades out.
    void setCountdownEnded(std::function<void()> callback) { countdownEnded_ = std::move(callback); }
    // Until its time comes and while it is on the map.
    bool isCounting() const { return orderTimer_ != nullptr; }

    // The countdown held (the map is covered), and going on at once.
    void pause();
    void play();
    // The tap: the booking to the open callback.
    void showOrder();
    // One tick of the countdown.
    void showTime();

protected:
    void didMoveToSuperview() override;

private:
    void start(std::optional<double> madeAt);
    void stopTimer();
    // The moment counted to, read again only once it may have changed: a
    // booking's own day holds, today's holds until midnight.
    std::optional<double> target();

    QString hourString_;
    std::shared_ptr<platform::Timer> orderTimer_;
    std::shared_ptr<platform::FlipNumberView> hourNumberView_;
    std::shared_ptr<platform::FlipNumberView> minNumberView_;
    std::shared_ptr<platform::FlipNumberView> secNumberView_;
    OrderItemPtr order_;
    std::function<void(OrderItemPtr)> showMyOrder_;
    std::function<void()> countdownEnded_;
    std::shared_ptr<platform::ImageView> pictureView_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
    std::optional<double> target_;
    double targetUntil_ = -1;
};
using MapOrderViewPtr = std::shared_ptr<MapOrderView>;
