#pragma once

#include "platform/TableView.h"
#include "platform/ViewController.h"

#include <memory>

namespace platform {

// A screen whose view is a table, and which is the table's data source and
// delegate. The table loads its rows when it first appears; each time it
// appears the selected row is deselected (clearsSelectionOnViewWillAppear).
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain, QString nibName = {});
    ~TableViewController() override;

    // The view, as a table (loads it).
    std::shared_ptr<TableView> tableView();
    TableViewStyle style() const { return style_; }
    bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
    void setClearsSelectionOnViewWillAppear(bool on) { clearsSelection_ = on; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

    int numberOfRowsInSection(TableView& tableView, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;

private:
    TableViewStyle style_;
    bool clearsSelection_ = true;
    bool loadedOnce_ = false;
};

} // namespace platform
