/*
 * Shows one day's visits as a time line under a header with a date button, the day and the count,
 * and a date panel that slides up from the bottom of a clipping root. The constructor sorts the
 * initial visits. viewDidLoad builds the header, the table and the panel, and the table reads
 * datas_ back through numberOfRowsInSection and cellForRowAtIndexPath. Choosing a day runs
 * onDateChange and then loadTourWithDate, whose request calls showTours on success to replace
 * every row and push the new day and count into the labels. Only one request is kept in
 * requestTour_, and a new load or the view disappearing cancels it.
 */
#include "personal/TourViewController.h"

#include "personal/PersonalLook.h"

#include "service/DataManager.h"

#include "platform/Clock.h"
#include "platform/DateFormat.h"

#include <algorithm>

namespace {

using personallook::kTabs;

// The visits fill the summary's content area: the date button, the day and
// the count over the time line; the date panel rises from the bottom.
struct TourViewControllerStyle {
    // Frames are in points of the root view; dateView's y of 233 plus its 230 height ends at 463,
    // the root's bottom edge, which the hide transform relies on.
    QRectF view{0, 0, 754, 463};
    QColor accent = kTabs[personallook::Visits].color;
    QRectF dateBt{20, 12, 44, 44};
    QString datePicture = QStringLiteral("tour_date_bt.png");
    QRectF dateLabel{74, 12, 120, 44};
    QRectF numLabel{560, 12, 174, 44};
    double headerFont = 30;
    QRectF rule{20, 66, 714, 1};
    QColor ruleColour{230, 230, 230};
    // Starts at 68, just under the 1-point rule at 66, and runs to the root's bottom: 68 + 395 =
    // 463.
    QRectF table{0, 68, 754, 395};
    double rowHeight = 80;
    QString cellLayout = QStringLiteral("TourCell");
    QRectF dateView{0, 233, 754, 230};
    QColor panelColour = Qt::white;
    QRectF datePicker{127, 7, 500, 216};
    double slide = 0.25; // seconds
    // Days are shown and compared in this format, which has no year; visit times are parsed with
    // timeFormat.
    QString dayFormat = QStringLiteral("MM/dd");
    QString timeFormat = QStringLiteral("HH:mm:ss");
    // The row's parts: the time, the line through the picture, the card.
    QRectF time{112, 27, 90, 26};
    double timeFont = 15;
    double timeRadius = 5;
    // The line above (0 to 11), the picture (11 to 69) and the line below (69 to 80) fill the
    // whole 80-point row, so the lines meet across rows; both lines are 2 wide at x 239, centred
    // on the picture's centre at 211 + 58 / 2 = 240.
    QRectF lineAbove{239, 0, 2, 11};
    QRectF picture{211, 11, 58, 58};
    QRectF lineBelow{239, 69, 2, 11};
    QRectF card{296, 10, 420, 60};
    double cardRadius = 10;
    QPointF shadowOffset{0, 2};
    double shadowRadius = 1.0;
    double shadowOpacity = 0.15;
    QRectF name{18, 0, 384, 60};
    double nameFont = 18;
};

// Built once on the first call as a function-local static and shared by every controller.
const TourViewControllerStyle& tourViewControllerStyle()
{
    static const TourViewControllerStyle s;
    return s;
}

// These tags are set on the row's views in makeTourRow and looked up again in
// cellForRowAtIndexPath, so the two must agree.
enum TourTag { TourPictureTag = 1, TimeTag = 2, CardTag = 3, NameTag = 4, LineAboveTag = 5, LineBelowTag = 6 };

// The row of the "TourCell" layout.
std::shared_ptr<platform::TableViewCell> makeTourRow(const QString& reuseIdentifier)
{
    // Builds only the fixed parts of a row; the text, the picture and the lines' visibility are
    // filled per row in cellForRowAtIndexPath after dequeueing.
    const TourViewControllerStyle& s = tourViewControllerStyle();
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, reuseIdentifier);
    auto content = cell->contentView();
    // The two line segments differ only in frame and tag.
    for (const auto& [frame, tag] :
         {std::pair{s.lineAbove, int(LineAboveTag)}, std::pair{s.lineBelow, int(LineBelowTag)}}) {
        auto line = std::make_shared<platform::View>(frame);
        line->setBackgroundColor(s.accent);
        line->setTag(tag);
        content->addSubview(line);
    }
    auto picture = personallook::makeRowPicture(s.picture, TourPictureTag);
    picture->setBorderColor(s.accent);
    picture->setBorderWidth(2);
    content->addSubview(picture);

