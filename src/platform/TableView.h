#pragma once

#include "platform/CellScrollView.h"
#include "platform/IndexPath.h"
#include "platform/TableViewCell.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class TableView;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellSeparatorStyle { None, SingleLine };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView& tableView)
    {
        (void)tableView;
        return 1;
    }
    virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
    // Shown in a plain header (footer) when the delegate gives no view.
    virtual QString titleForHeaderInSection(TableView& tableView, int section)
    {
        (void)tableView;
        (void)section;
        return {};
    }
    virtual QString titleForFooterInSection(TableView& tableView, int section)
    {
        (void)tableView;
        (void)section;
        return {};
    }
    virtual bool canEditRowAtIndexPath(TableView& tableView, const IndexPath& indexPath)
    {
        (void)tableView;
        (void)indexPath;
        return true;
    }
    virtual void commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style, const IndexPath& indexPath)
    {
        (void)tableView;
        (void)style;
        (void)indexPath;
    }
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // Heights: a negative answer means "not answered": the table's
    // rowHeight (section header/footer heights when there is a title or a
    // view, else 0) is used.
    virtual double heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath)
    {
        (void)tableView;
        (void)indexPath;
        return -1;
    }
    virtual double heightForHeaderInSection(TableView& tableView, int section)
    {
        (void)tableView;
        (void)section;
        return -1;
    }
    virtual double heightForFooterInSection(TableView& tableView, int section)
    {
        (void)tableView;
        (void)section;
        return -1;
    }
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView& tableView, int section)
    {
        (void)tableView;
        (void)section;
        return nullptr;
    }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView& tableView, int section)
    {
        (void)tableView;
        (void)section;
        return nullptr;
    }
    virtual void willDisplayCell(TableView& tableView, TableViewCell& cell, const IndexPath& indexPath)
    {
        (void)tableView;
        (void)cell;
        (void)indexPath;
    }
    virtual void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath)
    {
        (void)tableView;
        (void)indexPath;
    }
    virtual void didDeselectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath)
    {
        (void)tableView;
        (void)indexPath;
    }
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath)
    {
        (void)tableView;
        (void)indexPath;
        return TableViewCellEditingStyle::Delete;
    }
};

// A vertical list of rows in sections (plain style), made of reusable cells:
// only the rows in view have cells, and rows that leave the view give their
// cells back for reuse under their reuse identifier. Inserting or deleting
// rows asks for cells of the new rows only; the cells already shown move to
// their new places.
class TableView : public CellScrollView<TableViewCell> {
public:
    explicit TableView(const QRectF& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }

    void setDataSource(TableViewDataSource* dataSource) { dataSource_.set(dataSource); }
    void setDataSource(const std::weak_ptr<TableViewDataSource>& dataSource) { dataSource_.set(dataSource); }
    TableViewDataSource* dataSource() const { return dataSource_.get(); }
    // Also the scroll view's delegate.
    void setDelegate(TableViewDelegate* delegate);
    void setDelegate(const std::weak_ptr<TableViewDelegate>& delegate);
    TableViewDelegate* delegate() const { return tableDelegate_.get(); }

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double h) { sectionHeaderHeight_ = h; }
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double h) { sectionFooterHeight_ = h; }
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s);
    QColor separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const QColor& c) { separatorColor_ = c; }

    // Shown above the first section (below the last), as wide as the table.
    std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<View> view);
    // Fills the table behind everything and does not scroll.
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);

    // ---- swipe-to-delete ----
    // Off by default; a table turns it on when its data source deletes rows.
    // On, a left swipe on a row that the data source lets edit and whose
    // editing style is Delete shows that row's delete button; a tap on the
    // button hides it and calls the data source's commitEditingStyle with
    // Delete for the row; a touch anywhere else in the table, a scroll or a
    // reload hides it and does nothing more.
    bool isSwipeToDeleteEnabled() const { return deleteSwipe_ != nullptr; }
    void setSwipeToDeleteEnabled(bool on);
    // The row whose delete button shows, if any.
    std::optional<IndexPath> indexPathForDeleteConfirmation() const;
    void showDeleteConfirmationForRowAtIndexPath(const IndexPath& indexPath, bool animated);
    void hideDeleteConfirmation(bool animated);
    // Whether a left swipe on the row would offer its delete button.
    bool canSwipeToDeleteRowAtIndexPath(const IndexPath& indexPath);

    // ---- reuse ----
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const QString& reuseIdentifier)>;
    // The cells dequeued under `identifier` are made by `factory` when none
    // waits for reuse (a registered class or layout).
    void registerCell(const QString& identifier, CellFactory factory);
    template <class Cell> void registerClass(const QString& identifier)
    {
        registerCell(identifier,
                     [](const QString& id) { return std::make_shared<Cell>(TableViewCellStyle::Default, id); });
    }
    // A cell waiting for reuse, else a new one of the registered kind, else
    // none.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const QString& identifier);
    std::shared_ptr<TableViewCell> dequeueReusableCell(const QString& identifier, const IndexPath& indexPath);

    // ---- data ----
    void reloadData();
    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    // Between beginUpdates and endUpdates, deletions (old index paths) and
    // insertions (new index paths) are gathered and applied together.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    static constexpr double kRowAnimationDuration = 0.3;

    // ---- geometry ----
    QRectF rectForRowAtIndexPath(const IndexPath& indexPath) const;
    QRectF rectForHeaderInSection(int section) const;
    // The row under a point of the table's content.
    std::optional<IndexPath> indexPathForRowAtPoint(const QPointF& point) const;
    // The cell of a visible row, else none.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) { return visibleCell(indexPath); }
    std::vector<IndexPath> indexPathsForVisibleRows() { return visibleIndexPaths(); }
    std::shared_ptr<View> headerViewForSection(int section);
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // ---- selection (from code: no delegate calls) ----
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) { deselectIndexPath(indexPath, animated); }

    void layoutSubviews() override;
    View* hitTest(const QPointF& point) override;
    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;

