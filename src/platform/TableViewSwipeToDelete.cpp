/*
 * Adds swipe-to-delete to TableView: a DeleteSwipe recognizer judges each touch, and the table
 * shows, hides and commits the delete button through the row's cell. The confirming cell is held
 * weakly in confirmingCell_, and its index path is looked up among the visible cells each time
 * rather than stored. While a button shows, hitTest sends every touch outside the button to the
 * table, whose touch handlers then only hide the button and drop the rest of that touch through
 * touchHidConfirmation_.
 */
#include "platform/TableView.h"

#include "platform/Button.h"
#include "platform/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Decides, once the finger has moved as far as a pan needs, whether the
// touch is a left swipe on a row that offers its delete button. The table's
// pan waits for it to fail, so a vertical drag scrolls as before.
class TableView::DeleteSwipe : public GestureRecognizer {
public:
    explicit DeleteSwipe(TableView& table)
        : GestureRecognizer([&table](GestureRecognizer& r) {
            // The action reads row_ from the recognizer passed in, which touchesMoved sets just
            // before recognizing.
            table.showDeleteConfirmationForRowAtIndexPath(static_cast<DeleteSwipe&>(r).row_, true);
        })
        , table_(table)
    {
        setCancelsTouchesInView(true);
    }

    void touchesBegan(const TouchList& touches) override
    {
        if (state() != GestureState::Possible) {
            return;
        }
        // The start point comes from the first touch only; later fingers do not move it.
        if (trackedTouches().empty()) {
            start_ = touches.front()->locationInWindow();
        }
        track(touches);
        // A touch while a delete button shows only hides it.
        if (numberOfTouches() > 1 || table_.indexPathForDeleteConfirmation()) {
            setState(GestureState::Failed);
        }
    }

    void touchesMoved(const TouchList& touches) override
    {
        if (state() != GestureState::Possible || touches.empty()) {
            return;
        }
        const QPointF d = touches.front()->locationInWindow() - start_;
        // Nothing is decided until the finger has moved the pan's hysteresis along either axis.
        if (std::max(std::abs(d.x()), std::abs(d.y())) < PanGestureRecognizer::kHysteresis) {
            return;
        }
        // The row is the one under the start point, converted from window to table coordinates,
        // not the one under the finger now.
        const auto row = table_.indexPathForRowAtPoint(table_.convertPointFromView(start_, nullptr));
        // Leftward movement must exceed vertical movement. Example: d = (-20, 8) recognizes, while
        // d = (-10, 12) or any rightward move fails and lets the pan go on.
        if (-d.x() > std::abs(d.y()) && row && table_.canSwipeToDeleteRowAtIndexPath(*row)) {
            row_ = *row;
            setState(GestureState::Recognized);
        } else {
            setState(GestureState::Failed);
        }
    }

    void touchesEnded(const TouchList& touches) override
    {
        // A touch that lifts before moving far enough fails, which releases the pan waiting on it.
        if (state() == GestureState::Possible) {
            setState(GestureState::Failed);
        }
        untrack(touches);
    }

private:
    TableView& table_;
    QPointF start_;
    IndexPath row_;
};

void TableView::setSwipeToDeleteEnabled(bool on)
{
    if (on == isSwipeToDeleteEnabled()) {
        return;
    }
    if (on) {
        deleteSwipe_ = std::make_shared<DeleteSwipe>(*this);
        addGestureRecognizer(deleteSwipe_);
        // The pan waits for this recognizer to fail, so every drag passes through its decision
        // first.
        panGestureRecognizer()->requireGestureRecognizerToFail(deleteSwipe_);
    } else {
        hideDeleteConfirmation(false);
        removeGestureRecognizer(deleteSwipe_.get());
        deleteSwipe_.reset(); // the pan stops waiting for it
    }
}

