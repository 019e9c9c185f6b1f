/*
 * Shows a list of records (film, activity or one of the visitor's bookings) as horizontal pages in
 * a paging scroll view, building only the pages in view and reusing the OrderDetailView objects
 * that scroll out. Each time a page is configured, it starts a schedule load. The reply fills the
 * page either with bookable time slots plus a detail load for the signed-in user, or with the
 * booked slot and the booking detail. pageStates_ holds, per page object, the record index, the
 * loaded slots and a generation number; each reply is dropped unless its generation is still
 * current, so a reused page never shows an older record's data. Booking goes from the order button
 * through a notice alert and a short delay to the booking request, which reports a new OrderItem
 * through didOrderSuccess_ and fades the panel out. The records and originalIndex_ must be set
 * before the view loads, because viewDidLoad sizes the content from them.
 */
#include "booking/OrderDetailViewController.h"

#include "booking/BookingShared.h"

#include "app/PublicMethod.h"

#include "platform/Clock.h"
#include "platform/CustomAlertView.h"
#include "platform/NavigationController.h"
#include "platform/TextLayout.h"

#include <cmath>

namespace {

// The panel over the booking screen's left column; the booking screen gives
// its view the frame and the dimmed backdrop.
struct OrderDetailViewControllerStyle {
    // Every page takes the size of this rect's bounds, so the page frames, the content width and
    // the paging step all follow from it.
    QRectF detailScrollView{40, 30, 671, 560};
    QColor pageBackground = Qt::white;
    double cornerRadius = 10;
    QRectF closeButton{693, 12, 40, 40};
    QString closePicture = QStringLiteral("order_detail_close.png");
    QRectF previousButton{0, 280, 40, 60};
    QString previousPicture = QStringLiteral("order_detail_previous.png");
    QRectF nextButton{711, 280, 40, 60};
    QString nextPicture = QStringLiteral("order_detail_next.png");
    // scrollViewDidScroll jumps back to offset 0 once x passes count * width + this margin; with 3
    // pages of width 671 that is 3 * 671 + 100 = 2113.
    double recycleMargin = 100; // past the last page, the pager goes back to the first
    double fade = 0.25;         // seconds
    // Wait between the alert's confirm tap and continueOrder.
    double orderDelay = 0.5;    // seconds after "确认预约"
    // Upper bound of the people stepper on a film page; activityMaxPeople below is used for
    // activities.
    int filmMaxPeople = 3;
    int activityMaxPeople = 2;
    QString noFilmSlots = QStringLiteral("未能获取排片信息");
    QString noActivitySlots = QStringLiteral("未能获取活动场次信息");
    // peopleLine fills the two placeholders with the booked count and then the browse count.
    QString peopleFormat = QStringLiteral("已有%@人预约    浏览%@次");
    QString success = QStringLiteral("预约成功");
    // The booking notice.
    QString noticeTitle = QStringLiteral("预约须知");
    // Sole button for a group slot of an activity; a two-button alert is the only one that can
    // lead to a booking.
    QString understood = QStringLiteral("知道了");
    QString cancel = QStringLiteral("取消");
    QString confirm = QStringLiteral("确认预约");
    QRectF noticeTitleFrame{0, 5, 315, 25};
    QSizeF noticeBox{300, 800};
    double noticeLeft = 10, noticeTopWithTitle = 45, noticeTop = 15;
    // Drawn in red wherever it appears in the notice text.
    QString noticeKeyword = QStringLiteral("一人一票");
    // A booking page.
    QString codeTemplate = QStringLiteral("预约码： #####");
    // showBooking finds this run in codeTemplate with indexOf and replaces exactly its length with
    // the booking code.
    QString codeMark = QStringLiteral("#####");
    // Activity bookings put this whole sentence, holding the code, where the mark was.
    QString activityCode = QStringLiteral("%@，请保存以便现场认证");
    QString activityTip = QStringLiteral("活动满15人开班，请于活动前15分钟到现场确认，是否开班以现场告知为准。");
    // Matched as a substring of the booked slot's address to choose the film tip; an address
    // matching neither theatre gets an empty tip.
    QString bigBangTheatre = QStringLiteral("宇宙大爆炸");
    QString bigBangTip =
        QStringLiteral("请您提前10分钟到位于2楼起源之谜展区内的宇宙大爆炸剧场入口，验证入场。祝您观影愉快！");
    QString cretaceousTheatre = QStringLiteral("逃出白垩纪");
    QString cretaceousTip =
        QStringLiteral("请您提前10分钟到位于地下1楼演化之道展区内的逃出白垩纪剧场入口，验证入场。祝您观影愉快！");
    // The tip label is the successful view's width less this amount.
    double tipNarrower = 200;
};

// Function-local static: built once on first use and shared by every call.
const OrderDetailViewControllerStyle& orderDetailViewControllerStyle()
{
    static const OrderDetailViewControllerStyle s;
    return s;
}

// Each of the three helpers returns null when the record holds another alternative, so callers
// test which kind of record they have by which helper returns non-null.
FilmItemPtr filmOf(const OrderDetailViewController::Record& record)
{
    const auto* film = std::get_if<FilmItemPtr>(&record);
    return film ? *film : nullptr;
}

ActivityItemPtr activityOf(const OrderDetailViewController::Record& record)
{
    const auto* activity = std::get_if<ActivityItemPtr>(&record);
    return activity ? *activity : nullptr;
}

OrderItemPtr orderOf(const OrderDetailViewController::Record& record)
{
    const auto* order = std::get_if<OrderItemPtr>(&record);
    return order ? *order : nullptr;
}

// Booked count first, browse count second, each turned into text by booking::text.
QString peopleLine(const model::Value& booked, const model::Value& browsed)
{
    return booking::fill(orderDetailViewControllerStyle().peopleFormat,
                         {booking::text(booked), booking::text(browsed)});
}

// Shared by the layout code in showBooking and configurePage.
void setFrame(platform::View& view, const QRectF& frame) { view.setFrame(frame); }

} // namespace

