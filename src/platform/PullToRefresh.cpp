/*
 * Adds a pull-down header above a scroll view's content and a load-more footer below it, and
 * drives both from the scroll view's observer calls. While the finger drags, each moves between
 * Normal and Pulling once the offset passes kTriggerDistance beyond its edge. On release the
 * content inset grows, the state becomes Loading and the matching callback is called;
 * finishRefresh() or finishLoadMore() then undoes it. addedTop_ and addedBottom_ record how much
 * inset this object added, so releaseInset() takes back exactly that much. The footer is a
 * separate subview of the scroll view, placed by place(); the last refresh time is kept in user
 * defaults under refreshTimeKey_.
 */
#include "platform/PullToRefresh.h"

#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Font.h"
#include "platform/Label.h"
#include "platform/UserDefaults.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

const QColor kTextColor(120, 120, 120);
// Both uses go through this one key, so setTurning(false) removes the animation that
// setTurning(true) added.
const QString kSpinKey = QStringLiteral("spin");
constexpr double kSlideDuration = 0.3;

// The arrow that tells which way to pull; it turns over once a release
// would start the refresh.
class PullArrow : public View {
public:
    explicit PullArrow(const QRectF& frame)
        : View(frame)
    {
        setOpaque(false);
        setUserInteractionEnabled(false);
    }
    void draw(QPainter& painter, const QRectF&) override
    {
        const QRectF b = bounds();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kTextColor, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double cx = b.center().x();
        // The shaft and head point down; setRefreshState() rotates the arrow by π to point up
        // while a release would refresh.
        painter.drawLine(QPointF(cx, b.top() + 3), QPointF(cx, b.bottom() - 3));
        QPainterPath head;
        head.moveTo(cx - 6, b.bottom() - 10);
        head.lineTo(cx, b.bottom() - 3);
        head.lineTo(cx + 6, b.bottom() - 10);
        painter.drawPath(head);
        painter.restore();
    }
};

// A turning open ring while something loads.
class LoadingRing : public View {
public:
    explicit LoadingRing(const QRectF& frame)
        : View(frame)
    {
        setOpaque(false);
        setUserInteractionEnabled(false);
        setHidden(true);
    }
    void setTurning(bool on)
    {
        setHidden(!on);
        if (!on) {
            removeAnimation(kSpinKey);
            return;
        }
        // One full turn every 0.8 seconds, repeated for as long as the ring is shown.
        BasicAnimation spin(QStringLiteral("transform.rotation"));
        spin.setFromValue(0.0);
        spin.setToValue(2 * M_PI);
        spin.setDuration(0.8);
        spin.setRepeatCount(BasicAnimation::kRepeatForever);
        addAnimation(kSpinKey, spin);
    }
    void draw(QPainter& painter, const QRectF&) override
    {
        const QRectF b = bounds().adjusted(2, 2, -2, -2);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kTextColor, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Positive Qt spans run counterclockwise: 270° from 12 o'clock leaves a quarter gap, so
        // the turning can be seen.
        painter.drawArc(b, 90 * 16, 270 * 16);
        painter.restore();
    }
};

std::shared_ptr<Label> makeLabel(const QRectF& frame, double pointSize)
{
    auto label = std::make_shared<Label>(frame);
    label->setFont(Font::systemFontOfSize(pointSize));
    label->setTextColor(kTextColor);
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(QColor());
    return label;
}

// The cast is only used on spinner_ and footerSpinner_, which build() makes as LoadingRing.
void setRing(const std::shared_ptr<View>& ring, bool turning) { static_cast<LoadingRing&>(*ring).setTurning(turning); }

} // namespace

std::shared_ptr<PullToRefresh> PullToRefresh::attach(const std::shared_ptr<ScrollView>& scrollView,
                                                     const QString& refreshTimeKey)
{
    if (!scrollView) {
        return nullptr;
    }
    // A scroll view keeps one header: an older one is detached first, giving back its insets.
    if (auto old = attachedTo(*scrollView)) {
        old->detach();
    }
    auto header = std::make_shared<PullToRefresh>(refreshTimeKey);
    header->build();
    scrollView->addSubview(header);
    scrollView->addSubview(header->footer_);
    scrollView->addObserver(std::weak_ptr<ScrollViewObserver>(header));
    header->place();
    return header;
}

std::shared_ptr<PullToRefresh> PullToRefresh::attachedTo(const ScrollView& scrollView)
{
    for (const auto& sub : scrollView.subviews()) {
        if (auto header = std::dynamic_pointer_cast<PullToRefresh>(sub)) {
            return header;
        }
    }
    return nullptr;
}

