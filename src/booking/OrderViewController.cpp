/*
 * Runs the booking screen. The left column lists the chosen day's films or activities, or the
 * visitor's bookings, picked through the header tabs and the date strip; the right column lists
 * the bookings still to come. Each list load takes a new number from listLoad_, and a reply whose
 * number is no longer current is dropped. The bookings list is loaded in a chain: the bookings,
 * then each booking's time slots, then its film or activity, and it shows once every booking is
 * accounted for. Tapping a row opens OrderDetailViewController over the column after the visitor's
 * bookings are fetched. A booking made there switches the list to the visitor's bookings and opens
 * the new one.
 */
#include "booking/OrderViewController.h"

#include "booking/EmptyDataView.h"
#include "booking/EventTableViewCell.h"
#include "booking/MyOrderTableViewCell.h"
#include "booking/OrderDetailViewController.h"
#include "booking/ZuDatepicker.h"

#include "app/CustomNavigationController.h"
#include "app/PublicMethod.h"

#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHUD.h"
#include "platform/PullToRefresh.h"
#include "platform/Window.h"

#include <algorithm>

namespace {

// The screen under the root navigation's 110-point top bar: the list on the
// left, the coming bookings on the right.
struct OrderViewControllerStyle {
    QColor background{236, 236, 236};
    QRectF contentView{0, 110, 1024, 658};
    QRectF leftContainerView{0, 0, 751, 658};
    QColor leftBackground = Qt::white;
    QRectF rightContainerView{751, 0, 273, 658};
    QColor rightBackground{242, 244, 239};
    QRectF header{0, 0, 751, 70};
    double stripTop = 73;
    double stripHeight = 90;
    // Same place as stripTop and stripHeight. hideOrShowDatepicker gives the strip back exactly
    // this frame when it shows it again.
    QRectF datepicker{0, 73, 751, 90};
    // Starts 2 points under the strip (73 + 90). Hiding the strip moves its top up by the strip's
    // height and makes the table that much taller.
    QRectF orderTableView{0, 165, 751, 493};
    QRectF emptyView{0, 300, 751, 200};
    double rightTableTop = 245;
    // The right column's own texts above the coming bookings.
    QRectF rightLabel1{16, 24, 241, 34};
    QString rightText1 = QStringLiteral("即将开始");
    QRectF rightLabel2{16, 62, 241, 40};
    QString rightText2 = QStringLiteral("场次开始前30分钟，我们会提醒您");
    QRectF rightLabel3{16, 116, 241, 26};
    QString rightText3 = QStringLiteral("剧场与教育活动");
    QRectF rightLabel4{16, 146, 241, 40};
    QString rightText4 = QStringLiteral("点击卡片查看预约详情与入场须知");
    QRectF noUserLabel{16, 300, 241, 60};
    QString noUserText = QStringLiteral("登录后在这里查看即将开始的预约");
    QColor rightTextColour{102, 102, 102};
    double rowHeight = 172;
    QString refreshTimeKey = QStringLiteral("EventList");
    int days = 365;
    // Films and activities come as page 1 of this size, so a day's whole list arrives in one
    // reply.
    int pageSize = 1000;
    double slide = 0.25;        // seconds: the strip, the detail's fade
    double loadMoreDelay = 2.0; // seconds
    double cancelDelay = 0.5;   // seconds after "是"
    QColor detailBackdrop = QColor::fromRgbF(0, 0, 0, 0.3);
    QColor sideDetailBackdrop = QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3, 0.3);
    QRectF detail{0, 0, 751, 768};
    QColor embeddedBackground{230, 230, 230};
    double embeddedTableTop = 3;
    int contentCut = 25;
    QString noBookings = QStringLiteral("您当前没有任何预约");
    QString noData = QStringLiteral("暂时未能获取数据，请稍后再试");
    QString noPosition = QStringLiteral("未能获取坐标");
    QString cancelled = QStringLiteral("取消成功");
    // booking::fill replaces the two %@ in order: the booking's start time first, then its name.
    QString cancelQuestion = QStringLiteral("是否确定取消预约%@的“%@”");
    QString no = QStringLiteral("否");
    QString yes = QStringLiteral("是");
    QString checked = QStringLiteral("检票完成");
    QString everybody = QStringLiteral("全部");
    // Added after the server's types. Any server type named "全部" is skipped, so this key is the
    // only one carrying that name.
    QString everybodyKey = QStringLiteral("-1");
    QString didLogin = QString::fromLatin1(booking::kDidLogin);
};

const OrderViewControllerStyle& orderViewControllerStyle()
{
    static const OrderViewControllerStyle s;
    return s;
}

// Only a film list or an activity list is converted; any other alternative of the variant gives an
// empty list.
QList<DataManager::BookingItem> recordsOf(const DataManager::FilmsOrActivities& items)
{
    QList<DataManager::BookingItem> records;
    if (const auto* films = std::get_if<QList<FilmItemPtr>>(&items)) {
        for (const FilmItemPtr& film : *films)
            records.append(film);
    } else if (const auto* activities = std::get_if<QList<ActivityItemPtr>>(&items)) {
        for (const ActivityItemPtr& activity : *activities)
            records.append(activity);
    }
    return records;
}

// Used for the visitor's bookings, whose items each become a record as they are.
template <class T> QList<DataManager::BookingItem> recordsOf(const QList<T>& list)
{
    QList<DataManager::BookingItem> records;
    for (const T& item : list)
        records.append(item);
    return records;
}

// The row of the booking just made: of its time slot and day, the one with
// the museum's code for it first; -1 when the list holds none. A visitor
// books a slot once a day, but may have booked it on other days before.
int rowOfNewBooking(const QList<DataManager::BookingItem>& records, const ScheduleItem& slot, const OrderItem& booked)
{
    // An empty code here means the booking came back without one; then only the same-day match
    // below can find its row.
    const QString code = booked.bookCode().isNil() ? QString() : booked.bookCode().description();
    int sameDay = -1;
    for (int row = 0; row < records.size(); ++row) {
        const auto* order = std::get_if<OrderItemPtr>(&records[row]);
        // Rows that are not bookings, null bookings, and bookings of another time slot are
        // skipped.
        if (!order || !*order || (*order)->scheduleId().isNil() || (*order)->scheduleId() != slot.sid())
            continue;
        // A code match wins at once. For example, if rows 2 and 4 are bookings of this slot and
        // row 4 has the same code, the answer is 4, even when row 2 is on the same day.
        if (!code.isEmpty() && !(*order)->bookCode().isNil() && (*order)->bookCode().description() == code)
            return row;
        // Holds the first row of this slot on the booking's day. It is the answer only if no row
        // matched by code.
        if (sameDay < 0 && (*order)->bookDate() == booked.bookDate())
            sameDay = row;
    }
    return sameDay;
}

