/*
 * Drives one list of the route builder as its own data source, table delegate and text-field
 * delegate, with dataArray_ as the only store of rows. cellForRowAtIndexPath styles each row by
 * where it sits: the start row first, then the targets, and in the keyword list an editable input
 * row last, which is recognised by its title. Inserts and deletes both go through
 * commitEditingStyle, which edits dataArray_, animates the row and schedules reloadTableView.
 * reloadTableView then restores or drops the input row before reloading. Text-field events from
 * the cells are forwarded to delegate1_.
 */
#include "routes/CreateRouteTableView.h"

#include "routes/CreateRouteTableViewCell.h"

#include "app/GuideLook.h"

#include "platform/Clock.h"
#include "platform/Image.h"

namespace {

// The builder's lists.
struct CreateRouteTableViewStyle {
    // Set once on the table in the constructor, so every row gets this height.
    double rowHeight = 50;
    QString startText = QStringLiteral("开始位置");
    QColor startBackground = Qt::black;
    QColor targetBackground = Qt::lightGray;
    QColor inputBackground = guidelook::kOrange;
    QString down = QStringLiteral("route_point_down.png");
    QString alone = QStringLiteral("route_point_alone.png");
    QString full = QStringLiteral("route_point_full.png");
    QString up = QStringLiteral("route_point_up.png");
    int fullListRows = 12; // the start row, 10 targets and the input row
    double reloadDelay = 0.25;
};

// Built on the first call and shared by every later call.
const CreateRouteTableViewStyle& createRouteTableViewStyle()
{
    static const CreateRouteTableViewStyle s;
    return s;
}

InfoItemPtr rowTitled(const QString& title)
{
    auto item = std::make_shared<InfoItem>();
    item->setTitle(title);
    return item;
}

} // namespace

// The input row is recognised by comparing its title with kInputTitle, while the start row is
// recognised by its position, row 0.
const QString CreateRouteTableView::kStartTitle = QStringLiteral("0");
const QString CreateRouteTableView::kInputTitle = QStringLiteral("last");

// Each call makes a fresh item, so two rows never share one InfoItem.
InfoItemPtr CreateRouteTableView::startRow() { return rowTitled(kStartTitle); }
InfoItemPtr CreateRouteTableView::inputRow() { return rowTitled(kInputTitle); }

CreateRouteTableView::CreateRouteTableView(const QRectF& frame)
    : platform::TableView(frame)
{
    // The casts pick the data-source base and the delegate base of this object, which has several
    // bases.
    setDataSource(static_cast<platform::TableViewDataSource*>(this));
    setDelegate(static_cast<platform::TableViewDelegate*>(this));
    setShowsVerticalScrollIndicator(true);
    setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    setBackgroundColor(Qt::transparent);
    setRowHeight(createRouteTableViewStyle().rowHeight);
}

int CreateRouteTableView::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    return int(dataArray_.size());
}

std::shared_ptr<platform::TableViewCell> CreateRouteTableView::makeCell()
{
    auto cell = std::make_shared<CreateRouteTableViewCell>();
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    // The cell's handlers hold the table only weakly and lock it for each event, so cells do not
    // keep the table alive, and an event that arrives after the table is gone is dropped.
    const std::weak_ptr<CreateRouteTableView> weak = std::static_pointer_cast<CreateRouteTableView>(sharedView());
    auto field = cell->nameTextField();
    // Begin-editing and end-editing events arrive here through the text-field delegate, while each
    // change to the text reaches textFieldDidInput through the target below.
    field->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(weak.lock()));
    field->addTarget(weak, platform::ControlEvent::EditingChanged, [weak](platform::Control& sender) {
        if (auto self = weak.lock())
            self->textFieldDidInput(static_cast<platform::TextField&>(sender));
    });
    cell->deleteButton()->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
        if (auto self = weak.lock())
            self->didClickDeleteButton(sender);
    });
    return cell;
}