// The header sits just above the content's origin (y = −kHeaderHeight), so it only shows when the
// content is pulled down past its top.
PullToRefresh::PullToRefresh(const QString& refreshTimeKey)
    : View(QRectF(0, -kHeaderHeight, 320, kHeaderHeight))
    , refreshTimeKey_(refreshTimeKey)
    , pullingText_(QStringLiteral("下拉刷新"))
    , loadingText_(QStringLiteral("加载中..."))
    , loadMoreText_(QStringLiteral("加载更多"))
{
    setOpaque(false);
}

PullToRefresh::~PullToRefresh() = default;

void PullToRefresh::build()
{
    statusLabel_ = makeLabel(QRectF(0, 12, 320, 20), 14);
    lastUpdatedLabel_ = makeLabel(QRectF(0, 34, 320, 16), 12);
    arrow_ = std::make_shared<PullArrow>(QRectF(0, 15, 20, 30));
    spinner_ = std::make_shared<LoadingRing>(QRectF(0, 20, 20, 20));
    for (const auto& v : {std::static_pointer_cast<View>(statusLabel_),
                          std::static_pointer_cast<View>(lastUpdatedLabel_), arrow_, spinner_}) {
        addSubview(v);
    }
    footer_ = std::make_shared<View>(QRectF(0, 0, 320, kFooterHeight));
    footer_->setOpaque(false);
    footerLabel_ = makeLabel(QRectF(0, 15, 320, 20), 14);
    footerSpinner_ = std::make_shared<LoadingRing>(QRectF(0, 15, 20, 20));
    footer_->addSubview(footerLabel_);
    footer_->addSubview(footerSpinner_);
    // The states are set only after the labels, arrow and rings exist, since setting them uses
    // those views.
    setRefreshState(State::Normal);
    setLoadMoreState(State::Normal);
    updateLastUpdated();
}

ScrollView* PullToRefresh::scrollView() const { return dynamic_cast<ScrollView*>(superview()); }

void PullToRefresh::detach()
{
    ScrollView* sv = scrollView();
    // The callbacks are cleared first, so none fires while detaching, even with no scroll view.
    onRefresh_ = nullptr;
    onRefreshCancelled_ = nullptr;
    onLoadMore_ = nullptr;
    onLoadMoreCancelled_ = nullptr;
    startWaiting_ = false;
    if (!sv) {
        return;
    }
    // Removing from the scroll view drops its reference, so one is held until this method ends.
    auto keep = sharedView();
    releaseInset(true);
    releaseInset(false);
    refreshState_ = State::Normal;
    loadMoreState_ = State::Normal;
    sv->removeObserver(this);
    footer_->removeFromSuperview();
    removeFromSuperview();
}

// ---- texts ----

void PullToRefresh::setPullingText(const QString& text)
{
    pullingText_ = text;
    // The current state is applied again, so the status label shows the new text.
    setRefreshState(refreshState_);
}

void PullToRefresh::setLoadingText(const QString& text)
{
    loadingText_ = text;
    setRefreshState(refreshState_);
}

void PullToRefresh::setLoadMoreText(const QString& text)
{
    loadMoreText_ = text;
    setLoadMoreState(loadMoreState_);
}

void PullToRefresh::setLoadMoreEnabled(bool enabled)
{
    loadMoreEnabled_ = enabled;
    footer_->setHidden(!enabled);
    // Turning load-more off while it loads ends the load, giving back the footer's inset.
    if (!enabled && loadMoreState_ == State::Loading) {
        finishLoadMore();
    }
}

QDateTime PullToRefresh::lastRefreshDate() const
{
    if (refreshTimeKey_.isEmpty()) {
        return {};
    }
    const QVariant stored = UserDefaults::standardUserDefaults().objectForKey(refreshTimeKey_);
    if (!stored.isValid()) {
        return {};
    }
    // The time is stored as platform clock seconds (a double), as finishRefresh() writes it.
    return Clock::toDateTime(stored.toDouble());
}

void PullToRefresh::updateLastUpdated()
{
    const QDateTime date = lastRefreshDate();
    lastUpdatedLabel_->setText(
        date.isValid()
            ? QStringLiteral("最后更新: %1").arg(DateFormat::format(date, QStringLiteral("yyyy-MM-dd HH:mm")))
            : QString());
    // The status label's place depends on whether this line is empty, so layout runs again.
    setNeedsLayout();
}

void PullToRefresh::setRefreshState(State state)
{
    refreshState_ = state;
    statusLabel_->setText(state == State::Loading ? loadingText_ : pullingText_);
    arrow_->setHidden(state == State::Loading);
    // The arrow is turned to point up while Pulling and back otherwise.
    View::animate(0.18, [&] { arrow_->setTransform(state == State::Pulling ? makeRotation(M_PI) : QTransform()); });
    setRing(spinner_, state == State::Loading);
}

