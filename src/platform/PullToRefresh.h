#pragma once

#include "platform/ScrollView.h"
#include "platform/View.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

class Label;

// Pull-to-refresh and load-more on any scroll view (a table, a collection):
// a header above the content that the visitor pulls down and lets go to
// reload, and a footer under the content that the visitor pulls up and lets
// go to load more. Each runs its callback and stays in view (the scroll view's
// inset grows by its height) until the screen says it has finished. A refresh
// or load-more whose header or footer the visitor drags out of sight before
// it finished is cancelled and reports so.
//
// The header is a subview of the scroll view, which keeps it; it follows the
// scrolling as an observer. With a refresh-time key, the time of every
// finished refresh is kept in the user defaults under that key (seconds since
// 1970) and shown under the header's text.
class PullToRefresh : public View, public ScrollViewObserver {
public:
    enum class State { Normal, Pulling, Loading };

    static constexpr double kHeaderHeight = 60;
    static constexpr double kFooterHeight = 50;
    // How far past the edge the content must be pulled for a release to
    // start a refresh or a load-more.
    static constexpr double kTriggerDistance = 65;

    // Attaches a header and a footer to the scroll view, replacing any
    // attached before.
    static std::shared_ptr<PullToRefresh> attach(const std::shared_ptr<ScrollView>& scrollView,
                                                 const QString& refreshTimeKey = {});
    // The one attached to the scroll view, if any.
    static std::shared_ptr<PullToRefresh> attachedTo(const ScrollView& scrollView);

    PullToRefresh(const QString& refreshTimeKey);
    ~PullToRefresh() override;

    // Takes the header and footer off (their insets with them); no callback
    // runs afterwards.
    void detach();

    void setOnRefresh(std::function<void()> callback) { onRefresh_ = std::move(callback); }
    void setOnRefreshCancelled(std::function<void()> callback) { onRefreshCancelled_ = std::move(callback); }
    void setOnLoadMore(std::function<void()> callback) { onLoadMore_ = std::move(callback); }
    void setOnLoadMoreCancelled(std::function<void()> callback) { onLoadMoreCancelled_ = std::move(callback); }

    // The header's text while it is pulled, and while it refreshes.
    QString pullingText() const { return pullingText_; }
    void setPullingText(const QString& text);
    QString loadingText() const { return loadingText_; }
    void setLoadingText(const QString& text);
    // The footer's text.
    QString loadMoreText() const { return loadMoreText_; }
    void setLoadMoreText(const QString& text);
    // Off: no footer, pulling up does nothing.
    bool isLoadMoreEnabled() const { return loadMoreEnabled_; }
    void setLoadMoreEnabled(bool enabled);

    // Refreshes as if the visitor had pulled: the header shows, the content
    // moves down to it and the refresh callback runs. While the scroll view
    // is in no window the start waits until it is put in one.
    void startRefresh();
    // Ends a refresh: the header slides away and the time is kept.
    void finishRefresh();
    void finishLoadMore();

    State refreshState() const { return refreshState_; }
    State loadMoreState() const { return loadMoreState_; }
    bool isRefreshing() const { return refreshState_ == State::Loading; }
    bool isLoadingMore() const { return loadMoreState_ == State::Loading; }
    bool isStartWaiting() const { return startWaiting_; }
    QString refreshTimeKey() const { return refreshTimeKey_; }
    // The last finished refresh under the key (invalid without one).
    QDateTime lastRefreshDate() const;

    std::shared_ptr<Label> statusLabel() const { return statusLabel_; }
    std::shared_ptr<Label> lastUpdatedLabel() const { return lastUpdatedLabel_; }
    std::shared_ptr<View> footerView() const { return footer_; }
    std::shared_ptr<Label> footerLabel() const { return footerLabel_; }

    // ScrollViewObserver
    void scrollViewDidScroll(ScrollView& scrollView) override;
    void scrollViewWillEndDragging(ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidChangeContentSize(ScrollView& scrollView) override;

    void didMoveToWindow() override;
    void layoutSubviews() override;

private:
    ScrollView* scrollView() const;
    void build();
    void place();
    void beginRefreshing(bool fromCode);
    void beginLoadingMore();
    void setRefreshState(State state);
    void setLoadMoreState(State state);
    void updateLastUpdated();
    // Gives back the inset this header (top) or footer (bottom) added.
    void releaseInset(bool top);

    QString refreshTimeKey_;
    QString pullingText_;
    QString loadingText_;
    QString loadMoreText_;
    bool loadMoreEnabled_ = true;
    State refreshState_ = State::Normal;
    State loadMoreState_ = State::Normal;
    bool startWaiting_ = false;
    bool refreshTriggered_ = false;
    bool loadMoreTriggered_ = false;
    double addedTop_ = 0;
    double addedBottom_ = 0;

    std::function<void()> onRefresh_;
    std::function<void()> onRefreshCancelled_;
    std::function<void()> onLoadMore_;
    std::function<void()> onLoadMoreCancelled_;

    std::shared_ptr<Label> statusLabel_;
    std::shared_ptr<Label> lastUpdatedLabel_;
    std::shared_ptr<View> arrow_;
    std::shared_ptr<View> spinner_;
    std::shared_ptr<View> footer_;
    std::shared_ptr<Label> footerLabel_;
    std::shared_ptr<View> footerSpinner_;
};

} // namespace platform
