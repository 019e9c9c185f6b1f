/*
 * Keeps the map of index paths to the cells in view, the selected and the highlighted index path,
 * and the touch cycle for a cell: a touch highlights the cell under it, moving off ends the
 * highlight, and lifting on the same cell selects it. Selection from code only updates state and
 * any visible cell. A touch selection also tells the subclass's delegate. The readers that are not
 * const call ensureLoaded() and then tile() before reading the map, so they see the cells of the
 * current bounds. The template is built only for the two cell types at the end.
 */
#include "platform/CellScrollView.h"

#include "platform/CollectionView.h"
#include "platform/TableViewCell.h"

#include <algorithm>

namespace platform {

namespace {

// A table's cell may animate its selection; a collection's cell does not.
void showCellSelected(TableViewCell& cell, bool selected, bool animated) { cell.setSelected(selected, animated); }

void showCellSelected(CollectionViewCell& cell, bool selected, bool animated)
{
    (void)animated;
    cell.setSelected(selected);
}

} // namespace

template <class Cell>
CellScrollView<Cell>::CellScrollView(const QRectF& frame)
    : ScrollView(frame)
{}

template <class Cell> CellScrollView<Cell>::~CellScrollView() = default;

// ---- cells in view ----

template <class Cell> std::optional<IndexPath> CellScrollView<Cell>::indexPathForCell(const Cell* cell) const
{
    // A linear scan comparing pointers; a cell not in view, or null, gives no index path.
    for (auto& [ip, c] : visible_) {
        if (c.get() == cell) {
            return ip;
        }
    }
    return std::nullopt;
}

template <class Cell> std::shared_ptr<Cell> CellScrollView<Cell>::visibleCell(const IndexPath& indexPath)
{
    ensureLoaded();
    tile();
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

template <class Cell> std::vector<std::shared_ptr<Cell>> CellScrollView<Cell>::visibleCells()
{
    ensureLoaded();
    tile();
    std::vector<std::shared_ptr<Cell>> out;
    for (auto& [ip, c] : visible_) {
        out.push_back(c);
    }
    return out;
}

template <class Cell> std::vector<IndexPath> CellScrollView<Cell>::visibleIndexPaths()
{
    ensureLoaded();
    tile();
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible_) {
        out.push_back(ip);
    }
    return out;
}

template <class Cell> std::set<IndexPath> CellScrollView<Cell>::shownIndexPaths() const
{
    std::set<IndexPath> out;
    for (auto& [ip, c] : visible_) {
        out.insert(ip);
    }
    return out;
}

template <class Cell> bool CellScrollView<Cell>::isShown(const std::shared_ptr<Cell>& cell) const
{
    for (auto& [ip, c] : visible_) {
        if (c == cell) {
            return true;
        }
    }
    return false;
}

template <class Cell>
void CellScrollView<Cell>::followMoves(const std::map<IndexPath, IndexPath>& moves,
                                       const std::function<void(const std::shared_ptr<Cell>&)>& leave)
{
    // Cells are keyed by their new index paths. A cell whose path has no entry in `moves` is
    // handed to `leave` and dropped from the map.
    std::map<IndexPath, std::shared_ptr<Cell>> kept;
    for (auto& [ip, cell] : visible_) {
        auto it = moves.find(ip);
        if (it == moves.end()) {
            leave(cell);
        } else {
            kept[it->second] = cell;
        }
    }
    visible_ = std::move(kept);
    if (selected_) {
        auto it = moves.find(*selected_);
        selected_ = it == moves.end() ? std::nullopt : std::optional<IndexPath>(it->second);
    }
    // The highlighted cell may have moved or left, so the highlight is dropped rather than
    // followed.
    highlighted_.reset();
}

template <class Cell> void CellScrollView<Cell>::clampContentOffset()
{
    if (isDragging() || isDecelerating()) {
        return;
    }
    const QPointF lo = minimumContentOffset();
    const QPointF hi = maximumContentOffset();
    const QPointF o = contentOffset();
    // Each axis is clamped on its own: with hi.y 600, an offset of (0, 900) becomes (0, 600).
    const QPointF c(std::clamp(o.x(), lo.x(), hi.x()), std::clamp(o.y(), lo.y(), hi.y()));
    if (c != o) {
        setContentOffset(c);
    }
}

// ---- selection ----

template <class Cell>
void CellScrollView<Cell>::setCellSelected(const IndexPath& indexPath, bool selected, bool animated)
{
    // Cells out of view are not touched; `selected_` alone records the state for them.
    auto it = visible_.find(indexPath);
    if (it != visible_.end()) {
        showCellSelected(*it->second, selected, animated);
    }
}

template <class Cell> bool CellScrollView<Cell>::selectIndexPath(const IndexPath& indexPath, bool animated)
{
    ensureLoaded();
    if (!isValid(indexPath)) {
        return false;
    }
    // Reselecting the selected path leaves its cell alone instead of turning it off and on.
    if (selected_ && *selected_ != indexPath) {
        setCellSelected(*selected_, false, animated);
    }
    selected_ = indexPath;
    setCellSelected(indexPath, true, animated);
    return true;
}

template <class Cell> void CellScrollView<Cell>::deselectIndexPath(const IndexPath& indexPath, bool animated)
{
    if (selected_ && *selected_ == indexPath) {
        selected_.reset();
    }
    setCellSelected(indexPath, false, animated);
}

template <class Cell> void CellScrollView<Cell>::touchesBegan(const TouchList& touches)
{
    // A touch during deceleration only stops the movement; it highlights nothing.
    if (!allowsSelection_ || touches.empty() || isDecelerating()) {
        return;
    }
    // Only the first touch counts.
    highlighted_ = indexPathAtPoint(touches.front()->locationInView(this));
    if (highlighted_) {
        if (auto it = visible_.find(*highlighted_); it != visible_.end()) {
            it->second->setHighlighted(true);
        }
    }
}

template <class Cell> void CellScrollView<Cell>::touchesMoved(const TouchList& touches)
{
    if (!highlighted_ || touches.empty()) {
        return;
    }
    // Sliding off the cell cancels the highlight, so the later touchesEnded finds none and selects
    // nothing.
    if (indexPathAtPoint(touches.front()->locationInView(this)) != highlighted_) {
        touchesCancelled(touches);
    }
}

template <class Cell> void CellScrollView<Cell>::touchesEnded(const TouchList& touches)
{
    if (!highlighted_ || touches.empty()) {
        return;
    }
    // Copied before the reset, which would otherwise leave nothing to read.
    const IndexPath ip = *highlighted_;
    highlighted_.reset();
    if (auto it = visible_.find(ip); it != visible_.end()) {
        it->second->setHighlighted(false);
    }
    if (indexPathAtPoint(touches.front()->locationInView(this)) != ip) {
        return;
    }
    // These keep this view and the delegate alive while the delegate calls below run, in case a
    // delegate lets go of either.
    auto self = sharedView();
    auto hold = holdDelegate();
    if (selected_ && *selected_ != ip) {
        const IndexPath old = *selected_;
        deselectIndexPath(old, false);
        tellDelegateDeselected(old);
    }
    selected_ = ip;
    // The new cell shows as selected before the delegate hears of it, and without animation.
    setCellSelected(ip, true, false);
    tellDelegateSelected(ip);
}

template <class Cell> void CellScrollView<Cell>::touchesCancelled(const TouchList& touches)
{
    (void)touches;
    if (highlighted_) {
        if (auto it = visible_.find(*highlighted_); it != visible_.end()) {
            it->second->setHighlighted(false);
        }
        highlighted_.reset();
    }
}

// The member definitions live only here, so these two cell types are the only ones the template
// can be used with.
template class CellScrollView<TableViewCell>;
template class CellScrollView<CollectionViewCell>;

} // namespace platform