// The first row of the film (a booking of type 0) or the activity (any
// other type) the booking is of; -1 when the list holds none.
int rowOfBooked(const QList<DataManager::BookingItem>& records, const OrderItem& order)
{
    for (int row = 0; row < records.size(); ++row) {
        const model::Value* id = nullptr;
        // A booking of type 0 is compared only with films and any other type only with activities.
        // The record's sid is matched against the booking's cid through model::sameId.
        if (const auto* film = std::get_if<FilmItemPtr>(&records[row]); film && *film && order.preorderType() == 0)
            id = &(*film)->sid();
        else if (const auto* activity = std::get_if<ActivityItemPtr>(&records[row]);
                 activity && *activity && order.preorderType() != 0)
            id = &(*activity)->sid();
        if (id && model::sameId(*id, order.cid()))
            return row;
    }
    return -1;
}

// The first time slot that is the booking's.
int slotIndexOf(const OrderItem& order, const QList<ScheduleItemPtr>& schedules)
{
    for (int i = 0; i < schedules.size(); ++i) {
        // Null slots are skipped. Slots are matched by the slot's sid against the booking's
        // scheduleId.
        if (schedules[i] && schedules[i]->sid() == order.scheduleId())
            return i;
    }
    return -1;
}

// Every text of the right column goes through here: light font at the given size, the column's
// grey, and up to two wrapped lines. Callers recolour or centre the label afterwards when they
// need to.
std::shared_ptr<platform::Label> rightLabel(const QRectF& frame, double points, const QString& text)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(booking::lightFont(points));
    label->setTextColor(orderViewControllerStyle().rightTextColour);
    label->setBackgroundColor(Qt::transparent);
    label->setNumberOfLines(2);
    label->setLineBreakMode(platform::LineBreakMode::WordWrap);
    label->setText(text);
    return label;
}

} // namespace

OrderViewController::OrderViewController(QString nibName, bool hideSegmentBar)
    : platform::ViewController(std::move(nibName))
    , hideSegmentBar_(hideSegmentBar)
{
    // Registered with this controller as owner, so the destructor's removeObserver(this) takes the
    // sign-in handler away before the controller is gone.
    platform::NotificationCenter::defaultCenter().addObserver(
        orderViewControllerStyle().didLogin, [this](const platform::Notification&) { didLogin(); }, this);
}

OrderViewController::~OrderViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The pull-to-refresh holds callbacks into this controller; detaching it stops them from
    // running after destruction.
    if (orderTableView_) {
        if (auto refresh = platform::PullToRefresh::attachedTo(*orderTableView_))
            refresh->detach();
    }
    // An alert still on screen would otherwise report its button to a controller that no longer
    // exists.
    if (cancelAlert_)
        cancelAlert_->setDelegate(static_cast<platform::AlertViewDelegate*>(nullptr));
}

// ---- building ----

void OrderViewController::buildLayout()
{
    const OrderViewControllerStyle& s = orderViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(s.background);

    auto content = std::make_shared<platform::View>(s.contentView);
    // Anything laid outside the 1024×658 area, such as a detail larger than the column, is cut off
    // at its edges.
    content->setClipsToBounds(true);
    root->addSubview(content);
    contentView_ = content;

    leftContainerView_ = std::make_shared<platform::View>(s.leftContainerView);
    leftContainerView_->setBackgroundColor(s.leftBackground);
    leftContainerView_->setClipsToBounds(true);
    content->addSubview(leftContainerView_);

    auto strip = std::make_shared<ZuDatepicker>(s.datepicker);
    leftContainerView_->addSubview(strip);
    datepicker_ = strip;

    orderTableView_ = std::make_shared<platform::TableView>(s.orderTableView);
    orderTableView_->setBackgroundColor(Qt::transparent);
    leftContainerView_->addSubview(orderTableView_);

    rightContainerView_ = std::make_shared<platform::View>(s.rightContainerView);
    rightContainerView_->setBackgroundColor(s.rightBackground);
    rightContainerView_->setClipsToBounds(true);
    content->addSubview(rightContainerView_);
    // The right column's texts are added here; its bookings table comes later in viewDidLoad, and
    // only in the full form.
    buildRightColumn();
}

void OrderViewController::buildRightColumn()
{
    const OrderViewControllerStyle& s = orderViewControllerStyle();
    rightLabel1_ = rightLabel(s.rightLabel1, 24, s.rightText1);
    rightLabel1_->setTextColor(booking::kGreen);
    rightLabel2_ = rightLabel(s.rightLabel2, 14, s.rightText2);
    rightLabel3_ = rightLabel(s.rightLabel3, 18, s.rightText3);
    rightLabel3_->setTextColor(booking::kGreen);
    rightLabel4_ = rightLabel(s.rightLabel4, 14, s.rightText4);
    noUserLabel_ = rightLabel(s.noUserLabel, 18, s.noUserText);
    noUserLabel_->setTextAlignment(platform::TextAlignment::Center);
    for (const auto& label : {rightLabel1_, rightLabel2_, rightLabel3_, rightLabel4_, noUserLabel_})
        rightContainerView_->addSubview(label);
}

