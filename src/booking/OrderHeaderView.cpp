/*
 * Builds the three booking tabs and turns a tap into the tab's item string for the delegate. Each
 * button is made from a fixed style entry, and whichever button is not selected marks the current
 * tab. A tap on "我的预约" with nobody signed in calls the sign-in callback and stops there.
 */
#include "booking/OrderHeaderView.h"

#include "booking/BookingShared.h"
#include "service/DataManager.h"

namespace {

struct TabLook {
    QString title;
    int tag;
    QRectF frame;
    bool selected; // at creation: the films tab is current
};

struct OrderHeaderViewStyle {
    // Only the films entry starts unselected, so the films tab is current when the header is made;
    // the events and bookings entries start selected and show in light grey.
    TabLook movie{QStringLiteral("剧场"), OrderHeaderView::MovieTag, {64, 35, 80, 25}, false};
    TabLook event{QStringLiteral("教育活动"), OrderHeaderView::EventTag, {190, 35, 120, 25}, true};
    TabLook myOrder{QStringLiteral("我的预约"), OrderHeaderView::MyOrderTag, {370, 35, 80, 25}, true};
};

const OrderHeaderViewStyle& orderHeaderViewStyle()
{
    static const OrderHeaderViewStyle s;
    return s;
}

} // namespace

OrderHeaderView::OrderHeaderView(const QRectF& frame)
    : platform::View(frame)
{
    const OrderHeaderViewStyle& s = orderHeaderViewStyle();
    setBackgroundColor(booking::kGreen);
    // Every tab is made the same way: white title normally, light grey when selected, with its tag
    // and a touch-up target that sends it to didClickButton.
    const auto make = [this](const TabLook& tab) {
        auto button = std::make_shared<platform::Button>(tab.frame);
        button->setBackgroundColor(Qt::transparent);
        button->titleLabel()->setFont(booking::lightFont(20));
        button->setTitle(tab.title);
        button->setTitleColor(Qt::white);
        button->setTitleColor(booking::kLightGrey, platform::ControlState::Selected);
        button->setTag(tab.tag);
        button->setSelected(tab.selected);
        button->addTarget(platform::ControlEvent::TouchUpInside,
                          [this](platform::Control& sender) { didClickButton(sender); });
        addSubview(button);
        return button;
    };
    movieBtn_ = make(s.movie);
    eventBtn_ = make(s.event);
    myOrderBtn_ = make(s.myOrder);
}

void OrderHeaderView::showTab(Tab tab)
{
    // Selects every button except the one for the given tab. For example, showTab(EventTag) leaves
    // only "教育活动" unselected, which makes it the current tab.
    movieBtn_->setSelected(tab != MovieTag);
    eventBtn_->setSelected(tab != EventTag);
    myOrderBtn_->setSelected(tab != MyOrderTag);
}

void OrderHeaderView::didClickButton(const platform::Control& button)
{
    QString item;
    // The switch is on the sender's tag. Any tag other than the three tabs returns before anything
    // changes or the delegate hears of it.
    switch (button.tag()) {
    case MovieTag:
        showTab(MovieTag);
        item = QStringLiteral("movie");
        break;
    case EventTag:
        showTab(EventTag);
        item = QStringLiteral("activity");
        break;
    case MyOrderTag:
        // With nobody signed in, the tab stays as it was and the delegate is not told; only the
        // sign-in callback runs, and only if one is set.
        if (!DataManager::getUser()) {
            if (showLoginView_)
                showLoginView_();
            return;
        }
        showTab(MyOrderTag);
        item = QStringLiteral("myOrder");
        break;
    default:
        return;
    }
    if (auto* delegate = delegate_.get())
        delegate->didSelectHeaderViewForItem(item);
}
