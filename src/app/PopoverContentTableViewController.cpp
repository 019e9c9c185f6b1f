/*
 * Table controller behind a drop-down list: one row per string in dataArray_, the first row marked
 * as selected, and a tap passing the row's string to the delegate. viewDidLoad fixes the preferred
 * size from the item count, and the popover button reads it through preferredContentSize() after
 * forcing the view to load. The first row is selected twice, on load and again on the first
 * viewWillAppear, which firstRowShown_ limits to once.
 */
#include "app/PopoverContentTableViewController.h"

#include "app/GuideLook.h"
#include "platform/Font.h"
#include "platform/Label.h"
#include "platform/TableView.h"
#include "platform/TableViewCell.h"

PopoverContentTableViewController::PopoverContentTableViewController(platform::TableViewStyle style)
    : platform::TableViewController(style)
{}

void PopoverContentTableViewController::viewDidLoad()
{
    // An empty list is simply no list (the rule below would make it -1 high).
    preferredContentSize_ = QSizeF(kWidth, dataArray_.isEmpty() ? 0 : dataArray_.size() * kRowHeight - 1);
    auto table = tableView();
    table->setBackgroundColor(guidelook::kGreen);
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    // The rows must exist before selectFirstRow() can select row 0.
    table->reloadData();
    selectFirstRow();
}

void PopoverContentTableViewController::viewWillAppear(bool animated)
{
    platform::TableViewController::viewWillAppear(animated);
    // The table's first load on appearing drops the selection made on
    // loading: the first choice is marked again for that first showing.
    if (!firstRowShown_) {
        firstRowShown_ = true;
        selectFirstRow();
    }
}

void PopoverContentTableViewController::selectFirstRow()
{
    // Row 0 exists only for a non-empty list; it is selected without animation or scrolling.
    if (!dataArray_.isEmpty())
        tableView()->selectRowAtIndexPath({0, 0}, false, platform::TableViewScrollPosition::None);
}

int PopoverContentTableViewController::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    return int(dataArray_.size());
}

std::shared_ptr<platform::TableViewCell>
PopoverContentTableViewController::cellForRowAtIndexPath(platform::TableView& tableView,
                                                         const platform::IndexPath& indexPath)
{
    // A reused cell already has its look; only a new cell is dressed below, and the text is set
    // for both.
    auto cell = tableView.dequeueReusableCell(cellIdentifier());
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, cellIdentifier());
        cell->setBackgroundColor(Qt::transparent);
        auto selected = std::make_shared<platform::View>(cell->bounds());
        // A lighter green than the list's ground marks the selected row.
        selected->setBackgroundColor(QColor(124, 149, 99));
        cell->setSelectedBackgroundView(selected);
        auto label = cell->textLabel();
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setTextColor(Qt::white);
        label->setFont(platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 16));
    }
    if (indexPath.row >= 0 && indexPath.row < dataArray_.size())
        cell->textLabel()->setText(dataArray_.at(indexPath.row));
    return cell;
}

double PopoverContentTableViewController::heightForRowAtIndexPath(platform::TableView& tableView,
                                                                  const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    // The same fixed height the preferred size is computed from.
    return kRowHeight;
}

void PopoverContentTableViewController::didSelectRowAtIndexPath(platform::TableView& tableView,
                                                                const platform::IndexPath& indexPath)
{
    (void)tableView;
    // Rows outside the list are ignored, and with no delegate set nothing is reported.
    if (indexPath.row < 0 || indexPath.row >= dataArray_.size())
        return;
    if (auto* delegate = delegate_.get())
        delegate->didSelectContentForItem(dataArray_.at(indexPath.row));
}