OrderDetailViewController::OrderDetailViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

OrderDetailViewController::~OrderDetailViewController()
{
    // viewDidLoad gave the scroll view a raw pointer to this controller as its delegate; clearing
    // it here stops a scroll view that outlives the controller from calling back into it.
    if (detailScrollView_)
        detailScrollView_->setDelegate(static_cast<platform::ScrollViewDelegate*>(nullptr));
}

void OrderDetailViewController::viewDidLoad()
{
    const OrderDetailViewControllerStyle& s = orderDetailViewControllerStyle();
    auto root = view();

    // Built only here, so the content size below reflects detailDataArray_ as it is when the view
    // loads.
    detailScrollView_ = std::make_shared<platform::ScrollView>(s.detailScrollView);
    detailScrollView_->setBackgroundColor(s.pageBackground);
    detailScrollView_->setCornerRadius(s.cornerRadius);
    detailScrollView_->setClipsToBounds(true);
    detailScrollView_->setPagingEnabled(true);
    detailScrollView_->setShowsHorizontalScrollIndicator(false);
    detailScrollView_->setDelegate(static_cast<platform::ScrollViewDelegate*>(this));
    root->addSubview(detailScrollView_);

    // Every button made here routes its tag to clickedBtn, which tells close, previous and next
    // apart.
    const auto addButton = [this, &root](const QRectF& frame, const QString& picture, int tag) {
        auto button = std::make_shared<platform::Button>(frame);
        button->setImage(platform::Image::named(picture));
        button->setTag(tag);
        button->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                          [this](platform::Control& sender) { clickedBtn(sender.tag()); });
        root->addSubview(button);
        return button;
    };
    previousButton_ = addButton(s.previousButton, s.previousPicture, PreviousTag);
    nextButton_ = addButton(s.nextButton, s.nextPicture, NextTag);
    closeButton_ = addButton(s.closeButton, s.closePicture, CloseTag);

    // Content is one page width per record; the start offset is the page at originalIndex_, e.g.
    // index 2 with width 671 gives x = 1342.
    const QSizeF page = detailScrollView_->bounds().size();
    detailScrollView_->setContentSize(QSizeF(page.width() * detailDataArray_.size(), page.height()));
    // Both lists start empty, so tilePages builds the visible page from scratch.
    visiblePages_.clear();
    recycledPages_.clear();
    detailScrollView_->setContentOffset(QPointF(page.width() * originalIndex_, 0));
    tilePages();
}

void OrderDetailViewController::viewDidDisappear(bool animated)
{
    (void)animated;
    // All three request slots are handed to booking::cancelRequests whenever the panel leaves the
    // screen.
    booking::cancelRequests({&requestSchedules_, &requestFilmsSchdule_, &requestActivitesSchdule_});
}

// ---- paging ----

void OrderDetailViewController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    // Pages are rebuilt on every scroll step before the wrap check, so the page under the offset
    // exists.
    tilePages();
    const double width = scrollView.bounds().width();
    // Scrolling well past the last page wraps to the first; the margin keeps the ordinary end
    // bounce from triggering it.
    if (scrollView.contentOffset().x() >
        width * detailDataArray_.size() + orderDetailViewControllerStyle().recycleMargin)
        scrollView.setContentOffset(QPointF(0, 0));
}