void OrderViewController::viewDidLoad()
{
    const OrderViewControllerStyle& s = orderViewControllerStyle();
    buildLayout();

    auto strip = datepicker();
    // The strip covers 365 days starting today.
    strip->fillDatesFromDate(platform::Clock::shared().currentDateTime(), s.days);
    const std::weak_ptr<OrderViewController> weak = sharedAs<OrderViewController>();
    // Picking a day reloads whatever list the tabs say is current. The closure holds the
    // controller only weakly, so the strip does not keep it alive.
    strip->setDidSelectDate([weak](QDateTime) {
        if (auto self = weak.lock())
            self->clickedheaderView();
    });
    strip->setSelectedDateBottomLineColor(Qt::white);

    // Spans the left column's full width, 300 points from its top.
    orderEmptyView_ = std::make_shared<EmptyDataView>(
        QRectF(s.emptyView.x(), s.emptyView.y(), leftContainerView_->bounds().width(), s.emptyView.height()), s.noData);
    orderEmptyView_->setHidden(true);
    leftContainerView_->addSubview(orderEmptyView_);
    // The table stays hidden until finishRefresh has rows for it; until then the empty view stays
    // hidden too.
    orderTableView_->setHidden(true);
    orderTableView_->setRowHeight(s.rowHeight);
    orderTableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    orderTableView_->setDataSource(weakAs<platform::TableViewDataSource>());
    orderTableView_->setDelegate(weakAs<platform::TableViewDelegate>());

    // The embedded form gets no header, refresh control or right table. currentTag therefore
    // always answers the bookings tab, and the table is rebuilt by layoutEmbedded on a later turn
    // of the run loop.
    if (hideSegmentBar_) {
        platform::performAfterDelay(0, weak, [weak] {
            if (auto self = weak.lock())
                self->layoutEmbedded();
        });
        orderDataArray_.clear();
        reloadTableViewForTag(MyOrdersTag);
        return;
    }

    // Pulling down reloads the current tab. Load-more is switched off, but its handlers still end
    // any load-more after 2 seconds, and cancelling clears the pending timer.
    auto refresh = platform::PullToRefresh::attach(orderTableView_, s.refreshTimeKey);
    refresh->setLoadMoreEnabled(false);
    refresh->setOnRefresh([weak] {
        if (auto self = weak.lock())
            self->clickedheaderView();
    });
    refresh->setOnLoadMore([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->pendingLoadMore_ = platform::performAfterDelay(orderViewControllerStyle().loadMoreDelay, weak, [weak] {
            if (auto self = weak.lock())
                self->finishLoadMore();
        });
    });
    refresh->setOnLoadMoreCancelled([weak] {
        if (auto self = weak.lock())
            platform::Clock::shared().cancel(std::exchange(self->pendingLoadMore_, 0));
    });

    headerView_ = std::make_shared<OrderHeaderView>(s.header);
    headerView_->setDelegate(weakAs<OrderHeaderViewDelegate>());
    headerView_->setShowLoginView([weak] {
        if (auto self = weak.lock())
            self->showLoginView();
    });
    // The list loaded first once person types arrive: activities when the screen was opened for a
    // booking of non-zero type, films otherwise.
    startTag_ = selectedOrderItem_ && selectedOrderItem_->preorderType() != 0 ? ActivitiesTag : FilmsTag;

    // The first list waits for the person types, because activity cells name their tags through
    // clientDic_. Only a successful reply goes on to personTypesArrived and loads that list.
    requestPersonTypes_ = DataManager::loadPersonTypes([weak](QJsonValue result, bool ok) {
        auto self = weak.lock();
        if (self && ok)
            self->personTypesArrived(result);
    });
    requestPersonTypes_->setHudSuperView(contentView());
    requestPersonTypes_->startAsynchronous();

    leftContainerView_->addSubview(headerView_);

    const QRectF right = rightContainerView_->bounds();
    rightTable_ =
        std::make_shared<RightTableView>(QRectF(0, s.rightTableTop, right.width(), right.height() - s.rightTableTop));
    rightTable_->setDelegate1(weakAs<RightTableViewDelegate>());
    rightTable_->setNeedReloadTableView([weak] {
        if (auto self = weak.lock())
            self->finishRefresh();
    });
    rightContainerView_->addSubview(rightTable_);
    // Fills the right column, and also hides the sign-in hint, when somebody is signed in.
    reloadRight();
}

void OrderViewController::layoutEmbedded()
{
    const OrderViewControllerStyle& s = orderViewControllerStyle();
    auto root = view();
    QRectF frame = root->frame();
    // Keeps the view's size but moves it to the host's top edge.
    frame.moveTop(0);
    root->setFrame(frame);
    // The full form's columns are laid out for the whole screen; only the
    // host's area shows.
    root->setClipsToBounds(true);
    // Over everything of the full form, the date strip included; the empty
    // view stays beneath, in the full form's column.
    auto column = std::make_shared<platform::View>(root->bounds());
    // The new column covers the whole view; its table starts 3 points down.
    column->setBackgroundColor(s.embeddedBackground);
    root->addSubview(column);
    auto table = std::make_shared<platform::TableView>(
        QRectF(0, s.embeddedTableTop, column->bounds().width(), column->bounds().height() - s.embeddedTableTop));
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    table->setBackgroundColor(Qt::transparent);
    table->setRowHeight(s.rowHeight);
    table->setDataSource(weakAs<platform::TableViewDataSource>());
    table->setDelegate(weakAs<platform::TableViewDelegate>());
    column->addSubview(table);
    // From here on finishRefresh and openDetail use this column and table. The full form's table
    // stays beneath them.
    leftContainerView_ = column;
    orderTableView_ = table;
    orderTableView_->reloadData();
}

void OrderViewController::personTypesArrived(const QJsonValue& result)
{
    const OrderViewControllerStyle& s = orderViewControllerStyle();
    clientDic_.clear();
    const QJsonObject types = result.toObject();
    // Each person type's key maps to its formatted name. For example, {"2": "学生"} gives
    // clientDic_["2"] = "学生", and clientDic_["-1"] = "全部" is added after the loop.
    for (auto it = types.begin(); it != types.end(); ++it) {
        const QString name = model::formatDescription(it.value());
        if (name != s.everybody)
            clientDic_.insert(it.key(), name);
    }
    clientDic_.insert(s.everybodyKey, s.everybody);
    // Only type 1 makes the events tab current here, while startTag_ picks activities for any
    // non-zero type.
    if (selectedOrderItem_ && selectedOrderItem_->preorderType() == 1)
        headerView_->showTab(OrderHeaderView::EventTag);
    // A reminder may have made the visitor's bookings current meanwhile.
    if (!headerView_->myOrderBtn()->isSelected())
        return;
    orderDataArray_.clear();
    reloadTableViewForTag(startTag_);
}

// ---- appearing ----

void OrderViewController::viewWillAppear(bool animated)
{
    (void)animated;
    // The right table is redrawn each time the screen comes back, with no new request.
    if (rightTable_)
        rightTable_->reloadData();
    // Only the full form puts a back button in the navigation bar.
    if (!hideSegmentBar_)
        configNavigationBar();
}

void OrderViewController::viewDidAppear(bool animated)
{
    (void)animated;
    // Any id that is not null, even an empty one, switches to the bookings tab once. The id is
    // then cleared, so later appearances do not switch again.
    if (notiOrderId_.isNull())
        return;
    if (headerView_)
        headerView_->showTab(OrderHeaderView::MyOrderTag);
    reloadTableViewForTag(MyOrdersTag);
    notiOrderId_ = QString();
}

void OrderViewController::viewDidDisappear(bool animated)
{
    (void)animated;
    // Cleared so that coming back does not open that booking's detail again. All eight kept
    // requests are cancelled.
    selectedOrderItem_.reset();
    booking::cancelRequests({&requestPersonTypes_, &requestAppointment_, &requestFilmsPerson_, &requestActivitesPerson_,
                             &requestSchedules_, &requestFilmsSchdule_, &requestActivitesSchdule_, &requestPointInfo_});
}

void OrderViewController::configNavigationBar()
{
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::Back, [this] { onMenuBt(); });
}