void PullToRefresh::setLoadMoreState(State state)
{
    loadMoreState_ = state;
    // The footer's label shows the same text in every state; only the ring changes.
    footerLabel_->setText(loadMoreText_);
    setRing(footerSpinner_, state == State::Loading);
    footer_->setNeedsLayout();
    setNeedsLayout();
}

// ---- placing ----

void PullToRefresh::place()
{
    ScrollView* sv = scrollView();
    if (!sv) {
        return;
    }
    const double width = sv->bounds().width();
    const EdgeInsets in = sv->contentInset();
    // Under the content, or under the visible area when the content is
    // shorter, so that the footer only shows when pulled up.
    const double visible = sv->bounds().height() - (in.top - addedTop_) - (in.bottom - addedBottom_);
    const double footerTop = std::max(sv->contentSize().height(), visible);
    View::performWithoutAnimation([&] {
        if (frame() != QRectF(0, -kHeaderHeight, width, kHeaderHeight)) {
            setFrame(QRectF(0, -kHeaderHeight, width, kHeaderHeight));
        }
        if (footer_->frame() != QRectF(0, footerTop, width, kFooterHeight)) {
            footer_->setFrame(QRectF(0, footerTop, width, kFooterHeight));
        }
    });
    layoutSubviews();
}

void PullToRefresh::layoutSubviews()
{
    const double width = bounds().width();
    View::performWithoutAnimation([&] {
        // With no last-updated line, the status label moves down from 12 to 20, nearer the middle
        // of the header.
        statusLabel_->setFrame(QRectF(0, lastUpdatedLabel_->text().isEmpty() ? 20 : 12, width, 20));
        lastUpdatedLabel_->setFrame(QRectF(0, 34, width, 16));
        const double textWidth = std::max(statusLabel_->sizeThatFits(QSizeF(width, 20)).width(),
                                          lastUpdatedLabel_->sizeThatFits(QSizeF(width, 16)).width());
        // Example: width 320 and text 100 wide → left 74, centre 84, 26 points left of the text's
        // start at 110; never less than 0.
        const double left = std::max(0.0, (width - textWidth) / 2 - 36);
        arrow_->setCenter(QPointF(left + 10, kHeaderHeight / 2));
        spinner_->setCenter(QPointF(left + 10, kHeaderHeight / 2));
        footerLabel_->setFrame(QRectF(0, 15, width, 20));
        const double footerText = footerLabel_->sizeThatFits(QSizeF(width, 20)).width();
        footerSpinner_->setCenter(QPointF(std::max(0.0, (width - footerText) / 2 - 26), kFooterHeight / 2));
    });
}

void PullToRefresh::scrollViewDidChangeContentSize(ScrollView& scrollView)
{
    (void)scrollView;
    place();
}

// ---- following the finger ----

void PullToRefresh::scrollViewDidScroll(ScrollView& sv)
{
    // The footer's width is checked against the scroll view's, so a change of width places both
    // views again.
    if (footer_->frame().width() != sv.bounds().width()) {
        place();
    }
    // States change only under the finger; a scroll coasting after release never arms a refresh.
    if (!sv.isDragging()) {
        return;
    }
    const double y = sv.contentOffset().y();
    // Neither side changes while either one loads, so only one runs at a time.
    if (refreshState_ != State::Loading && loadMoreState_ != State::Loading) {
        const bool past = y < sv.minimumContentOffset().y() - kTriggerDistance;
        const State next = past ? State::Pulling : State::Normal;
        if (next != refreshState_) {
            setRefreshState(next);
        }
    }
    if (loadMoreEnabled_ && loadMoreState_ != State::Loading && refreshState_ != State::Loading) {
        const bool past = y > sv.maximumContentOffset().y() + kTriggerDistance;
        const State next = past ? State::Pulling : State::Normal;
        if (next != loadMoreState_) {
            setLoadMoreState(next);
        }
    }
}

void PullToRefresh::scrollViewWillEndDragging(ScrollView& sv)
{
    (void)sv;
    // The insets grow before the scroll view decides where to come to rest,
    // so that it settles with the header or footer in view.
    if (refreshState_ == State::Pulling) {
        // The flag defers the callback to scrollViewDidEndDragging, once the release has been
        // handled.
        refreshTriggered_ = true;
        // false: the scroll view settles on its own after the release, so no scroll is asked for.
        beginRefreshing(false);
    } else if (loadMoreEnabled_ && loadMoreState_ == State::Pulling) {
        loadMoreTriggered_ = true;
        beginLoadingMore();
    }
}

