#pragma once

#include "platform/Button.h"
#include "platform/ScrollView.h"
#include "platform/View.h"

#include <QString>

#include <functional>
#include <memory>

class OrderHeaderView;

class OrderHeaderViewDelegate {
public:
    virtual ~OrderHeaderViewDelegate() = default;
    // "movie", "activity" or "myOrder".
    virtual void didSelectHeaderViewForItem(const QString& item) = 0;
};

// The booking screen's three tabs on the booking green: "剧场", "教育活动" and
// "我的预约". The current tab is the button that is NOT selected (its title
// white, the others light grey); the header keeps no other record of it.
// "我的预约" with nobody signed in changes nothing and asks for the sign-in.
class OrderHeaderView : public platform::View {
public:
    enum Tab { MovieTag = 1, MyOrderTag = 2, EventTag = 3 };

    explicit OrderHeaderView(const QRectF& frame = {});

    void setDelegate(OrderHeaderViewDelegate* delegate) { delegate_.set(delegate); }
    void setDelegate(const std::weak_ptr<OrderHeaderViewDelegate>& delegate) { delegate_.set(delegate); }
    void setShowLoginView(std::function<void()> callback) { showLoginView_ = std::move(callback); }

    std::shared_ptr<platform::Button> movieBtn() const { return movieBtn_; }
    std::shared_ptr<platform::Button> eventBtn() const { return eventBtn_; }
    std::shared_ptr<platform::Button> myOrderBtn() const { return myOrderBtn_; }

    // Makes a tab current without telling anybody.
    void showTab(Tab tab);
    void didClickButton(const platform::Control& button);

private:
    platform::DelegateRef<OrderHeaderViewDelegate> delegate_;
    std::function<void()> showLoginView_;
    std::shared_ptr<platform::Button> movieBtn_;
    std::shared_ptr<platform::Button> eventBtn_;
    std::shared_ptr<platform::Button> myOrderBtn_;
};
