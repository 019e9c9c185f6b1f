#pragma once

#include "platform/IndexPath.h"
#include "platform/ScrollView.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace platform {

// Views a list keeps for reuse, by key. A view taken out is prepared for
// reuse first; a view without a key is not kept.
template <class V> class ReusePool {
public:
    std::shared_ptr<V> take(const QString& key)
    {
        auto it = pool_.find(key);
        if (it == pool_.end() || it->second.empty()) {
            return nullptr;
        }
        auto view = it->second.back();
        it->second.pop_back();
        view->prepareForReuse();
        return view;
    }
    void put(const QString& key, std::shared_ptr<V> view)
    {
        if (!key.isEmpty()) {
            pool_[key].push_back(std::move(view));
        }
    }

private:
    std::map<QString, std::vector<std::shared_ptr<V>>> pool_;
};

// What a table and a collection share: the cells of the index paths in view,
// the one selected index path, and the touch that highlights a cell while it
// rests on it and selects it when it lifts there. A subclass says where its
// index paths are, makes and places the cells, and tells its delegate.
template <class Cell> class CellScrollView : public ScrollView {
public:
    ~CellScrollView() override;

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }

    std::optional<IndexPath> indexPathForCell(const Cell* cell) const;
    std::vector<std::shared_ptr<Cell>> visibleCells();

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;

protected:
    explicit CellScrollView(const QRectF& frame);

    // Loads the data the first time something asks for it.
    virtual void ensureLoaded() = 0;
    // Shows the cells of what is in view, and only those.
    virtual void tile() = 0;
    virtual bool isValid(const IndexPath& indexPath) const = 0;
    // The index path under a point of the content, if any.
    virtual std::optional<IndexPath> indexPathAtPoint(const QPointF& point) = 0;
    // Keeps a weak delegate alive while a touch tells it of a change.
    virtual std::shared_ptr<void> holdDelegate() const = 0;
    virtual void tellDelegateDeselected(const IndexPath& indexPath) = 0;
    virtual void tellDelegateSelected(const IndexPath& indexPath) = 0;

    // The cell of an index path in view, else none.
    std::shared_ptr<Cell> visibleCell(const IndexPath& indexPath);
    std::vector<IndexPath> visibleIndexPaths();
    // Without loading or tiling: what shows now.
    std::set<IndexPath> shownIndexPaths() const;
    bool isShown(const std::shared_ptr<Cell>& cell) const;

    // Selection from code: no delegate calls. Selecting an index path that
    // is not there does nothing and answers false.
    bool selectIndexPath(const IndexPath& indexPath, bool animated);
    void deselectIndexPath(const IndexPath& indexPath, bool animated);
    void setCellSelected(const IndexPath& indexPath, bool selected, bool animated);

    // After rows were deleted and inserted: the cells in view follow their
    // index paths to the new ones, the cells of index paths that have none
    // go to `leave`; the selection follows its index path; a highlight ends.
    void followMoves(const std::map<IndexPath, IndexPath>& moves,
                     const std::function<void(const std::shared_ptr<Cell>&)>& leave);

    // Brings the offset back within the content, unless a finger or the
    // deceleration moves it (the content may have become shorter).
    void clampContentOffset();

    std::map<IndexPath, std::shared_ptr<Cell>> visible_;
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> highlighted_;

private:
    bool allowsSelection_ = true;
};

} // namespace platform