void OrderDetailViewController::tilePages()
{
    // Nothing to tile before the view has loaded or when there are no records.
    if (!detailScrollView_ || detailDataArray_.isEmpty())
        return;
    const QRectF visible = detailScrollView_->bounds();
    const double width = visible.width();
    if (width <= 0)
        return;
    const int count = int(detailDataArray_.size());
    // Indices of the pages the bounds touch: with width 671 and left 1000, first = floor(1000 /
    // 671) = 1.
    const int first = std::max(0, int(std::floor(visible.left() / width)));
    // right - 1 keeps an exactly aligned view on one page: left 1342, right 2013 gives floor(2012
    // / 671) = 2, not 3; the result is capped at the last record.
    const int last = std::min(count - 1, int(std::floor((visible.right() - 1) / width)));

    // A page's tag is its record index; pages outside [first, last] leave the scroll view and go
    // to the recycle list.
    for (auto it = visiblePages_.begin(); it != visiblePages_.end();) {
        const int index = (*it)->tag();
        if (index < first || index > last) {
            (*it)->removeFromSuperview();
            recycledPages_.push_back(*it);
            it = visiblePages_.erase(it);
        } else {
            ++it;
        }
    }
    // Each index in range without a page gets a recycled one if any is left, else a new one, and
    // is configured for that index.
    for (int index = first; index <= last; ++index) {
        if (isDisplayingPageForIndex(index))
            continue;
        auto page = dequeueRecycledPage();
        if (!page)
            page = makePage();
        configurePage(page, index);
        detailScrollView_->addSubview(page);
        visiblePages_.push_back(page);
    }
}

// Takes the most recently recycled page; null when none is left, which makes tilePages build a new
// one.
std::shared_ptr<OrderDetailView> OrderDetailViewController::dequeueRecycledPage()
{
    if (recycledPages_.empty())
        return nullptr;
    auto page = recycledPages_.back();
    recycledPages_.pop_back();
    return page;
}

// A visible page is matched by its tag, which configurePage sets to the record index.
bool OrderDetailViewController::isDisplayingPageForIndex(int index) const { return pageForIndex(index) != nullptr; }

// Linear search over the visible pages, of which tilePages keeps only those in view.
std::shared_ptr<OrderDetailView> OrderDetailViewController::pageForIndex(int index) const
{
    for (const auto& page : visiblePages_) {
        if (page->tag() == index)
            return page;
    }
    return nullptr;
}

// Buttons are wired once per page object; because pages are reused, a button acts for whatever
// record the page shows when it is tapped, looked up through pageStates_.
std::shared_ptr<OrderDetailView> OrderDetailViewController::makePage()
{
    auto page = std::make_shared<OrderDetailView>(detailScrollView_->bounds());
    // Each button acts for the page it lies on.
    const std::weak_ptr<OrderDetailView> weakPage = page;
    // The closures hold the page weakly, so a button never keeps its own page alive; a tap after
    // the page is gone does nothing.
    const auto wire = [this,
                       &weakPage](const std::shared_ptr<platform::Button>& button,
                                  void (OrderDetailViewController::*action)(const std::shared_ptr<OrderDetailView>&)) {
        button->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                          [this, weakPage, action](platform::Control&) {
                              if (auto page = weakPage.lock())
                                  (this->*action)(page);
                          });
    };
    wire(page->orderButton(), &OrderDetailViewController::clickedOrderBtn);
    wire(page->mapButton(), &OrderDetailViewController::clickedMapBtn);
    // Sign-in does not depend on the page, so this button skips the page capture.
    page->loginButton()->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                                   [this](platform::Control&) { clickedLoginBtn(); });
    return page;
}

QList<ScheduleItemPtr> OrderDetailViewController::schedulesOfPage(const OrderDetailView& page) const
{
    // pageStates_ is keyed by the page's address; a page never configured yields an empty slot
    // list.
    const auto it = pageStates_.find(&page);
    return it == pageStates_.end() ? QList<ScheduleItemPtr>() : it->second.schedules;
}

// A reply is applied only if the page has not been configured again since its request began; any
// later configurePage raises the generation.
bool OrderDetailViewController::isCurrent(const OrderDetailView* page, quint64 generation) const
{
    const auto it = pageStates_.find(page);
    return it != pageStates_.end() && it->second.generation == generation;
}

int OrderDetailViewController::pageInView() const
{
    // Before the view loads, or with a zero width, page 0 is reported.
    const double width = detailScrollView_ ? detailScrollView_->bounds().width() : 0;
    if (width <= 0)
        return 0;
    // Rounds to the nearest page, e.g. offset 1000 / width 671 = 1.49 gives 1, then clamps into
    // 0..count-1.
    const int index = int(std::lround(detailScrollView_->contentOffset().x() / width));
    return std::clamp(index, 0, std::max(0, int(detailDataArray_.size()) - 1));
}

// ---- configuring a page ----

