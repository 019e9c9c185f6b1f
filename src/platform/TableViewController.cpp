/*
 * Makes a screen whose view is a table that points back to this controller as its data source and
 * delegate. loadView creates the table; viewWillAppear reloads it on the first appearance only and
 * on later ones may clear the selection. The data-source methods here give zero rows and no cell,
 * so subclasses override them to show anything.
 */
#include "platform/TableViewController.h"

namespace platform {

TableViewController::TableViewController(TableViewStyle style, QString nibName)
    : ViewController(std::move(nibName))
    , style_(style)
{}

TableViewController::~TableViewController() = default;

// Null if the view has been replaced by something that is not a table.
std::shared_ptr<TableView> TableViewController::tableView() { return std::dynamic_pointer_cast<TableView>(view()); }

void TableViewController::loadView()
{
    auto table = std::make_shared<TableView>(QRectF(0, 0, 1024, 768), style_);
    // Held weakly: a table kept by someone else after its screen went asks
    // nobody.
    auto self = shared_from_this();
    table->setDataSource(std::weak_ptr<TableViewDataSource>(std::dynamic_pointer_cast<TableViewDataSource>(self)));
    table->setDelegate(std::weak_ptr<TableViewDelegate>(std::dynamic_pointer_cast<TableViewDelegate>(self)));
    setView(table);
}

void TableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    auto table = tableView();
    if (!table) {
        return;
    }
    // Later appearances never reload, so data changed in the meantime needs an explicit
    // reloadData.
    if (!loadedOnce_) {
        loadedOnce_ = true;
        table->reloadData();
    } else if (clearsSelection_) {
        if (auto selected = table->indexPathForSelectedRow()) {
            table->deselectRowAtIndexPath(*selected, animated);
        }
    }
}

int TableViewController::numberOfRowsInSection(TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    return 0;
}

std::shared_ptr<TableViewCell> TableViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                          const IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    return nullptr;
}

} // namespace platform