void OrderViewController::onMenuBt()
{
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// ---- tabs and lists ----

OrderViewController::ListTag OrderViewController::currentTag() const
{
    // The current tab is the unselected button. Films come first; then a selected events button
    // means the bookings tab. For example, after showTab(EventTag) the movie button is selected
    // and the events button is not, so the answer is ActivitiesTag.
    if (hideSegmentBar_ || !headerView_)
        return MyOrdersTag;
    if (!headerView_->movieBtn()->isSelected())
        return FilmsTag;
    return headerView_->eventBtn()->isSelected() ? MyOrdersTag : ActivitiesTag;
}

void OrderViewController::didSelectHeaderViewForItem(const QString& item)
{
    (void)item;
    // The item string is ignored: the tab is read again from the buttons through currentTag.
    clickedheaderView();
}

void OrderViewController::clickedheaderView() { reloadTableViewForTag(currentTag()); }

void OrderViewController::hideOrShowDatepicker()
{
    const OrderViewControllerStyle& s = orderViewControllerStyle();
    auto strip = datepicker();
    if (!strip || !orderTableView_)
        return;
    // The strip is wanted when either films or activities is current, or when there is no header.
    // A height of 0 marks it as hidden.
    const bool wanted =
        !headerView_ || !headerView_->movieBtn()->isSelected() || !headerView_->eventBtn()->isSelected();
    const double stripHeight = strip->frame().height();
    auto table = orderTableView_;
    const double width = view()->bounds().width();
    // Each branch runs only when the strip's state differs from what is wanted, so repeated calls
    // do not shift the table twice. For example, a table at y 165 with height 493 goes to y 75
    // with height 583 when the strip hides, and back when it shows.
    if (wanted && stripHeight == 0) {
        platform::View::animate(s.slide, [table, strip, &s, width] {
            table->setFrame(table->frame().adjusted(0, s.stripHeight, 0, 0));
            strip->setFrame(QRectF(0, s.stripTop, width, s.stripHeight));
        });
    } else if (!wanted && stripHeight != 0) {
        platform::View::animate(s.slide, [table, strip, stripHeight] {
            table->setFrame(table->frame().adjusted(0, -stripHeight, 0, 0));
            strip->setFrame(QRectF());
        });
    }
}

void OrderViewController::reloadTableViewForTag(int tag)
{
    const OrderViewControllerStyle& s = orderViewControllerStyle();
    hideOrShowDatepicker();
    // Every call starts a new load. Replies carry their number and are dropped unless
    // isCurrentLoad still accepts it, so a reply for a day or tab left behind cannot overwrite the
    // list.
    const quint64 load = ++listLoad_;
    const std::weak_ptr<OrderViewController> weak = sharedAs<OrderViewController>();
    if (tag == FilmsTag || tag == ActivitiesTag) {
        auto strip = datepicker();
        // The tag value is passed as the type to load: page 1, 1000 items, for the strip's day
        // (today when there is no strip). A failed or outdated reply changes nothing.
        requestFilmsPerson_ = DataManager::loadFilmsOrActivitysForType(
            tag, 1, s.pageSize, strip ? strip->selectedDate() : platform::Clock::shared().currentDateTime(),
            [weak, load](DataManager::FilmsOrActivities items, bool ok) {
                auto self = weak.lock();
                if (!self || !ok || !self->isCurrentLoad(load))
                    return;
                self->orderDataArray_ = recordsOf(items);
                self->loadFailed_ = false;
                self->finishRefresh();
            });
        requestFilmsPerson_->setHudSuperView(view());
        // With caching off, each pull, day change or tab change fetches the list again.
        requestFilmsPerson_->setCache(false);
        requestFilmsPerson_->startAsynchronous();
    } else if (tag == MyOrdersTag) {
        // With nobody signed in nothing is loaded or hidden, and the rows stay as they were.
        if (!DataManager::getUser())
            return;
        // finishRefresh hides this HUD, except when it returns early to open a new booking; then
        // openDetail hides it.
        PublicMethod::HUDForView(view(), QString());
        loadMyOrders(load);
        reloadRight();
    }
}

void OrderViewController::loadMyOrders(quint64 load)
{
    const std::weak_ptr<OrderViewController> weak = sharedAs<OrderViewController>();
    requestAppointment_ =
        DataManager::loadAppointmentWithUser(DataManager::getUser(), [weak, load](QList<OrderItemPtr> orders, bool ok) {
            auto self = weak.lock();
            if (!self || !self->isCurrentLoad(load))
                return;
            // Any current reply empties the list first, so a failure shows the empty view rather
            // than old rows.
            self->orderDataArray_.clear();
            if (!ok) {
                self->myOrderFailed(load);
                return;
            }
            self->loadFailed_ = false;
            self->orderDataArray_ = recordsOf(orders);
            // Counts the bookings whose detail step has finished. finishRefresh runs when this
            // count reaches the number of rows.
            self->completedDetails_ = 0;
            if (orders.isEmpty()) {
                self->finishRefresh();
                return;
            }
            // Details are gathered anew for each load; fillOrderCell looks up each booking's
            // picture, status and place here.
            self->myOrderTimeArray_.clear();
            for (const OrderItemPtr& order : orders) {
                // One slots request per booking, all at once. The member ends up holding the
                // request of the last booking.
                self->requestSchedules_ = DataManager::newLoadSchedulesWithItem(
                    order, QDateTime(), [weak, load, order](QList<ScheduleItemPtr> schedules, bool ok) {
                        auto self = weak.lock();
                        if (!self || !self->isCurrentLoad(load))
                            return;
                        if (!ok) {
                            self->myOrderFailed(load);
                            return;
                        }
                        if (schedules.isEmpty()) {
                            // Nothing to find its detail by: done without one.
                            self->myOrderDetailArrived(load, std::monostate(), model::Value());
                            return;
                        }
                        // The booking's own slot among its slots. Its cid goes with the detail, or
                        // nil when no slot matches.
                        const ScheduleItemPtr matching = booking::bookedSlotOf(*order, schedules);
                        const model::Value slotCid = matching ? matching->cid() : model::Value();
                        const int type = order->preorderType();
                        (type == 0 ? self->requestFilmsSchdule_ : self->requestActivitesSchdule_) =
                            booking::loadDetail(type, order->cid(), [weak, load, slotCid](booking::OrderDetail detail) {
                                auto self = weak.lock();
                                if (!self || !self->isCurrentLoad(load))
                                    return;
                                // An empty detail means the lookup failed. That fails the whole
                                // load and empties the list, even when other bookings already have
                                // their details.
                                if (std::holds_alternative<std::monostate>(detail))
                                    self->myOrderFailed(load);
                                else
                                    self->myOrderDetailArrived(load, detail, slotCid);
                            });
                    });
                self->requestSchedules_->setShowHUD(false);
                self->requestSchedules_->startAsynchronous();
            }
        });
    requestAppointment_->setShowHUD(false);
    requestAppointment_->startAsynchronous();
}

void OrderViewController::myOrderFailed(quint64 load)
{
    (void)load;
    // The list empties and loadFailed_ makes the empty view say "暂时未能获取数据" rather than
    // "您当前没有任何预约".
    orderDataArray_.clear();
    loadFailed_ = true;
    // The load ends here; the rest of its replies are dropped.
    ++listLoad_;
    finishRefresh();
}

void OrderViewController::myOrderDetailArrived(quint64 load, const booking::OrderDetail& detail,
                                               const model::Value& slotCid)
{
    if (!isCurrentLoad(load))
        return;
    // The film or activity takes the booked slot's cid. placeOfOrder later uses it as the place's
    // sid. An empty detail is counted below but not kept.
    if (const auto* film = std::get_if<FilmItemPtr>(&detail)) {
        (*film)->setCId(slotCid);
        myOrderTimeArray_.append(detail);
    } else if (const auto* activity = std::get_if<ActivityItemPtr>(&detail)) {
        (*activity)->setCId(slotCid);
        myOrderTimeArray_.append(detail);
    }
    // For example, with 3 bookings the list shows when the third detail, or the third booking
    // without slots, comes in. Finishing in any order works, because only the count matters.
    if (++completedDetails_ == orderDataArray_.size())
        finishRefresh();
}

void OrderViewController::finishRefresh()
{
    const OrderViewControllerStyle& s = orderViewControllerStyle();
    auto root = view();
    if (orderDataArray_.isEmpty()) {
        platform::ProgressHUD::hideAllHUDsForView(root.get(), false);
        // True when the bookings tab is current, since its button is then the unselected one. With
        // films or activities current, an empty day shows the no-data text.
        const bool myBookings = hideSegmentBar_ || !headerView_ || !headerView_->myOrderBtn()->isSelected();
        orderEmptyView_->setText(myBookings && !loadFailed_ ? s.noBookings : s.noData);
        orderEmptyView_->setHidden(false);
        orderTableView_->setHidden(true);
        return;
    }
    orderEmptyView_->setHidden(true);
    orderTableView_->setHidden(false);
    if (auto refresh = platform::PullToRefresh::attachedTo(*orderTableView_))
        refresh->finishRefresh();
    orderTableView_->reloadData();
    // Rows opened by a tap start at the first time slot; openBubbleBooking sets another index just
    // before it opens a detail.
    schduleIndex_ = 0;

    // Just booked: its booking opens with "预约成功". Only the booking just
    // made will do; an earlier one of the same slot is someone's past visit.
    if (currentOrderedScheduleItem_) {
        const int row = currentOrderedBooking_
                            ? rowOfNewBooking(orderDataArray_, *currentOrderedScheduleItem_, *currentOrderedBooking_)
                            : -1;
        if (row >= 0) {
            // Opens the new booking's detail; openDetail then asks it for "预约成功" and forgets the
            // just-booked slot and booking. The HUDs are hidden there too.
            didSelectRowAtIndexPath(*orderTableView_, platform::IndexPath::forRow(row, 0));
            return;
        }
    }
    if (selectedOrderItem_)
        openBubbleBooking();
    platform::ProgressHUD::hideAllHUDsForView(root.get(), false);
}

void OrderViewController::openBubbleBooking()
{
    const OrderItemPtr order = selectedOrderItem_;
    // The screen opened on the list of the booking's kind (films or the
    // day's activities); a tab changed meanwhile waits for that list again.
    if (rowOfBooked(orderDataArray_, *order) < 0)
        return;
    auto strip = datepicker();
    const QDateTime day = strip ? strip->selectedDate() : platform::Clock::shared().currentDateTime();
    const std::weak_ptr<OrderViewController> weak = sharedAs<OrderViewController>();
    // The detail opens at the booking's own time slot of the day shown.
    requestSchedules_ =
        DataManager::newLoadSchedulesWithItem(order, day, [weak, order](QList<ScheduleItemPtr> schedules, bool ok) {
            auto self = weak.lock();
            // The reply is dropped if the screen has since been given another booking to open, or
            // none.
            if (!self || !ok || schedules.isEmpty() || self->selectedOrderItem_ != order)
                return;
            const int index = slotIndexOf(*order, schedules);
            // The row is looked up again, because the list may have reloaded while the slots were
            // loading.
            const int row = rowOfBooked(self->orderDataArray_, *order);
            if (index < 0 || row < 0)
                return;
            self->schduleIndex_ = index;
            self->showDetailViewControllerForData(self->orderDataArray_, row);
            // Forgotten once opened, so later refreshes do not open it again.
            self->selectedOrderItem_.reset();
        });
    requestSchedules_->setShowHUD(false);
    requestSchedules_->setCache(false);
    requestSchedules_->startAsynchronous();
}

void OrderViewController::finishLoadMore()
{
    if (auto refresh = platform::PullToRefresh::attachedTo(*orderTableView_))
        refresh->finishLoadMore();
    orderTableView_->reloadData();
}

// ---- rows ----

int OrderViewController::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    // Rows match orderDataArray_ one for one, bookings and events alike.
    return int(orderDataArray_.size());
}