void OrderDetailViewController::configurePage(const std::shared_ptr<OrderDetailView>& page, int index)
{
    // value() yields an empty Record for an index outside the list, which all three record helpers
    // read as null.
    const Record record = detailDataArray_.value(index);
    // A browse is posted for the record every time a page is configured for it, with an empty
    // callback.
    DataManager::postPreorderBrowseCountWithItem(record, {});

    // The page stays hidden until the schedule reply fills it; a failed film or activity load
    // leaves it hidden.
    page->setHidden(true);
    // originalIndex_ follows the most recently configured page, so it holds the start page only
    // until tiling begins.
    originalIndex_ = index;
    if (plusBrowseNunberForIndex_)
        plusBrowseNunberForIndex_(index);
    page->setTag(index);
    // A fresh generation and cleared slots make every reply still in flight for this page object
    // stale.
    PageState& state = pageStates_[page.get()];
    state.index = index;
    state.generation = nextGeneration_++;
    state.schedules.clear();

    const std::weak_ptr<OrderDetailViewController> weak = sharedAs<OrderDetailViewController>();
    const std::weak_ptr<OrderDetailView> weakPage = page;
    const quint64 generation = state.generation;
    // A booking's own day is asked for when no day is given.
    const QDateTime day = orderOf(record) ? QDateTime() : playDate_;
    // requestSchedules_ holds only the newest load; configuring another page replaces it.
    requestSchedules_ = DataManager::newLoadSchedulesWithItem(
        record, day, [weak, weakPage, generation, record](QList<ScheduleItemPtr> schedules, bool ok) {
            auto self = weak.lock();
            auto page = weakPage.lock();
            // The reply is dropped if the controller or page is gone or the page now shows another
            // record.
            if (!self || !page || !self->isCurrent(page.get(), generation))
                return;
            // A booking shows its status picture even when no slots arrive; the booking itself
            // appears only with slots.
            if (const OrderItemPtr order = orderOf(record)) {
                page->statusImageView()->setHidden(false);
                if (ok && !schedules.isEmpty())
                    self->showBooking(page, order, schedules);
                return;
            }
            // A failed or empty slot list for a film or activity ends with a message naming which
            // kind was missing.
            if (!ok || schedules.isEmpty()) {
                const OrderDetailViewControllerStyle& s = orderDetailViewControllerStyle();
                PublicMethod::HUDOnlyLabelForView(self->contentView(),
                                                  filmOf(record) ? s.noFilmSlots : s.noActivitySlots);
                return;
            }
            self->showSchedules(page, record, schedules);
        });
    requestSchedules_->setHudSuperView(contentView());
    requestSchedules_->startAsynchronous();

    const QSizeF size = detailScrollView_->bounds().size();
    // The page sits at x = index * page width, the same step the content size uses.
    setFrame(*page, QRectF(QPointF(size.width() * index, 0), size));
    // Points at the page configured last, which need not be the page in view.
    currecntDetailView_ = page;
}

void OrderDetailViewController::showSchedules(const std::shared_ptr<OrderDetailView>& page, const Record& record,
                                              const QList<ScheduleItemPtr>& schedules)
{
    const OrderDetailViewControllerStyle& s = orderDetailViewControllerStyle();
    const FilmItemPtr film = filmOf(record);
    const ActivityItemPtr activity = activityOf(record);
    // Only films and activities have slots to choose; a booking record stops here.
    if (!film && !activity)
        return;
    PageState& state = pageStates_[page.get()];
    state.schedules = schedules;

    // One entry per slot, keyed by its index: "0" maps to "begin,address,booked,code", in the
    // order of OrderDetailView::Field; the code is "(null)" when the visitor has no booking today
    // for that slot.
    OrderDetailView::TimeAndPlaceTable table;
    for (int i = 0; i < schedules.size(); ++i) {
        const ScheduleItem& slot = *schedules[i];
        table.insert(QString::number(i), QStringList{booking::text(slot.beginTime()), booking::text(slot.address()),
                                                     booking::text(slot.bookNum()), getTrueBookCodeWithSchudule(slot)}
                                             .join(u','));
    }
    // The stepper cap and every text below follow the record kind: film fields when it is a film,
    // activity fields otherwise.
    page->orderNumView()->setMaxCount(film ? s.filmMaxPeople : s.activityMaxPeople);
    page->titleLabel()->setText(film ? film->name() : activity->name());
    booking::showContent(*page->contentLabel(), film ? film->introduction() : activity->contents());
    booking::showPicture(*page->iconImageView(), film ? film->titlePic() : activity->titlePic());
    page->peopleLabel()->setText(booking::withBrowseCount(
        peopleLine(film ? film->bookNum() : activity->bookNum(), film ? film->browseNum() : activity->browseNum())));
    page->successfulView()->setHidden(true);
    page->unsuccessfulView()->setHidden(false);
    page->statusImageView()->setHidden(true);
    // The selection also writes the place line: it follows the selected slot.
    page->setTimeAndPalceDic(table);
    // setTimeAndPalceDic selects the first slot; this then moves the selection to scheduleIndex_
    // when such a button exists, and leaves it on the first otherwise.
    page->setScheduleIndex(scheduleIndex_);
    page->orderNumView()->setCurrentNumber(1);
    page->setHidden(false);
    // Both buttons stay hidden until it is known whether someone is signed in and the detail has
    // arrived.
    page->orderButton()->setHidden(true);
    page->loginButton()->setHidden(true);

    // Without a user only the sign-in button shows and no detail is loaded.
    if (!DataManager::getUser()) {
        page->loginButton()->setHidden(false);
        return;
    }
    const std::weak_ptr<OrderDetailViewController> weak = sharedAs<OrderDetailViewController>();
    const std::weak_ptr<OrderDetailView> weakPage = page;
    const quint64 generation = state.generation;
    // 0 for a film, 1 for an activity; it chooses both the detail kind and which request slot
    // keeps the load.
    const int type = film ? 0 : 1;
    const auto arrived = [weak, weakPage, generation](booking::OrderDetail detail) {
        auto self = weak.lock();
        auto page = weakPage.lock();
        // A stale reply or an empty detail leaves the order button hidden.
        if (!self || !page || !self->isCurrent(page.get(), generation) ||
            std::holds_alternative<std::monostate>(detail))
            return;
        page->orderButton()->setHidden(false);
        page->loginButton()->setHidden(true);
        // The booked count of the selected time slot.
        const QList<ScheduleItemPtr> pageSlots = self->schedulesOfPage(*page);
        // The order button's tag is the selected slot index; an out-of-range tag falls back to the
        // first slot.
        const ScheduleItemPtr slot = pageSlots.value(page->orderButton()->tag(), pageSlots.value(0));
        const auto* filmDetail = std::get_if<FilmItemPtr>(&detail);
        const auto* activityDetail = std::get_if<ActivityItemPtr>(&detail);
        const model::Value browseNum = filmDetail ? (*filmDetail)->browseNum() : (*activityDetail)->browseNum();
        QString line = peopleLine(slot ? slot->bookNum() : model::Value(), browseNum);
        // When booking::isMissing reports the line, everything before its first "浏" is cut, so
        // only the browse part remains.
        if (booking::isMissing(line))
            line = line.mid(line.indexOf(QStringLiteral("浏")));
        page->peopleLabel()->setText(booking::withBrowseCount(line));
    };
    (type == 0 ? requestFilmsSchdule_ : requestActivitesSchdule_) =
        booking::loadDetail(type, film ? film->sid() : activity->sid(), arrived);
}