std::shared_ptr<platform::TableViewCell>
CreateRouteTableView::cellForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    const CreateRouteTableViewStyle& s = createRouteTableViewStyle();
    auto cell = std::dynamic_pointer_cast<CreateRouteTableViewCell>(
        dequeueReusableCell(CreateRouteTableViewCell::kReuseIdentifier));
    // A null dequeued cell, or one of another type, is replaced by a new cell wired up by
    // makeCell.
    if (!cell)
        cell = std::static_pointer_cast<CreateRouteTableViewCell>(makeCell());

    const int row = indexPath.row;
    const int last = int(dataArray_.size()) - 1;
    const InfoItem& item = *dataArray_.at(row);
    const bool keywordList = tag() == KeywordList;
    // Only the keyword list's last row titled kInputTitle counts as the input row, and the row-0
    // branch below wins if that row is also the first.
    const bool input = keywordList && row == last && item.title() == kInputTitle;

    QColor background = s.targetBackground;
    // Example with start, two targets and input: row 0 gets the down mark, rows 1 and 2 the full
    // mark and row 3 the up mark. A lone start row gets the alone mark.
    QString icon = row == last ? s.up : s.full;
    QString text = item.title();
    if (row == 0) {
        background = s.startBackground;
        icon = last == 0 ? s.alone : s.down;
        text = s.startText;
    } else if (input) {
        background = s.inputBackground;
        // The input row gets an empty field so that the cell's placeholder shows.
        text.clear();
    }
    cell->setBackgroundColor(background);
    cell->iconImageView()->setImage(platform::Image::named(icon));
    auto field = cell->nameTextField();
    field->setText(text);
    // Only the input row's field accepts typing, and lastTextField_ keeps the most recent such
    // field handed out.
    field->setEnabled(input);
    if (input)
        lastTextField_ = field;
    cell->deleteButton()->setHidden(row == 0 || input);
    // Tags are rewritten on every reuse, so the delete button's tag is the row the cell shows now,
    // which didClickDeleteButton turns back into an index.
    cell->deleteButton()->setTag(row);
    cell->addButton()->setTag(row);
    field->setTag(row - 1);
    return cell;
}

bool CreateRouteTableView::canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    // Swipe editing is off, so rows change only through the delete button and insert calls to
    // commitEditingStyle.
    return false;
}

void CreateRouteTableView::commitEditingStyle(platform::TableView& tableView,
                                              platform::TableViewCellEditingStyle editingStyle,
                                              const platform::IndexPath& indexPath)
{
    (void)tableView;
    if (editingStyle == platform::TableViewCellEditingStyle::Insert) {
        // Insert does nothing unless needAddInfo_ is set.
        if (!needAddInfo_)
            return;
        // With [start, A, input] the size is 3, so the new target goes to index 2, just before the
        // input row. max keeps an empty keyword list at 0, and the facility list appends at the
        // end.
        const int at = tag() == KeywordList ? std::max(int(dataArray_.size()) - 1, 0) : int(dataArray_.size());
        dataArray_.insert(at, needAddInfo_);
        insertRowsAtIndexPaths({platform::IndexPath::forRow(at, indexPath.section)},
                               platform::TableViewRowAnimation::Right);
    } else if (editingStyle == platform::TableViewCellEditingStyle::Delete) {
        // An out-of-range index is ignored rather than passed to removeAt.
        if (indexPath.row < 0 || indexPath.row >= dataArray_.size())
            return;
        dataArray_.removeAt(indexPath.row);
        deleteRowsAtIndexPaths({indexPath}, platform::TableViewRowAnimation::Right);
    } else {
        return;
    }
    const std::weak_ptr<CreateRouteTableView> weak = std::static_pointer_cast<CreateRouteTableView>(sharedView());
    // The reload waits reloadDelay seconds so the slide can run first, and the weak capture lets a
    // destroyed table skip it.
    platform::performAfterDelay(createRouteTableViewStyle().reloadDelay, weak, [weak] {
        if (auto self = weak.lock())
            self->reloadTableView();
    });
}

void CreateRouteTableView::reloadTableView()
{
    // Example: start, nine targets and input make 11 rows. Inserting a tenth target gives 12, the
    // cap, so the last row, the input row, is dropped. A delete then leaves 10 rows whose last row
    // is not the input row, so a new input row is appended.
    if (dataArray_.size() == createRouteTableViewStyle().fullListRows) {
        dataArray_.removeLast();
    } else if (tag() == KeywordList && (dataArray_.isEmpty() || dataArray_.last()->title() != kInputTitle)) {
        dataArray_.append(inputRow());
    }
    reloadData();
}

void CreateRouteTableView::didClickDeleteButton(platform::Control& sender)
{
    commitEditingStyle(*this, platform::TableViewCellEditingStyle::Delete,
                       platform::IndexPath::forRow(sender.tag(), 0));
}

void CreateRouteTableView::didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    // Selection has no effect beyond being cleared with an animation.
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void CreateRouteTableView::textFieldDidBeginEditing(platform::TextField& textField)
{
    // The locked reference in hold lives until the forwarded call returns.
    auto hold = delegate1_.lock();
    if (auto* d = delegate1_.get())
        d->nameTextFieldDidBeginEditing(textField);
}

void CreateRouteTableView::textFieldDidEndEditing(platform::TextField& textField)
{
    auto hold = delegate1_.lock();
    if (auto* d = delegate1_.get())
        d->nameTextFieldDidEndEditing(textField);
}

void CreateRouteTableView::textFieldDidInput(platform::TextField& textField)
{
    auto hold = delegate1_.lock();
    if (auto* d = delegate1_.get())
        d->nameTextFieldDidInput(textField);
}