void PullToRefresh::scrollViewDidEndDragging(ScrollView& sv, bool willDecelerate)
{
    (void)willDecelerate;
    auto keep = sharedView();
    // A release that triggered something skips the cancel checks below.
    if (refreshTriggered_) {
        refreshTriggered_ = false;
        if (onRefresh_) {
            onRefresh_();
        }
        return;
    }
    if (loadMoreTriggered_) {
        loadMoreTriggered_ = false;
        if (onLoadMore_) {
            onLoadMore_();
        }
        return;
    }
    const double y = sv.contentOffset().y();
    // Once the content is pushed up by the header's full height, the header is out of view, and
    // the refresh is cancelled.
    if (refreshState_ == State::Loading && y >= sv.minimumContentOffset().y() + kHeaderHeight) {
        // Pushed out of sight while it ran.
        releaseInset(true);
        setRefreshState(State::Normal);
        if (onRefreshCancelled_) {
            onRefreshCancelled_();
        }
    }
    // Likewise, the load is cancelled once the content is pulled down by the footer's full height.
    if (loadMoreState_ == State::Loading && y <= sv.maximumContentOffset().y() - kFooterHeight) {
        releaseInset(false);
        setLoadMoreState(State::Normal);
        if (onLoadMoreCancelled_) {
            onLoadMoreCancelled_();
        }
    }
}

// ---- refreshing ----

void PullToRefresh::startRefresh()
{
    // A second start while loading does nothing.
    if (refreshState_ == State::Loading) {
        return;
    }
    if (!window() || !scrollView()) {
        // Without a window or a scroll view, the start is remembered and made from
        // didMoveToWindow().
        startWaiting_ = true;
        return;
    }
    startWaiting_ = false;
    // true scrolls the content down to show the header, since no finger put it there.
    beginRefreshing(true);
    // The callback may detach this view, so a reference is held while it runs.
    auto keep = sharedView();
    if (onRefresh_) {
        onRefresh_();
    }
}

void PullToRefresh::didMoveToWindow()
{
    if (window() && startWaiting_) {
        startRefresh();
    }
}

void PullToRefresh::beginRefreshing(bool fromCode)
{
    ScrollView* sv = scrollView();
    if (!sv) {
        return;
    }
    setRefreshState(State::Loading);
    EdgeInsets in = sv->contentInset();
    // addedTop_ records the inset added here for releaseInset() to take back.
    in.top += kHeaderHeight;
    addedTop_ += kHeaderHeight;
    sv->setContentInset(in);
    if (fromCode) {
        sv->setContentOffset(QPointF(sv->contentOffset().x(), sv->minimumContentOffset().y()), true);
    }
}

void PullToRefresh::beginLoadingMore()
{
    ScrollView* sv = scrollView();
    if (!sv) {
        return;
    }
    setLoadMoreState(State::Loading);
    EdgeInsets in = sv->contentInset();
    in.bottom += kFooterHeight;
    addedBottom_ += kFooterHeight;
    sv->setContentInset(in);
}

void PullToRefresh::releaseInset(bool top)
{
    ScrollView* sv = scrollView();
    double& added = top ? addedTop_ : addedBottom_;
    // With nothing added or no scroll view, the count is reset and the insets are left alone.
    if (!sv || added == 0) {
        added = 0;
        return;
    }
    EdgeInsets in = sv->contentInset();
    (top ? in.top : in.bottom) -= added;
    added = 0;
    if (!sv->isDragging()) {
        // Slide back to the nearest place the content may rest at with the
        // smaller inset, then take the inset away (a running slide keeps the
        // scroll view from jumping there). A finish that comes while the
        // start's slide down to the header still runs ends that slide where
        // the content is, or it would come to rest on the header's place.
        const double lo = -in.top;
        // Example: top inset 64, content 1000, bottom 0, height 480 give lo −64 and hi 520; an
        // offset of −124 slides to −64.
        const double hi = std::max(lo, sv->contentSize().height() + in.bottom - sv->bounds().height());
        const QPointF o = sv->contentOffset();
        const QPointF target(o.x(), std::clamp(o.y(), lo, hi));
        if (target != o || !sv->isDecelerating()) {
            sv->setContentOffset(target, true);
        }
    }
    // The footer's place depends on the insets, so place() runs after the change.
    sv->setContentInset(in);
    place();
}

void PullToRefresh::finishRefresh()
{
    // A start still waiting for a window is dropped.
    startWaiting_ = false;
    if (refreshState_ != State::Loading) {
        return;
    }
    releaseInset(true);
    setRefreshState(State::Normal);
    if (!refreshTimeKey_.isEmpty()) {
        // The finish time is stored as platform clock seconds, and the label shows it.
        UserDefaults::standardUserDefaults().setDouble(Clock::shared().now(), refreshTimeKey_);
        updateLastUpdated();
    }
}

void PullToRefresh::finishLoadMore()
{
    // Does nothing unless a load is running.
    if (loadMoreState_ != State::Loading) {
        return;
    }
    releaseInset(false);
    setLoadMoreState(State::Normal);
}

} // namespace platform