    auto time = personallook::makeLabel(s.time, s.timeFont, Qt::white, platform::TextAlignment::Center);
    time->setBackgroundColor(s.accent);
    time->setTag(TimeTag);
    content->addSubview(time);

    auto card = std::make_shared<platform::View>(s.card);
    card->setBackgroundColor(Qt::white);
    card->setTag(CardTag);
    auto name = personallook::makeLabel(s.name, s.nameFont);
    name->setTag(NameTag);
    card->addSubview(name);
    content->addSubview(card);
    return cell;
}

// Formats a date as month and day; showTours parses this text back from dateLabel_ to compare
// days.
QString dayText(const QDateTime& date)
{
    return platform::DateFormat::format(date, tourViewControllerStyle().dayFormat);
}

// The shared clock's current time as a date, used for the header's first day and the picker's
// maximum.
QDateTime now() { return platform::Clock::toDateTime(platform::Clock::shared().now()); }

// A push transition in the given direction, applied by showTours to the date and count labels.
platform::Transition push(platform::TransitionDirection direction)
{
    platform::Transition t;
    t.type = platform::TransitionType::Push;
    t.direction = direction;
    return t;
}

} // namespace

// The initial visits are sorted once, so the first load shows them earliest first; days loaded
// later through showTours keep the server's order.
TourViewController::TourViewController(QString nibName, QList<TourItemPtr> datas, UserPtr user)
    : platform::ViewController(std::move(nibName))
    , user_(std::move(user))
    , datas_(descendArray(datas))
{}

// Parses each visit's time once into a key, sorts the pairs and then drops the keys. Null visits
// and unreadable times get an invalid key. The comparator puts valid keys before invalid ones,
// orders valid keys ascending and treats two invalid keys as equal, so the stable sort keeps those
// in input order: 10:00, bad, 09:00 comes out as 09:00, 10:00, bad.
QList<TourItemPtr> TourViewController::descendArray(const QList<TourItemPtr>& tours)
{
    const QString format = tourViewControllerStyle().timeFormat;
    QList<std::pair<QDateTime, TourItemPtr>> keyed;
    for (const TourItemPtr& tour : tours)
        keyed.append({tour ? platform::DateFormat::parse(tour->time(), format) : QDateTime(), tour});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.isValid() != b.first.isValid())
            return a.first.isValid();
        return a.first.isValid() && a.first < b.first;
    });
    QList<TourItemPtr> sorted;
    for (const auto& entry : keyed)
        sorted.append(entry.second);
    return sorted;
}

void TourViewController::loadView()
{
    auto root = std::make_shared<platform::View>(tourViewControllerStyle().view);
    // The date panel waits below the bottom edge.
    root->setClipsToBounds(true);
    setView(root);
}

void TourViewController::viewDidLoad()
{
    const TourViewControllerStyle& s = tourViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(Qt::transparent);
    buildHeader();

    tableView_ = std::make_shared<platform::TableView>(s.table);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(Qt::transparent);
    // Rows are made by makeTourRow under the same cellLayout identifier that cellForRowAtIndexPath
    // dequeues with.
    tableView_->registerCell(s.cellLayout, makeTourRow);
    const auto self = sharedAs<TourViewController>();
    // The data source and delegate are handed over as weak pointers, so the table does not own
    // this controller.
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    root->addSubview(tableView_);

    // Built after the table, so the panel is added later and lies over the rows.
    buildDateView();
}

void TourViewController::buildHeader()
{
    const TourViewControllerStyle& s = tourViewControllerStyle();
    auto root = view();
    dateBt_ = std::make_shared<platform::Button>(s.dateBt);
    dateBt_->setImage(platform::Image::named(s.datePicture));
    // The button's action holds the controller weakly and does nothing once the controller is
    // gone.
    const std::weak_ptr<TourViewController> weak = sharedAs<TourViewController>();
    dateBt_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onDateBt();
    });
    root->addSubview(dateBt_);

    dateLabel_ = personallook::makeLabel(s.dateLabel, s.headerFont, s.accent);
    dateLabel_->setClipsToBounds(true); // pushed texts come in from above or below
    // Starts with today's month and day, matching the initial visits; showTours later parses this
    // text to choose the push direction.
    dateLabel_->setText(dayText(now()));
    root->addSubview(dateLabel_);

    numLabel_ = personallook::makeLabel(s.numLabel, s.headerFont, s.accent, platform::TextAlignment::Right);
    numLabel_->setClipsToBounds(true);
    // The initial count; showTours reads it back with toInt to decide whether the count changed.
    numLabel_->setText(QString::number(datas_.size()));
    root->addSubview(numLabel_);

    auto rule = std::make_shared<platform::View>(s.rule);
    rule->setBackgroundColor(s.ruleColour);
    root->addSubview(rule);
}