void OrderDetailViewController::showBooking(const std::shared_ptr<OrderDetailView>& page, const OrderItemPtr& order,
                                            const QList<ScheduleItemPtr>& schedules)
{
    const OrderDetailViewControllerStyle& s = orderDetailViewControllerStyle();
    PageState& state = pageStates_[page.get()];
    state.schedules = schedules;
    // address stays empty when none of the slots is the booked one, which yields the empty tip
    // below.
    const ScheduleItemPtr booked = booking::bookedSlotOf(*order, schedules);
    const QString address = booked ? booked->address() : QString();
    const double width = page->successfulView()->bounds().width();
    QString code = s.codeTemplate;
    // Position of the mark inside the template; replace() swaps exactly the mark's length there.
    const int mark = int(code.indexOf(s.codeMark));

    const std::weak_ptr<OrderDetailViewController> weak = sharedAs<OrderDetailViewController>();
    const std::weak_ptr<OrderDetailView> weakPage = page;
    const quint64 generation = state.generation;
    const auto arrived = [weak, weakPage, generation, order](booking::OrderDetail detail) {
        auto self = weak.lock();
        auto page = weakPage.lock();
        if (self && page && self->isCurrent(page.get(), generation))
            self->showBookingDetail(page, order, detail);
    };

    // A non-zero preorderType is laid out as an activity: no success tip row, code at y 56 and tip
    // at y 84; films use three rows at 56, 84 and 112.
    if (order->preorderType() != 0) {
        page->successTipLabel()->setHidden(true);
        setFrame(*page->codeLabel(), QRectF(0, 56, width, 18));
        page->codeLabel()->setText(
            code.replace(mark, s.codeMark.size(), booking::fill(s.activityCode, {booking::text(order->bookCode())})));
        setFrame(*page->tipLabel(), QRectF(0, 84, width - s.tipNarrower, page->tipLabel()->frame().height()));
        page->tipLabel()->setText(s.activityTip);
        // The order's own preorderType is passed as the detail kind; the film branch always passes
        // 0.
        requestActivitesSchdule_ = booking::loadDetail(order->preorderType(), order->cid(), arrived);
    } else {
        page->successTipLabel()->setHidden(false);
        setFrame(*page->successTipLabel(), QRectF(0, 56, width, 20));
        setFrame(*page->codeLabel(), QRectF(0, 84, width, 20));
        page->codeLabel()->setText(code.replace(mark, s.codeMark.size(), booking::text(order->bookCode())));
        setFrame(*page->tipLabel(), QRectF(0, 112, width - s.tipNarrower, page->tipLabel()->frame().height()));
        // The film tip is chosen by which theatre name the booked address contains, checked in
        // that order.
        page->tipLabel()->setText(address.contains(s.bigBangTheatre)      ? s.bigBangTip
                                  : address.contains(s.cretaceousTheatre) ? s.cretaceousTip
                                                                          : QString());
        requestFilmsSchdule_ = booking::loadDetail(0, order->cid(), arrived);
    }
    // booked->beginTime() is used only when a booked slot was found; otherwise the time reads from
    // an empty string.
    booking::showCaptioned(
        *page->successfulTimeLabel(),
        booking::fill(QStringLiteral("时间： %@"), {booking::text(booked ? booked->beginTime() : QString())}),
        QStringLiteral("时间："));
    booking::showCaptioned(*page->successfulPlaceLabel(),
                           booking::fill(QStringLiteral("地点： %@"), {booking::text(address)}),
                           QStringLiteral("地点："));
    // A booking page offers no booking or sign-in; it shows the successful view in place of the
    // slot chooser.
    page->orderButton()->setHidden(true);
    page->loginButton()->setHidden(true);
    page->successfulView()->setHidden(false);
    page->unsuccessfulView()->setHidden(true);
    page->setHidden(false);
}