double OrderViewController::heightForRowAtIndexPath(platform::TableView& tableView,
                                                    const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    return orderViewControllerStyle().rowHeight;
}

bool OrderViewController::canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    // No row offers swipe editing; a booking is cancelled through its cell's cancel button.
    return false;
}

std::shared_ptr<platform::TableViewCell>
OrderViewController::cellForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    const DataManager::BookingItem record = orderDataArray_.value(indexPath.row);
    // Bookings get a MyOrderTableViewCell and everything else an EventTableViewCell. Each is taken
    // from the table's reuse queue by identifier, or made new.
    if (const auto* order = std::get_if<OrderItemPtr>(&record)) {
        auto cell = std::dynamic_pointer_cast<MyOrderTableViewCell>(
            tableView.dequeueReusableCell(MyOrderTableViewCell::identifier()));
        if (!cell)
            cell = std::make_shared<MyOrderTableViewCell>();
        if (*order)
            fillOrderCell(*cell, *order);
        return cell;
    }
    auto cell =
        std::dynamic_pointer_cast<EventTableViewCell>(tableView.dequeueReusableCell(EventTableViewCell::identifier()));
    if (!cell)
        cell = std::make_shared<EventTableViewCell>();
    fillEventCell(*cell, record);
    return cell;
}