void TourViewController::buildDateView()
{
    const TourViewControllerStyle& s = tourViewControllerStyle();
    dateView_ = std::make_shared<platform::View>(s.dateView);
    dateView_->setBackgroundColor(s.panelColour);
    // The upward shadow offset puts the shade along the panel's top edge, over the rows.
    dateView_->setShadowOffset(QPointF(0, -2));
    dateView_->setShadowOpacity(0.15);
    datePicker_ = std::make_shared<platform::DatePicker>(s.datePicker);
    // Days after the moment the panel is built cannot be picked.
    datePicker_->setMaximumDate(now());
    const std::weak_ptr<TourViewController> weak = sharedAs<TourViewController>();
    datePicker_->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onDateChange();
    });
    dateView_->addSubview(datePicker_);
    view()->addSubview(dateView_);
}

void TourViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    // requestTour_ is cleared before cancel is called, so nothing still sees that request as
    // running.
    if (auto running = std::exchange(requestTour_, nullptr))
        running->cancel();
}

void TourViewController::didMoveToParentViewController(platform::ViewController* parent)
{
    // When added to a parent, the panel is moved below the bottom edge at once, so it starts
    // hidden.
    if (parent)
        hideDatePickerWithAnimation(false);
}

// The shown state is the identity transform. Hiding sets the downward translation as the model
// value right away, so this check gives the target state even while a slide is still playing.
bool TourViewController::isDatePanelShown() const { return dateView_ && dateView_->transform().isIdentity(); }

void TourViewController::slideDatePanel(const QTransform& from, const QTransform& to)
{
    // Neither the list nor the button takes a touch while the panel moves.
    const std::weak_ptr<TourViewController> weak = sharedAs<TourViewController>();
    // Holds the controller weakly, so a running animation does not keep it alive.
    const auto inputOn = [weak](bool on) {
        if (auto self = weak.lock()) {
            self->tableView_->setUserInteractionEnabled(on);
            self->dateBt_->setUserInteractionEnabled(on);
        }
    };
    platform::BasicAnimation slide(QStringLiteral("transform"));
    slide.setFromValue(from);
    slide.setToValue(to);
    slide.setDuration(tourViewControllerStyle().slide);
    slide.setOnStart([inputOn] { inputOn(false); });
    // The finished flag is ignored, so input comes back even when the slide is cut short.
    slide.setOnStop([inputOn](bool) { inputOn(true); });
    // Played on the transform key while the model transform already holds the end value, so the
    // panel stays where the slide ends.
    dateView_->addAnimation(QStringLiteral("transform"), slide);
}

void TourViewController::hideDatePickerWithAnimation(bool animated)
{
    view();
    // Moving by the panel's own height of 230 takes its top from 233 to 463, the root's bottom
    // edge, where the clipping root hides it.
    const QTransform away = QTransform::fromTranslate(0, dateView_->bounds().height());
    dateView_->setTransform(away);
    // Without animation the panel jumps; with it, the slide runs from the shown position to the
    // hidden one.
    if (animated)
        slideDatePanel(QTransform(), away);
}

void TourViewController::showDatePicker()
{
    view();
    // The model value is set to shown first, then the slide plays up from one panel height below.
    dateView_->setTransform(QTransform());
    slideDatePanel(QTransform::fromTranslate(0, dateView_->bounds().height()), QTransform());
}

void TourViewController::onDateBt()
{
    if (isDatePanelShown())
        hideDatePickerWithAnimation(true);
    else
        showDatePicker();
}

void TourViewController::scrollViewWillBeginDragging(platform::ScrollView& scrollView)
{
    (void)scrollView;
    // Starting to drag the list closes an open panel.
    if (isDatePanelShown())
        hideDatePickerWithAnimation(true);
}

void TourViewController::onDateChange()
{
    const QDateTime chosen = datePicker_->date();
    // Repeated value-changed events for the same date start no second load; the first event always
    // loads.
    if (currentSelectedDate_ && *currentSelectedDate_ == chosen)
        return;
    // Recorded before the request runs, whether or not the load then succeeds.
    currentSelectedDate_ = chosen;
    loadTourWithDate(chosen, user_);
}

void TourViewController::loadTourWithDate(const QDateTime& date, const UserPtr& user)
{
    // At most one request runs: the previous one is cancelled before the new one starts.
    if (auto running = std::exchange(requestTour_, nullptr))
        running->cancel();
    const std::weak_ptr<TourViewController> weak = sharedAs<TourViewController>();
    // The callback holds the controller weakly and drops a failed load, which leaves the rows, day
    // and count as they were; date is captured to label the rows that arrive.
    requestTour_ = DataManager::loadTourWithDate(date, user, [weak, date](QList<TourItemPtr> tours, bool ok) {
        auto self = weak.lock();
        if (!self || !ok)
            return;
        self->showTours(date, tours);
    });
    requestTour_->setHudSuperView(view());
    requestTour_->startAsynchronous();
}

