/*
 * Declares the list controller a drop-down button shows and the callback it uses to report a
 * choice. The owner sets the items and the delegate before the view loads, because viewDidLoad
 * sizes the list and selects its first row from the items it holds then.
 */
#pragma once

#include "platform/TableViewController.h"

#include <QSizeF>
#include <QStringList>

class PopoverContentTableViewControllerDelegate {
public:
    virtual ~PopoverContentTableViewControllerDelegate() = default;
    // Receives the text of the tapped row.
    virtual void didSelectContentForItem(const QString& item) = 0;
};

// The list of a drop-down button: one green row per choice with its text
// centred in white. The list needs at least one item.
class PopoverContentTableViewController : public platform::TableViewController {
public:
    explicit PopoverContentTableViewController(platform::TableViewStyle style = platform::TableViewStyle::Plain);

    // Row height and list width; preferredContentSize is derived from both.
    static constexpr double kRowHeight = 44.0;
    static constexpr double kWidth = 140.0;
    // One reuse identifier for every row, since all rows share one look.
    static QString cellIdentifier() { return QStringLiteral("CellIdentifier"); }

    QStringList dataArray() const { return dataArray_; }
    // Only stores the list; the size and the first selection are worked out when the view loads,
    // not here.
    void setDataArray(const QStringList& items) { dataArray_ = items; }
    PopoverContentTableViewControllerDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(PopoverContentTableViewControllerDelegate* delegate) { delegate_.set(delegate); }
    void setDelegate(const std::weak_ptr<PopoverContentTableViewControllerDelegate>& delegate)
    {
        delegate_.set(delegate);
    }
    // The size the popover should give the list (set when the list loads).
    QSizeF preferredContentSize() const { return preferredContentSize_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

private:
    void selectFirstRow();

    QStringList dataArray_;
    // Set by the first viewWillAppear, so the first row is selected again only that once.
    bool firstRowShown_ = false;
    platform::DelegateRef<PopoverContentTableViewControllerDelegate> delegate_;
    // Empty until viewDidLoad runs.
    QSizeF preferredContentSize_;
};