void OrderViewController::fillEventCell(EventTableViewCell& cell, const DataManager::BookingItem& record)
{
    const OrderViewControllerStyle& s = orderViewControllerStyle();
    const auto* filmPtr = std::get_if<FilmItemPtr>(&record);
    const auto* activityPtr = std::get_if<ActivityItemPtr>(&record);
    const FilmItemPtr film = filmPtr ? *filmPtr : nullptr;
    const ActivityItemPtr activity = activityPtr ? *activityPtr : nullptr;
    // A record that is neither a non-null film nor a non-null activity leaves the cell as it was
    // dequeued.
    if (!film && !activity)
        return;
    booking::showPicture(*cell.iconImageView(), film ? film->titlePic() : activity->titlePic());
    cell.titleLabel()->setText(film ? film->name() : activity->name());
    // The introduction or contents is cut at 25 characters by booking::showContent.
    booking::showContent(*cell.contentLabel(), film ? film->introduction() : activity->contents(), s.contentCut);
    if (film) {
        booking::showCaptioned(*cell.filmTimeLabel(),
                               booking::fill(QStringLiteral("片长：%@"), {booking::text(film->playTime())}),
                               QStringLiteral("片长："));
        cell.filmTimeLabel()->setHidden(false);
        cell.tagScrollView()->setHidden(true);
    } else {
        cell.filmTimeLabel()->setHidden(true);
        cell.tagScrollView()->setHidden(false);
        // With no names for the types, or person types not yet loaded, the activity shows no tags.
        cell.setTagsArray(typeStringsForTypes(activity->perseonTypes()).value_or(QStringList()));
    }
    // plusbrowswNumberForIndex later reads and rewrites this "浏览N次" text.
    cell.peopleLabel()->setText(booking::withBrowseCount(
        booking::fill(QStringLiteral("浏览%@次"), {booking::text(film ? film->browseNum() : activity->browseNum())})));
}

void OrderViewController::fillOrderCell(MyOrderTableViewCell& cell, const OrderItemPtr& order)
{
    const OrderViewControllerStyle& s = orderViewControllerStyle();
    cell.titleLabel()->setText(order->name());
    // When the booking has been checked, "检票完成" follows the code and is then coloured green as a
    // keyword.
    const QString check = order->check() ? s.checked : QString();
    const QString code = booking::fill(QStringLiteral("预约码：%@ %@"), {booking::text(order->bookCode()), check});
    booking::showCaptioned(*cell.orderCodeLabel(), code, QStringLiteral("预约码："));
    cell.orderCodeLabel()->setKeyWordTextString(check, booking::lightFont(18), booking::kGreen);
    booking::showCaptioned(*cell.peopleLabel(),
                           booking::fill(QStringLiteral("人数：%@"), {booking::text(order->bookNum())}),
                           QStringLiteral("人数："));
    booking::showCaptioned(*cell.timeLabel(),
                           booking::fill(QStringLiteral("时间：%@"), {booking::text(order->beginTime())}),
                           QStringLiteral("时间："));
    // The placeholder shows until the detail's picture is set further down. It stays when no
    // detail is found.
    cell.iconImageView()->setImage(platform::Image::named(QStringLiteral("order_placeholder_image.jpg")));

    // Its film or activity, the last one loaded for it.
    booking::OrderDetail detail;
    // Every candidate is checked, so the last matching one wins. A film matches when its
    // scheduleId equals the booking's cid, and an activity when its sid does.
    for (const booking::OrderDetail& candidate : myOrderTimeArray_) {
        if (const auto* film = std::get_if<FilmItemPtr>(&candidate)) {
            if (*film && (*film)->scheduleId() == order->cid())
                detail = candidate;
        } else if (const auto* activity = std::get_if<ActivityItemPtr>(&candidate)) {
            if (*activity && (*activity)->sid() == order->cid())
                detail = candidate;
        }
    }

    const std::weak_ptr<OrderViewController> weak = sharedAs<OrderViewController>();
    // Remembers the booking and asks, with "否" as the cancel button and "是" as button 1;
    // clickedButtonAtIndex gets the answer.
    cell.setClickCancel([weak, order] {
        auto self = weak.lock();
        if (!self)
            return;
        const OrderViewControllerStyle& s = orderViewControllerStyle();
        self->needCancelItem_ = order;
        self->cancelAlert_ = std::make_shared<platform::AlertView>(
            QString(),
            booking::fill(s.cancelQuestion, {booking::text(order->beginTime()), booking::text(order->name())}), nullptr,
            s.no, QStringList{s.yes});
        self->cancelAlert_->setDelegate(self->weakAs<platform::AlertViewDelegate>());
        self->cancelAlert_->show();
    });
    // The map button keeps the detail found now, not one loaded later.
    cell.setClickMap([weak, order, detail] {
        if (auto self = weak.lock())
            self->placeOfOrder(order, detail);
    });

    QString picture;
    if (const auto* film = std::get_if<FilmItemPtr>(&detail))
        picture = (*film)->titlePic();
    else if (const auto* activity = std::get_if<ActivityItemPtr>(&detail))
        picture = (*activity)->titlePic();
    booking::showPicture(*cell.iconImageView(), picture);

    cell.cancelButton()->setHidden(true);
    const booking::OrderStatus status = booking::orderStatus(*order, detail, platform::Clock::shared().now());
    cell.statusImageView()->setImage(platform::Image::named(booking::statusPicture(status)));
    // Cancelling is offered only while the booking has not started. The status uses the booking,
    // its detail and the clock's present time.
    cell.cancelButton()->setHidden(status != booking::OrderStatus::NotStarted);
}

void OrderViewController::didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    tableView.deselectRowAtIndexPath(indexPath, false);
    // Touches stay off until the detail opens; openDetail turns them back on.
    view()->setUserInteractionEnabled(false);
    showDetailViewControllerForData(orderDataArray_, indexPath.row);
}

std::optional<QStringList> OrderViewController::typeStringsForTypes(const QJsonArray& types) const
{
    // No answer when there are no types, or more types than known names. For example, before
    // person types arrive clientDic_ is empty, so any type list gives nullopt. Types with no name
    // are left out.
    if (types.isEmpty() || clientDic_.size() < types.size())
        return std::nullopt;
    QStringList names;
    for (const QJsonValue& type : types) {
        const auto found = clientDic_.constFind(model::formatDescription(type));
        if (found != clientDic_.constEnd())
            names.append(*found);
    }
    return names;
}

void OrderViewController::plusbrowswNumberForIndex(int index)
{
    // A selected bookings button means films or activities are current; only then do the rows
    // carry a browse count to raise.
    if (!headerView_ || !headerView_->myOrderBtn()->isSelected())
        return;
    auto cell = std::dynamic_pointer_cast<EventTableViewCell>(
        orderTableView_->cellForRowAtIndexPath(platform::IndexPath::forRow(index, 0)));
    if (!cell)
        return;
    const QString text = cell->peopleLabel()->text();
    const QString mark = QStringLiteral("浏览");
    const int at = int(text.indexOf(mark));
    if (at < 0)
        return;
    const QString after = text.mid(at + mark.size());
    const int end = int(after.indexOf(QStringLiteral("次")));
    // For example, "浏览12次" gives at = 0, after = "12次" and end = 2, so count = 12 and the label
    // becomes "浏览13次". Any text after "次" is not carried over.
    const qint64 count = model::leadingInteger(end < 0 ? after : after.left(end), INT_MIN, INT_MAX);
    cell->peopleLabel()->setText(
        booking::fill(QStringLiteral("%@浏览%@次"), {text.left(at), QString::number(count + 1)}));
}