void TourViewController::showTours(const QDateTime& date, const QList<TourItemPtr>& tours)
{
    // A day's visits come in the server's order.
    const int old = int(datas_.size());
    // datas_ must change before endUpdates, so that the row count the table asks for afterwards
    // equals the number of inserted rows.
    datas_ = tours;
    // Every old row is deleted and every new row inserted in one batch: going from 3 rows to 5
    // deletes rows 0 to 2 and inserts rows 0 to 4.
    std::vector<platform::IndexPath> gone, coming;
    for (int row = 0; row < old; ++row)
        gone.push_back(platform::IndexPath::forRow(row, 0));
    for (int row = 0; row < int(tours.size()); ++row)
        coming.push_back(platform::IndexPath::forRow(row, 0));
    tableView_->beginUpdates();
    tableView_->deleteRowsAtIndexPaths(gone, platform::TableViewRowAnimation::Fade);
    tableView_->insertRowsAtIndexPaths(coming, platform::TableViewRowAnimation::Left);
    tableView_->endUpdates();

    // Only month and day decide where the new day comes from.
    const TourViewControllerStyle& s = tourViewControllerStyle();
    const QString day = dayText(date);
    // Both texts are parsed with the yearless format, so 03/07 after 03/05 pushes in from the top,
    // and going from 01/02 back to 12/31 also counts as later.
    const QDateTime shownDay = platform::DateFormat::parse(dateLabel_->text(), s.dayFormat);
    const QDateTime newDay = platform::DateFormat::parse(day, s.dayFormat);
    dateLabel_->setText(day);
    dateLabel_->addTransition(
        push(newDay > shownDay ? platform::TransitionDirection::FromTop : platform::TransitionDirection::FromBottom));

    // A label that is not a number reads as 0. The count changes only when it differs: 4 to 6
    // pushes from the bottom, 6 to 4 from the top, and only then is updateBrowseNum_ told.
    const int shown = numLabel_->text().toInt();
    const int count = int(tours.size());
    if (shown != count) {
        numLabel_->setText(QString::number(count));
        numLabel_->addTransition(
            push(count > shown ? platform::TransitionDirection::FromBottom : platform::TransitionDirection::FromTop));
        if (updateBrowseNum_)
            updateBrowseNum_(count);
    }
}

int TourViewController::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    // Every section gets the full list; the section index is not checked.
    return int(datas_.size());
}

double TourViewController::heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    // A fixed height that matches the 80-point stack of the row's parts.
    return tourViewControllerStyle().rowHeight;
}

std::shared_ptr<platform::TableViewCell> TourViewController::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                                   const platform::IndexPath& indexPath)
{
    const TourViewControllerStyle& s = tourViewControllerStyle();
    // value() gives a null visit for a row past the end of datas_, and then the dequeued cell is
    // returned unfilled.
    auto cell = tableView.dequeueReusableCell(s.cellLayout, indexPath);
    const TourItemPtr tour = datas_.value(indexPath.row);
    if (!cell || !tour)
        return cell;
    personallook::makeClear(*cell);

    personallook::loadRowPicture(*cell, TourPictureTag, tour->iconPath());

    // The casts rely on makeTourRow having made Labels for TimeTag and NameTag.
    auto time = std::static_pointer_cast<platform::Label>(cell->viewWithTag(TimeTag));
    time->setText(tour->time());
    time->setCornerRadius(s.timeRadius);
    time->setClipsToBounds(true);

    auto card = cell->viewWithTag(CardTag);
    card->setShadowOffset(s.shadowOffset);
    card->setShadowColor(Qt::black);
    card->setShadowRadius(s.shadowRadius);
    card->setShadowOpacity(s.shadowOpacity);
    card->setCornerRadius(s.cardRadius);

    std::static_pointer_cast<platform::Label>(cell->viewWithTag(NameTag))->setText(tour->name());
    // The first row hides its line above and the last row hides its line below, so the time line
    // starts and ends at the outer pictures; a single row hides both.
    cell->viewWithTag(LineAboveTag)->setAlpha(indexPath.row == 0 ? 0 : 1);
    cell->viewWithTag(LineBelowTag)->setAlpha(indexPath.row == int(datas_.size()) - 1 ? 0 : 1);
    return cell;
}