void OrderDetailViewController::showBookingDetail(const std::shared_ptr<OrderDetailView>& page,
                                                  const OrderItemPtr& order, const booking::OrderDetail& detail)
{
    const OrderDetailViewControllerStyle& s = orderDetailViewControllerStyle();
    const auto* filmDetail = std::get_if<FilmItemPtr>(&detail);
    const auto* activityDetail = std::get_if<ActivityItemPtr>(&detail);
    // The detail may hold a film, an activity or neither; with neither the page keeps the layout
    // from showBooking only.
    const FilmItemPtr film = filmDetail ? *filmDetail : nullptr;
    const ActivityItemPtr activity = activityDetail ? *activityDetail : nullptr;
    if (!film && !activity)
        return;
    page->titleLabel()->setText(film ? film->name() : activity->name());
    booking::showContent(*page->contentLabel(), film ? film->introduction() : activity->contents());
    booking::showPicture(*page->iconImageView(), film ? film->titlePic() : activity->titlePic());
    QString line =
        booking::withBrowseCount(peopleLine(order->bookNum(), film ? film->browseNum() : activity->browseNum()));
    // A line whose booked count is missing keeps only its browse part, e.g. "已有(null)人预约    浏览12次"
    // becomes "浏览12次".
    if (line.contains(QStringLiteral("已有(null)人预约")))
        line = QStringLiteral("浏览") + line.mid(line.indexOf(QStringLiteral("浏览")) + 2);
    page->peopleLabel()->setText(line);
    // The status is worked out from the order, its detail and the current time, and picks the
    // picture shown.
    const booking::OrderStatus status = booking::orderStatus(*order, detail, platform::Clock::shared().now());
    page->statusImageView()->setImage(platform::Image::named(booking::statusPicture(status)));
    // The success message depends on needShowSuccessHud_ and is shown again each time a booking
    // page's detail arrives.
    if (needShowSuccessHud_)
        PublicMethod::HUDOnlyLabelForView(view(), s.success);
}

// ---- the booked time slot and the notice ----

QString OrderDetailViewController::getTrueBookCodeWithSchudule(const ScheduleItem& schedule) const
{
    // Only bookings made for today's date count; the first one for this slot wins.
    const QString today = booking::dayText(platform::Clock::shared().currentDateTime());
    for (const OrderItemPtr& order : myOrders_) {
        if (order && order->scheduleId() == schedule.sid() && order->bookDate() == today)
            return booking::text(order->bookCode());
    }
    // Same text a missing field reads as through OrderDetailView::field, so a slot without a
    // booking looks like an absent code.
    return QStringLiteral("(null)");
}

std::shared_ptr<platform::View> OrderDetailViewController::customViewForMessage(const QString& message,
                                                                                const QString& title)
{
    const OrderDetailViewControllerStyle& s = orderDetailViewControllerStyle();
    auto container = std::make_shared<platform::View>();
    container->setBackgroundColor(Qt::transparent);
    // An empty title means no title label and a text box starting higher up.
    const bool titled = !title.isEmpty();
    if (titled) {
        auto label = std::make_shared<platform::Label>(s.noticeTitleFrame);
        label->setFont(platform::Font::boldSystemFontOfSize(20));
        label->setTextColor(Qt::black);
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setBackgroundColor(Qt::transparent);
        label->setText(title);
        container->addSubview(label);
    }
    // Height is measured with a 19-point font inside the 300 x 800 notice box, though the text is
    // drawn at 17 points; the box gets 10 points more.
    const double h = platform::measureText(message, platform::Font::systemFontOfSize(19), s.noticeBox, 0,
                                           platform::LineBreakMode::TruncateTail)
                         .size.height();
    auto text = std::make_shared<DetailTextView>(
        QRectF(s.noticeLeft, titled ? s.noticeTopWithTitle : s.noticeTop, s.noticeBox.width(), h + 10));
    text->setBackgroundColor(Qt::transparent);
    if (!message.isEmpty()) {
        text->setTextWithFontAndColor(message, platform::Font::systemFontOfSize(17), Qt::black);
        text->setKeyWordTextString(s.noticeKeyword, platform::Font::systemFontOfSize(17), Qt::red);
    }
    container->addSubview(text);
    const QSizeF box = text->frame().size();
    // The container wraps the text with 15 points extra width and 50 points extra height with a
    // title, or 10 without; a 100-high text gives 150 with a title.
    container->setFrame(QRectF(0, 0, box.width() + 15, box.height() + (titled ? 50 : 10)));
    return container;
}