// ---- the detail ----

void OrderViewController::showDetailViewControllerForData(const QList<DataManager::BookingItem>& records, int index)
{
    auto root = view();
    // Touches stay off while the visitor's bookings load; openDetail turns them back on.
    root->setUserInteractionEnabled(false);
    const UserPtr user = DataManager::getUser();
    if (!user) {
        root->setUserInteractionEnabled(true);
        // With nobody signed in, the detail opens at once with no bookings of its own.
        openDetail(records, index, std::nullopt, false);
        return;
    }
    const std::weak_ptr<OrderViewController> weak = sharedAs<OrderViewController>();
    requestAppointment_ =
        DataManager::loadAppointmentWithUser(user, [weak, records, index](QList<OrderItemPtr> orders, bool ok) {
            if (auto self = weak.lock())
                self->openDetail(records, index, ok ? std::optional<QList<OrderItemPtr>>(orders) : std::nullopt, false);
        });
    // When a HUD already shows, the request shows none of its own, so only one appears.
    if (platform::ProgressHUD::HUDForView(root.get()))
        requestAppointment_->setShowHUD(false);
    else
        requestAppointment_->setHudSuperView(root);
    requestAppointment_->startAsynchronous();
}

void OrderViewController::openDetail(const QList<DataManager::BookingItem>& records, int index,
                                     std::optional<QList<OrderItemPtr>> orders, bool fromSideList)
{
    const OrderViewControllerStyle& s = orderViewControllerStyle();
    auto root = view();
    root->setUserInteractionEnabled(true);
    // A new detail controller each time. orderDetailVC1_ keeps it so a sign-in can update it and a
    // side-list tap can remove it.
    auto detail = std::make_shared<OrderDetailViewController>(QStringLiteral("OrderDetailViewController"));
    orderDetailVC1_ = detail;
    if (orders)
        detail->setMyOrders(*orders);
    // Only the detail opened after a booking asks for "预约成功". Clearing the slot and booking makes
    // that happen once.
    if (!fromSideList && currentOrderedScheduleItem_) {
        detail->setNeedShowSuccessHud(true);
        currentOrderedScheduleItem_.reset();
        currentOrderedBooking_.reset();
    }
    auto strip = datepicker();
    detail->setPlayDate(strip ? strip->selectedDate() : platform::Clock::shared().currentDateTime());
    detail->setContentView(contentView());
    detail->setOriginalIndex(index);
    detail->setDetailDataArray(records);

    const std::weak_ptr<OrderViewController> weak = sharedAs<OrderViewController>();
    // Opened from the coming bookings, the detail shows its place messages over the content view
    // and gets no slot index, browse counting or booking handler. Opened from the list, it gets
    // all three, and its messages go over the window.
    if (fromSideList) {
        detail->setShowInMap([weak](InfoItemPtr item) {
            if (auto self = weak.lock())
                self->showPlace(item, self->contentView());
        });
    } else {
        detail->setScheduleIndex(schduleIndex_);
        detail->setPlusBrowseNunberForIndex([weak](int row) {
            if (auto self = weak.lock())
                self->plusbrowswNumberForIndex(row);
        });
        detail->setDidOrderSuccess([weak](ScheduleItemPtr schedule, OrderItemPtr booked) {
            if (auto self = weak.lock())
                self->afterOrder(schedule, booked);
        });
        detail->setShowInMap([weak](InfoItemPtr item) {
            auto self = weak.lock();
            if (!self)
                return;
            auto* window = self->view()->window();
            self->showPlace(item, window ? window->sharedView() : nullptr);
        });
    }

    auto detailView = detail->view();
    detailView->setBackgroundColor(fromSideList ? s.sideDetailBackdrop : s.detailBackdrop);
    detailView->setFrame(s.detail);
    platform::ViewController* parent = parentViewController();
    // Embedded, the detail lies over the whole summary.
    if (hideSegmentBar_ && parent && !fromSideList && DataManager::getUser()) {
        parent->addChildViewController(detail);
        parent->view()->addSubview(detailView);
        detail->didMoveToParentViewController(parent);
    } else {
        addChildViewController(detail);
        leftContainerView_->addSubview(detailView);
        detail->didMoveToParentViewController(this);
    }
    detailView->setAlpha(0);
    // The detail fades in over 0.25 seconds.
    platform::View::animate(s.slide, [detailView] { detailView->setAlpha(1); });
    currentDetailVC_ = detail;
    if (!fromSideList)
        platform::ProgressHUD::hideAllHUDsForView(root.get(), true);
}

void OrderViewController::afterOrder(const ScheduleItemPtr& schedule, const OrderItemPtr& booked)
{
    DataManager::initOrderLocalNotification();
    reloadRight();
    // Kept so finishRefresh can find and open the row of this booking once the bookings list
    // arrives.
    currentOrderedScheduleItem_ = schedule;
    currentOrderedBooking_ = booked;
    if (headerView_)
        headerView_->showTab(OrderHeaderView::MyOrderTag);
    // The tab is switched without the header telling its delegate; the load is asked for directly.
    reloadTableViewForTag(MyOrdersTag);
}

void OrderViewController::showPlace(const InfoItemPtr& item, const std::shared_ptr<platform::View>& messageView)
{
    const std::weak_ptr<OrderViewController> weak = sharedAs<OrderViewController>();
    const std::weak_ptr<platform::View> weakMessageView = messageView;
    // The reply's success flag is not read. A missing place, or one at point (0, 0), counts as
    // having no position.
    requestPointInfo_ = DataManager::loadPointInfoWithInfoItem(item, [weak, weakMessageView](InfoItemPtr place, bool) {
        auto self = weak.lock();
        if (!self)
            return;
        if (place && place->pt() != QPointF(0, 0)) {
            if (self->showInMap_)
                self->showInMap_(place);
            return;
        }
        // The view for the message is held weakly, so a view gone by the time of the reply gets
        // nothing here.
        PublicMethod::HUDOnlyLabelForView(weakMessageView.lock(), orderViewControllerStyle().noPosition);
    });
    requestPointInfo_->setHudSuperView(contentView());
    requestPointInfo_->startAsynchronous();
}