bool TableView::canSwipeToDeleteRowAtIndexPath(const IndexPath& indexPath)
{
    auto* ds = dataSource();
    if (!deleteSwipe_ || !ds || !isValid(indexPath)) {
        return false;
    }
    // The data source and delegate are held for the length of these calls, so one held weakly is
    // not destroyed partway through.
    auto holdDs = dataSource_.lock();
    auto holdDelegate = tableDelegate_.lock();
    if (!ds->canEditRowAtIndexPath(*this, indexPath)) {
        return false;
    }
    auto* d = delegate();
    // Without a delegate the editing style counts as Delete.
    return !d || d->editingStyleForRowAtIndexPath(*this, indexPath) == TableViewCellEditingStyle::Delete;
}

std::optional<IndexPath> TableView::indexPathForDeleteConfirmation() const
{
    auto cell = confirmingCell_.lock();
    return cell ? indexPathForCell(cell.get()) : std::nullopt;
}

void TableView::showDeleteConfirmationForRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    // Only visible rows have cells, so a row out of view gets no button.
    auto cell = cellForRowAtIndexPath(indexPath);
    if (!cell || !canSwipeToDeleteRowAtIndexPath(indexPath)) {
        return;
    }
    // Moving to another row hides the previous row's button first; showing the same row again only
    // replaces its callback.
    if (confirmingCell_.lock() != cell) {
        hideDeleteConfirmation(animated);
    }
    confirmingCell_ = cell;
    std::weak_ptr<View> weak = sharedView();
    // The cell pointer serves only as a key for indexPathForCell, so the row is found when the
    // button is tapped, not when it appears.
    const TableViewCell* key = cell.get();
    cell->showDeleteConfirmation(
        [weak, key] {
            if (auto self = std::static_pointer_cast<TableView>(weak.lock())) {
                self->commitDeleteOf(key);
            }
        },
        animated);
}

void TableView::hideDeleteConfirmation(bool animated)
{
    auto cell = confirmingCell_.lock();
    // Cleared before the cell is told, so indexPathForDeleteConfirmation already reports none
    // while the hide runs.
    confirmingCell_.reset();
    if (cell) {
        cell->hideDeleteConfirmation(animated);
    }
}

void TableView::commitDeleteOf(const TableViewCell* cell)
{
    // Looked up before the hide and at tap time, so rows inserted or deleted since the button
    // appeared are counted.
    const auto indexPath = indexPathForCell(cell);
    hideDeleteConfirmation(true);
    auto* ds = dataSource();
    if (!indexPath || !ds) {
        return;
    }
    // The table and data source are kept alive across commitEditingStyle, which may delete rows or
    // drop the last reference to either.
    auto self = sharedView();
    auto hold = dataSource_.lock();
    ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, *indexPath);
}

View* TableView::hitTest(const QPointF& point)
{
    View* hit = ScrollView::hitTest(point);
    auto cell = confirmingCell_.lock();
    if (!hit || !cell) {
        return hit;
    }
    // Only the delete button takes touches while it shows.
    const View* button = cell->deleteConfirmationButton().get();
    // Touches on the button or its title go through; anything else, the row's own content
    // included, goes to the table itself.
    if (hit->isDescendantOfView(button)) {
        return hit;
    }
    return this;
}

// A touch that begins while a delete button shows only hides it: it neither
// highlights nor selects a row.
void TableView::touchesBegan(const TouchList& touches)
{
    if (confirmingCell_.lock()) {
        hideDeleteConfirmation(true);
        // Remembered so the moves and end of this same touch are dropped instead of reaching row
        // highlighting and selection.
        touchHidConfirmation_ = true;
        return;
    }
    touchHidConfirmation_ = false;
    CellScrollView::touchesBegan(touches);
}

void TableView::touchesMoved(const TouchList& touches)
{
    if (!touchHidConfirmation_) {
        CellScrollView::touchesMoved(touches);
    }
}

void TableView::touchesEnded(const TouchList& touches)
{
    if (touchHidConfirmation_) {
        touchHidConfirmation_ = false;
        return;
    }
    CellScrollView::touchesEnded(touches);
}

void TableView::touchesCancelled(const TouchList& touches)
{
    // Cleared on cancel too, so the next touch starts fresh.
    touchHidConfirmation_ = false;
    CellScrollView::touchesCancelled(touches);
}

} // namespace platform