// ---- actions ----

void OrderDetailViewController::clickedOrderBtn(const std::shared_ptr<OrderDetailView>& page)
{
    const OrderDetailViewControllerStyle& s = orderDetailViewControllerStyle();
    // The state is copied, so the checks below see it as it was at the tap.
    const PageState state = pageStates_[page.get()];
    const int slotIndex = page->orderButton()->tag();
    // Taps with no valid record or no loaded slot at the button's index do nothing.
    if (state.index < 0 || state.index >= detailDataArray_.size() || slotIndex < 0 ||
        slotIndex >= state.schedules.size())
        return;
    const Record record = detailDataArray_[state.index];
    const FilmItemPtr film = filmOf(record);
    const ActivityItemPtr activity = activityOf(record);
    const ScheduleItemPtr slot = state.schedules[slotIndex];
    if ((!film && !activity) || !slot)
        return;
    const QString notice = film ? film->filmPrompt() : activity->activityPrompt();
    // Group time slots of an activity are not booked here.
    const QStringList buttons =
        activity && slot->isGroup() ? QStringList{s.understood} : QStringList{s.cancel, s.confirm};

    auto alert = std::make_shared<platform::CustomAlertView>();
    alert->setContainerView(customViewForMessage(notice, s.noticeTitle));
    alert->setButtonTitles(buttons);
    const std::weak_ptr<OrderDetailViewController> weak = sharedAs<OrderDetailViewController>();
    const std::weak_ptr<OrderDetailView> weakPage = page;
    // Only the cancel-and-confirm alert can book; the single-button alert of a group slot never
    // does.
    const bool bookable = buttons.size() == 2;
    alert->setOnButtonTouchUpInside([weak, weakPage, bookable](platform::CustomAlertView&, int index) {
        // Button 1 is the confirm button of the two-button alert; cancel does nothing.
        if (!bookable || index != 1)
            return;
        // After the delay, the booking goes ahead only if both the controller and the page are
        // still alive.
        platform::performAfterDelay(orderDetailViewControllerStyle().orderDelay, weak, [weak, weakPage] {
            auto self = weak.lock();
            auto page = weakPage.lock();
            if (self && page)
                self->continueOrder(page);
        });
    });
    alert->show();
}

void OrderDetailViewController::continueOrder(const std::shared_ptr<OrderDetailView>& page)
{
    const auto button = page->orderButton();
    const QList<ScheduleItemPtr> schedules = schedulesOfPage(*page);
    // value() gives null for a tag outside the loaded slots, which ends the action.
    const ScheduleItemPtr slot = schedules.value(button->tag());
    if (!slot)
        return;
    // The button stays disabled while the request runs, to keep repeated taps from booking twice.
    button->setUserInteractionEnabled(false);
    const std::weak_ptr<OrderDetailViewController> weak = sharedAs<OrderDetailViewController>();
    // The people count is read once here, so stepper changes during the request do not affect it.
    const int num = int(page->orderNumView()->currentNumber());
    const QDateTime day = playDate_;
    DataRequestPtr request = DataManager::loadPreorderWithScheduleItem(
        slot, DataManager::getUser(), num, day, [weak, button, slot, num, day](QJsonValue code, bool ok) {
            // The button works again whatever became of the panel.
            button->setUserInteractionEnabled(true);
            // button is held strongly by the reply, so it can be re-enabled even after the
            // controller is gone.
            auto self = weak.lock();
            if (!self)
                return;
            PublicMethod::HUDHideForView(self->contentView(), true);
            if (!ok)
                return;
            // The new OrderItem is built from the slot, the booking day, the count and the code
            // when the reply gives a string or number; the panel closes on success even without a
            // listener.
            if (self->didOrderSuccess_) {
                auto booked = std::make_shared<OrderItem>();
                booked->setScheduleId(slot->sid());
                booked->setPreorderType(slot->preoderType());
                booked->setBookDate(booking::dayText(day));
                booked->setBookNum(model::Value(num));
                if (code.isString() || code.isDouble())
                    booked->setBookCode(model::Value(code));
                self->didOrderSuccess_(slot, booked);
            }
            self->closeAnimated();
        });
    request->startAsynchronous();
}