protected:
    void contentOffsetDidChange() override;

private:
    class DeleteSwipe;

    struct Section {
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowHeights;
        double top = 0;              // y of the header
        std::vector<double> rowTops; // y of each row
        double bottom = 0;           // y below the footer
    };

    void ensureLoaded() override;
    void tile() override;
    bool isValid(const IndexPath& indexPath) const override;
    std::optional<IndexPath> indexPathAtPoint(const QPointF& point) override { return indexPathForRowAtPoint(point); }
    std::shared_ptr<void> holdDelegate() const override { return tableDelegate_.lock(); }
    void tellDelegateDeselected(const IndexPath& indexPath) override;
    void tellDelegateSelected(const IndexPath& indexPath) override;
    std::vector<Section> measure();
    void applyGeometry(std::vector<Section> sections);
    void placeTableHeaderAndFooter();
    void placeSectionHeaders();
    std::shared_ptr<TableViewCell> makeCell(const IndexPath& indexPath);
    void showCell(const std::shared_ptr<TableViewCell>& cell, const IndexPath& indexPath);
    void recycle(const std::shared_ptr<TableViewCell>& cell);
    void removeAllCells();
    void applyUpdates(std::vector<IndexPath> deletions, std::vector<IndexPath> insertions,
                      TableViewRowAnimation deleteAnimation, TableViewRowAnimation insertAnimation);
    void animateOut(const std::shared_ptr<TableViewCell>& cell, TableViewRowAnimation animation);
    void animateIn(const std::shared_ptr<TableViewCell>& cell, TableViewRowAnimation animation);
    void updateSeparators();
    void commitDeleteOf(const TableViewCell* cell);

    TableViewStyle style_;
    DelegateRef<TableViewDataSource> dataSource_;
    DelegateRef<TableViewDelegate> tableDelegate_;
    double rowHeight_ = 44;
    double sectionHeaderHeight_ = 22;
    double sectionFooterHeight_ = 22;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    QColor separatorColor_ = QColor(200, 199, 204);

    std::shared_ptr<View> tableHeaderView_;
    std::shared_ptr<View> tableFooterView_;
    std::shared_ptr<View> backgroundView_;

    std::map<QString, CellFactory> factories_;
    ReusePool<TableViewCell> reusePool_;

    bool loaded_ = false;
    bool tiling_ = false;
    std::vector<Section> sections_;
    std::map<int, std::shared_ptr<View>> headers_;
    std::map<int, std::shared_ptr<View>> footers_;

    std::shared_ptr<DeleteSwipe> deleteSwipe_;
    std::weak_ptr<TableViewCell> confirmingCell_;
    // A touch that only hid a delete button does nothing else.
    bool touchHidConfirmation_ = false;

    int updateDepth_ = 0;
    std::vector<IndexPath> pendingDeletes_;
    std::vector<IndexPath> pendingInserts_;
    TableViewRowAnimation pendingDeleteAnimation_ = TableViewRowAnimation::Automatic;
    TableViewRowAnimation pendingInsertAnimation_ = TableViewRowAnimation::Automatic;
};

} // namespace platform