void OrderViewController::placeOfOrder(const OrderItemPtr& order, const booking::OrderDetail& detail)
{
    (void)order;
    // A film gives a theatre place and anything else an activity place. The sid is the slot cid
    // stored in myOrderDetailArrived. With no detail, only the type is set.
    auto item = std::make_shared<InfoItem>();
    if (const auto* film = std::get_if<FilmItemPtr>(&detail)) {
        item->setType(InfoItem::TheatreType);
        item->setIconPath((*film)->titlePic());
        item->setTitle((*film)->name());
        item->setSid((*film)->cId());
    } else {
        item->setType(InfoItem::ActivityPlaceType);
        if (const auto* activity = std::get_if<ActivityItemPtr>(&detail)) {
            item->setIconPath((*activity)->titlePic());
            item->setTitle((*activity)->name());
            item->setSid((*activity)->cId());
        }
    }
    auto* window = view()->window();
    showPlace(item, window ? window->sharedView() : nullptr);
}

// ---- cancelling ----

void OrderViewController::clickedButtonAtIndex(platform::AlertView& alertView, int buttonIndex)
{
    (void)alertView;
    // Only button 1, "是", cancels; "否" does nothing.
    if (buttonIndex != 1)
        return;
    const std::weak_ptr<OrderViewController> weak = sharedAs<OrderViewController>();
    // continueCancel runs 0.5 seconds after the answer.
    platform::performAfterDelay(orderViewControllerStyle().cancelDelay, weak, [weak] {
        if (auto self = weak.lock())
            self->continueCancel();
    });
}

void OrderViewController::continueCancel()
{
    const UserPtr user = DataManager::getUser();
    const OrderItemPtr order = needCancelItem_;
    // Needs somebody signed in and the booking remembered from the tapped cell.
    if (!user || !order)
        return;
    const std::weak_ptr<OrderViewController> weak = sharedAs<OrderViewController>();
    DataManager::postCancelWithOrder(order, user, [weak, order](bool ok) {
        auto self = weak.lock();
        if (!self)
            return;
        // The content view's HUD goes away whatever the outcome; a failure does nothing more.
        PublicMethod::HUDHideForView(self->contentView(), true);
        if (!ok)
            return;
        auto* window = self->view()->window();
        PublicMethod::HUDOnlyLabelForView(window ? window->sharedView() : nullptr,
                                          orderViewControllerStyle().cancelled);
        // After a cancel, both columns are reloaded, the booking's reminder is removed, and the
        // host is told when it asked to be.
        self->reloadTableViewForTag(MyOrdersTag);
        self->reloadRight();
        DataManager::cancelOrderNotificationForItem(order);
        if (self->didDeleteOneOrder_)
            self->didDeleteOneOrder_();
    });
}

// ---- the coming bookings ----

void OrderViewController::reloadRight()
{
    const UserPtr user = DataManager::getUser();
    // Does nothing with nobody signed in, or in the embedded form, which has no right table.
    if (!user || !rightTable_)
        return;
    noUserLabel_->setHidden(true);
    const std::weak_ptr<OrderViewController> weak = sharedAs<OrderViewController>();
    requestAppointment_ = DataManager::loadAppointmentWithUser(user, [weak](QList<OrderItemPtr> orders, bool ok) {
        auto self = weak.lock();
        if (!self)
            return;
        // A failed or empty reply leaves the right table empty.
        if (!ok || orders.isEmpty()) {
            self->loadRightFinished({});
            return;
        }
        const double now = platform::Clock::shared().now();
        QList<OrderItemPtr> coming;
        for (const OrderItemPtr& order : orders) {
            // An unreadable start counts as now, which has not yet to come.
            if (booking::readTime(booking::startTextOf(*order)).value_or(now) > now)
                coming.append(order);
        }
        self->loadRightFinished(coming);
    });
    requestAppointment_->setShowHUD(false);
    requestAppointment_->setCache(false);
    requestAppointment_->startAsynchronous();
}

void OrderViewController::loadRightFinished(QList<OrderItemPtr> orders)
{
    if (!rightTable_)
        return;
    // By day and time, the soonest first.
    std::stable_sort(orders.begin(), orders.end(), [](const OrderItemPtr& a, const OrderItemPtr& b) {
        const double now = platform::Clock::shared().now();
        return booking::readTime(booking::startTextOf(*a)).value_or(now) <
               booking::readTime(booking::startTextOf(*b)).value_or(now);
    });
    rightTable_->setRightDataArray(orders);
    rightTable_->reloadData();
    rightTable_->setHidden(false);
}

void OrderViewController::didSelectRightTable(RightTableView& table, const platform::IndexPath& indexPath)
{
    // The previous detail is taken away first, so only one lies over the screen at a time.
    if (orderDetailVC1_) {
        orderDetailVC1_->view()->removeFromSuperview();
        orderDetailVC1_->willMoveToParentViewController(nullptr);
        orderDetailVC1_->removeFromParentViewController();
    }
    // The coming bookings become the detail's records, so it opens on booking pages.
    const QList<DataManager::BookingItem> records = recordsOf(table.rightDataArray());
    const int row = indexPath.row;
    const UserPtr user = DataManager::getUser();
    if (!user) {
        // These details are opened with fromSideList set, which gives them the lighter backdrop
        // and content-view messages.
        openDetail(records, row, std::nullopt, true);
        return;
    }
    const std::weak_ptr<OrderViewController> weak = sharedAs<OrderViewController>();
    requestAppointment_ =
        DataManager::loadAppointmentWithUser(user, [weak, records, row](QList<OrderItemPtr> orders, bool ok) {
            if (auto self = weak.lock())
                self->openDetail(records, row, ok ? std::optional<QList<OrderItemPtr>>(orders) : std::nullopt, true);
        });
    requestAppointment_->setHudSuperView(contentView());
    requestAppointment_->startAsynchronous();
}

// ---- sign-in ----

void OrderViewController::showLoginView() { booking::pushSignIn(*this); }

void OrderViewController::didLogin()
{
    const UserPtr user = DataManager::getUser();
    // Runs only for a signed-in visitor and a loaded view.
    if (!user || !isViewLoaded())
        return;
    reloadRight();
    const std::weak_ptr<OrderViewController> weak = sharedAs<OrderViewController>();
    requestAppointment_ = DataManager::loadAppointmentWithUser(user, [weak](QList<OrderItemPtr> orders, bool ok) {
        auto self = weak.lock();
        // Only a detail already open gets the fresh bookings; reloadCurrentUI then configures its
        // page in view again.
        if (!self || !ok || !self->orderDetailVC1_)
            return;
        self->orderDetailVC1_->setMyOrders(orders);
        self->orderDetailVC1_->reloadCurrentUI();
    });
    requestAppointment_->setHudSuperView(contentView());
    requestAppointment_->startAsynchronous();
}