// Opens sign-in through booking::pushSignIn from this controller.
void OrderDetailViewController::clickedLoginBtn() { booking::pushSignIn(*this); }

void OrderDetailViewController::clickedMapBtn(const std::shared_ptr<OrderDetailView>& page)
{
    // The state is copied, so a later reconfiguration of the page cannot change it mid-action.
    const PageState state = pageStates_[page.get()];
    if (state.index < 0 || state.index >= detailDataArray_.size())
        return;
    const Record record = detailDataArray_[state.index];
    const auto place = [](int type, const QString& icon, const QString& title, const model::Value& sid) {
        auto item = std::make_shared<InfoItem>();
        item->setIconPath(icon);
        item->setType(type);
        item->setTitle(title);
        item->setSid(sid);
        return item;
    };
    const FilmItemPtr film = filmOf(record);
    const ActivityItemPtr activity = activityOf(record);
    // Films and activities use the selected slot's cid; nothing is shown without a slot or without
    // showInMap_.
    if (film || activity) {
        const ScheduleItemPtr slot = state.schedules.value(page->orderButton()->tag());
        if (!slot || !showInMap_)
            return;
        showInMap_(film ? place(InfoItem::TheatreType, film->titlePic(), film->name(), slot->cid())
                        : place(InfoItem::ActivityPlaceType, activity->titlePic(), activity->name(), slot->cid()));
        return;
    }
    // A booking first reloads its schedules without a day, finds the booked slot, then loads the
    // detail to name the place.
    const OrderItemPtr order = orderOf(record);
    if (!order)
        return;
    const std::weak_ptr<OrderDetailViewController> weak = sharedAs<OrderDetailViewController>();
    requestSchedules_ = DataManager::newLoadSchedulesWithItem(
        order, QDateTime(), [weak, order, place](QList<ScheduleItemPtr> schedules, bool ok) {
            auto self = weak.lock();
            if (!self || !ok || schedules.isEmpty())
                return;
            const ScheduleItemPtr booked = booking::bookedSlotOf(*order, schedules);
            const model::Value sid = booked ? booked->cid() : model::Value();
            const auto show = [weak](const InfoItemPtr& item) {
                auto self = weak.lock();
                if (self && self->showInMap_)
                    self->showInMap_(item);
            };
            // The order's type picks both the detail kind and the request slot; the map item uses
            // the booked slot's cid, or an empty value when it was not found.
            const int type = order->preorderType();
            (type == 0 ? self->requestFilmsSchdule_ : self->requestActivitesSchdule_) =
                booking::loadDetail(type, order->cid(), [show, place, sid](booking::OrderDetail detail) {
                    if (const auto* film = std::get_if<FilmItemPtr>(&detail))
                        show(place(InfoItem::TheatreType, (*film)->titlePic(), (*film)->name(), sid));
                    else if (const auto* activity = std::get_if<ActivityItemPtr>(&detail))
                        show(place(InfoItem::ActivityPlaceType, (*activity)->titlePic(), (*activity)->name(), sid));
                });
        });
    // This lookup runs without a progress HUD.
    requestSchedules_->setShowHUD(false);
    requestSchedules_->startAsynchronous();
}

// Close fades the panel out; previous and next scroll one page from the page in view, clamped at
// the ends, so previous on page 0 stays on page 0.
void OrderDetailViewController::clickedBtn(int tag)
{
    switch (tag) {
    case CloseTag:
        closeAnimated();
        break;
    case PreviousTag:
    case NextTag: {
        const int count = int(detailDataArray_.size());
        const int index = std::clamp(pageInView() + (tag == NextTag ? 1 : -1), 0, std::max(0, count - 1));
        const QSizeF size = detailScrollView_->bounds().size();
        detailScrollView_->scrollRectToVisible(QRectF(QPointF(size.width() * index, 0), size), true);
        break;
    }
    default:
        break;
    }
}

// Reconfigures the page in view for its own record, which raises its generation and reloads its
// slots and detail.
void OrderDetailViewController::reloadCurrentUI()
{
    if (auto page = pageForIndex(pageInView()))
        configurePage(page, page->tag());
}

// closing_ keeps a second close from starting another fade. The strong capture keeps the
// controller alive until the fade ends; then the view leaves its superview and the controller
// leaves its parent.
void OrderDetailViewController::closeAnimated()
{
    if (closing_)
        return;
    closing_ = true;
    auto self = sharedAs<OrderDetailViewController>();
    auto root = view();
    platform::View::animate(
        orderDetailViewControllerStyle().fade, [root] { root->setAlpha(0); },
        [self, root](bool) {
            root->removeFromSuperview();
            self->willMoveToParentViewController(nullptr);
            self->removeFromParentViewController();
        });
}
