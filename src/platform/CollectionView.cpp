/*
 * Implements a scrolling collection of reusable cells and supplementary views whose positions come
 * from a layout object. reloadData asks the data source for the item count. prepare has the layout
 * compute its content size, and tile asks the layout which elements fall inside the current
 * bounds, then creates, reuses or recycles views through the reuse pool to match. Insertions and
 * deletions either apply at once or, inside performBatchUpdates, are queued until the outermost
 * block returns; applyUpdates then checks them against the data source, fades out dropped cells,
 * slides the remaining ones to their new frames and fades in new ones. The layout keeps a raw
 * back-pointer to this view, which is set when a layout is assigned and cleared when it is
 * replaced or the view is destroyed. The loaded_ flag makes the first layout pass or geometry
 * query trigger a reload, and tiling_ stops tile from re-entering itself.
 */
#include "platform/CollectionView.h"

#include "platform/CellBackground.h"
#include "platform/IndexMoves.h"

#include <QDebug>

#include <algorithm>
#include <set>

namespace platform {

// ---- reusable views and cells ----

CollectionReusableView::CollectionReusableView(const QRectF& frame)
    : View(frame)
{}

CollectionReusableView::~CollectionReusableView() = default;

void CollectionReusableView::prepareForReuse() {}

CollectionViewCell::CollectionViewCell(const QRectF& frame)
    : CollectionReusableView(frame)
{
    // The content view starts at the origin with the cell's size; layoutSubviews keeps it matched
    // to the bounds afterwards.
    contentView_ = std::make_shared<View>(QRectF(QPointF(0, 0), frame.size()));
    addSubview(contentView_);
}

CollectionViewCell::~CollectionViewCell() = default;

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view)
{
    setBackgroundViewOf(*this, backgroundView_, std::move(view));
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    // The old selected background is detached first so that it does not stay in the hierarchy once
    // it has been replaced.
    if (selectedBackgroundView_) {
        selectedBackgroundView_->removeFromSuperview();
    }
    selectedBackgroundView_ = std::move(view);
    // Shows or hides the new view right away according to the current selection and highlight
    // state.
    updateSelectionLook();
}

void CollectionViewCell::setSelected(bool selected)
{
    selected_ = selected;
    updateSelectionLook();
}

void CollectionViewCell::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    updateSelectionLook();
}

void CollectionViewCell::updateSelectionLook()
{
    if (selectedBackgroundView_) {
        // Selection and highlight share one look: the helper gets true when either flag is set.
        // Cells without a selected background view skip the call.
        showSelectedBackgroundView(*this, selectedBackgroundView_, contentView_.get(), selected_ || highlighted_);
    }
}

void CollectionViewCell::prepareForReuse()
{
    setSelected(false);
    setHighlighted(false);
    // Resets the alpha that animateOut leaves at 0 on cells it fades out before recycling.
    setAlpha(1.0);
}

void CollectionViewCell::layoutSubviews()
{
    const QRectF b(QPointF(0, 0), bounds().size());
    contentView_->setFrame(b);
    if (backgroundView_) {
        backgroundView_->setFrame(b);
    }
    // The selected background is framed only while it is attached to this cell; when detached, its
    // frame is left alone.
    if (selectedBackgroundView_ && selectedBackgroundView_->superview() == this) {
        selectedBackgroundView_->setFrame(b);
    }
}

// ---- the collection view ----

CollectionView::CollectionView(const QRectF& frame, std::shared_ptr<CollectionViewLayout> layout)
    : CellScrollView(frame)
{
    setCollectionViewLayout(std::move(layout));
}

CollectionView::~CollectionView()
{
    // The back-pointer is cleared only if it still points here, since the layout may since have
    // been given to another collection view.
    if (layout_ && layout_->collectionView_ == this) {
        layout_->collectionView_ = nullptr;
    }
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout)
{
    if (layout_ && layout_->collectionView_ == this) {
        layout_->collectionView_ = nullptr;
    }
    layout_ = std::move(layout);
    if (layout_) {
        layout_->collectionView_ = this;
    }
    // The layout is prepared lazily on the next layoutSubviews rather than here.
    layoutInvalid_ = true;
    setNeedsLayout();
}

void CollectionView::setDelegate(CollectionViewDelegate* delegate)
{
    collectionDelegate_.set(delegate);
    // The same object also becomes the scroll view delegate; the static_cast is valid because
    // CollectionViewDelegate derives from ScrollViewDelegate.
    ScrollView::setDelegate(static_cast<ScrollViewDelegate*>(delegate));
}

void CollectionView::setDelegate(const std::weak_ptr<CollectionViewDelegate>& delegate)
{
    collectionDelegate_.set(delegate);
    // Locks the weak pointer to convert it. An already expired delegate yields an empty scroll
    // delegate, and the temporary strong reference ends with the statement.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

// ---- reuse ----

void CollectionView::registerCell(const QString& identifier, CellFactory factory)
{
    // Registering the same identifier again replaces the earlier factory.
    cellFactories_[identifier] = std::move(factory);
}

void CollectionView::registerSupplementaryView(const QString& kind, const QString& identifier,
                                               SupplementaryFactory factory)
{
    // The key "kind/identifier" matches the reuseKey_ that dequeueReusableSupplementaryView
    // assigns, so factories and pooled views share one key space.
    supplementaryFactories_[kind + QLatin1Char('/') + identifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const QString& identifier,
                                                                        const IndexPath& indexPath)
{
    (void)indexPath;
    // A pooled view is preferred over a new one; the index path plays no part in choosing.
    if (auto cell = reusePool_.take(identifier)) {
        return std::static_pointer_cast<CollectionViewCell>(cell);
    }
    std::shared_ptr<CollectionViewCell> cell;
    auto it = cellFactories_.find(identifier);
    if (it != cellFactories_.end() && it->second) {
        cell = it->second();
    }
    // Covers both a missing factory and a factory that returns null.
    if (!cell) {
        qWarning() << "CollectionView: no cell registered under" << identifier;
        cell = std::make_shared<CollectionViewCell>();
    }
    cell->reuseIdentifier_ = identifier;
    // Cells are pooled under their bare identifier, while supplementary views use
    // "kind/identifier". A cell and a header registered with the same identifier therefore never
    // share a pool.
    cell->reuseKey_ = identifier;
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(const QString& kind,
                                                                                         const QString& identifier,
                                                                                         const IndexPath& indexPath)
{
    (void)indexPath;
    const QString key = kind + QLatin1Char('/') + identifier;
    if (auto view = reusePool_.take(key)) {
        return view;
    }
    std::shared_ptr<CollectionReusableView> view;
    auto it = supplementaryFactories_.find(key);
    if (it != supplementaryFactories_.end() && it->second) {
        view = it->second();
    }
    if (!view) {
        qWarning() << "CollectionView: no" << kind << "view registered under" << identifier;
        view = std::make_shared<CollectionReusableView>();
    }
    view->reuseIdentifier_ = identifier;
    view->reuseKey_ = key;
    return view;
}

void CollectionView::recycle(const std::shared_ptr<CollectionReusableView>& view)
{
    // Detaching the view also makes animateOut's superview check skip cells that are already
    // recycled; the highlight is cleared so a cell pooled mid-touch does not come back
    // highlighted.
    view->removeFromSuperview();
    if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(view)) {
        cell->setHighlighted(false);
    }
    reusePool_.put(view->reuseKey_, view);
}

void CollectionView::removeAllViews()
{
    // recycle does not modify visible_ or visibleSupplementary_, so iterating here is fine; both
    // maps are cleared afterwards.
    for (auto& [ip, cell] : visible_) {
        recycle(cell);
    }
    visible_.clear();
    for (auto& [key, view] : visibleSupplementary_) {
        recycle(view);
    }
    visibleSupplementary_.clear();
}

// ---- data ----

int CollectionView::numberOfItemsInSection(int section) const { return section == 0 ? itemCount_ : 0; }

void CollectionView::ensureLoaded()
{
    // The first query or layout pass loads the data on demand.
    if (!loaded_) {
        reloadData();
    }
}

void CollectionView::prepare()
{
    // Clearing the flag and recording the size lets layoutSubviews skip prepare until the size
    // changes or the layout is invalidated again.
    layoutInvalid_ = false;
    preparedSize_ = bounds().size();
    if (!layout_) {
        return;
    }
    // Keeps this view, the data source and the delegate alive while prepareLayout runs, since the
    // layout can reach them through its back-pointer.
    auto self = sharedView();
    auto holdDataSource = dataSource_.lock();
    auto holdDelegate = collectionDelegate_.lock();
    layout_->collectionView_ = this;
    layout_->prepareLayout();
    // The content size is read only after prepareLayout, because it depends on what the layout has
    // just computed.
    setContentSize(layout_->collectionViewContentSize());
}

void CollectionView::reloadData()
{
    // Set first, so that any ensureLoaded reached during the reload does not start a second
    // reload.
    loaded_ = true;
    removeAllViews();
    // Selection and highlight are dropped because the old index paths may no longer refer to the
    // same items.
    selected_.reset();
    highlighted_.reset();
    itemCount_ = 0;
    if (auto* ds = dataSource()) {
        auto hold = dataSource_.lock();
        // A negative count from the data source is treated as 0.
        itemCount_ = std::max(0, ds->numberOfItemsInSection(*this, 0));
    }
    prepare();
    // Clamps after the content size has changed so the offset is not left past the new end; tiling
    // then fills in the visible cells.
    clampContentOffset();
    tile();
}

bool CollectionView::isValid(const IndexPath& ip) const
{
    // Only section 0 exists; for example, with itemCount_ 3 the valid rows are 0, 1 and 2.
    return ip.section == 0 && ip.row >= 0 && ip.row < itemCount_;
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths)
{
    // Inside a batch, index paths are only queued; performBatchUpdates applies them when the
    // outermost block returns.
    if (updateDepth_ > 0) {
        pendingInserts_.insert(pendingInserts_.end(), indexPaths.begin(), indexPaths.end());
        return;
    }
    applyUpdates({}, indexPaths, {});
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths)
{
    if (updateDepth_ > 0) {
        pendingDeletes_.insert(pendingDeletes_.end(), indexPaths.begin(), indexPaths.end());
        return;
    }
    applyUpdates(indexPaths, {}, {});
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion)
{
    // Batches may nest. An inner call drops the depth back to 1 and returns with its completion
    // queued, so only the outermost call applies the gathered changes.
    ++updateDepth_;
    if (updates) {
        updates();
    }
    if (completion) {
        pendingCompletions_.push_back(std::move(completion));
    }
    if (--updateDepth_ > 0) {
        return;
    }
    // The queues are moved out and then cleared because moved-from vectors are left in an
    // unspecified state. This also means a completion that starts a new batch begins with empty
    // queues.
    auto deletions = std::move(pendingDeletes_);
    auto insertions = std::move(pendingInserts_);
    auto completions = std::move(pendingCompletions_);
    pendingDeletes_.clear();
    pendingInserts_.clear();
    pendingCompletions_.clear();
    // Every queued completion is called once, each with the same finished flag.
    applyUpdates(std::move(deletions), std::move(insertions), [completions](bool finished) {
        for (const auto& c : completions) {
            c(finished);
        }
    });
}

void CollectionView::applyUpdates(std::vector<IndexPath> deletions, std::vector<IndexPath> insertions,
                                  std::function<void(bool)> completion)
{
    auto self = sharedView();
    // The completion is scheduled on the clock for its current time instead of being called here,
    // so it never runs inside the caller's update call.
    auto finishLater = [&completion] {
        if (completion) {
            Clock::shared().schedule(Clock::shared().now(), [completion] { completion(true); });
        }
    };
    auto* ds = dataSource();
    // Before the first load, or without a data source, a full reload replaces the animated update.
    if (!loaded_ || !ds) {
        reloadData();
        finishLater();
        return;
    }
    auto holdDataSource = dataSource_.lock();
    // Building sets removes duplicate index paths, so each one counts once.
    const std::set<IndexPath> deleted(deletions.begin(), deletions.end());
    const std::set<IndexPath> inserted(insertions.begin(), insertions.end());
    const int oldCount = itemCount_;
    const int newCount = std::max(0, ds->numberOfItemsInSection(*this, 0));

    const auto moves = indexMoves({oldCount}, {newCount}, deleted, inserted);
    if (!moves) {
        // The data source's count does not match the change: show what it
        // holds now instead of cells of items that no longer exist.
        qWarning() << "CollectionView: item update does not match the data source; reloading";
        reloadData();
        finishLater();
        return;
    }
    // Runs while visible_ and the layout still reflect the old items; cells passed to the callback
    // fade out instead of vanishing.
    followMoves(*moves, [this](const std::shared_ptr<CollectionViewCell>& cell) { animateOut(cell); });

    itemCount_ = newCount;
    // The layout is prepared again only after the new count is stored, so the attributes reflect
    // the new data.
    prepare();

    // The views already shown slide to their new places.
    auto moveViews = [this] {
        for (auto& [ip, cell] : visible_) {
            // A view moves only when its frame changed; an element the layout no longer places
            // keeps its frame until tile recycles it.
            if (auto a = layout_->layoutAttributesForItemAtIndexPath(ip); a && cell->frame() != a->frame) {
                cell->setFrame(a->frame);
            }
        }
        for (auto& [key, view] : visibleSupplementary_) {
            if (auto a = layout_->layoutAttributesForSupplementaryView(key.first, key.second);
                a && view->frame() != a->frame) {
                view->setFrame(a->frame);
            }
        }
    };
    // moveViews dereferences layout_, so it runs only when a layout exists; otherwise the
    // completion is simply scheduled.
    if (layout_) {
        View::animate(kUpdateAnimationDuration, moveViews, [completion](bool finished) {
            if (completion) {
                completion(finished);
            }
        });
    } else {
        finishLater();
    }
    // Snapshots the index paths shown before tiling, so cells that tile creates now can be told
    // apart from cells already on screen.
    const std::set<IndexPath> before = shownIndexPaths();
    clampContentOffset();
    tile();
    for (const auto& ip : inserted) {
        auto it = visible_.find(ip);
        if (it != visible_.end() && !before.count(ip)) {
            auto cell = it->second;
            // A newly shown inserted cell is first set transparent without animation, then fades
            // in to full opacity.
            View::performWithoutAnimation([&] { cell->setAlpha(0.0); });
            View::animate(kUpdateAnimationDuration, [&] { cell->setAlpha(1.0); });
        }
    }
}

void CollectionView::animateOut(const std::shared_ptr<CollectionViewCell>& cell)
{
    // A weak reference keeps the pending animation from holding the collection view alive; the
    // completion does nothing once the view is gone.
    std::weak_ptr<View> weakSelf = sharedView();
    View::animate(
        kUpdateAnimationDuration, [&] { cell->setAlpha(0.0); },
        [weakSelf, cell](bool) {
            auto self = std::static_pointer_cast<CollectionView>(weakSelf.lock());
            if (!self) {
                return;
            }
            // Unless it was taken back meanwhile (reused for another item).
            if (!self->isShown(cell) && cell->superview() == self.get()) {
                self->recycle(cell);
            }
        });
}

// ---- tiling ----

std::shared_ptr<CollectionViewCell> CollectionView::makeCell(const IndexPath& indexPath)
{
    std::shared_ptr<CollectionViewCell> cell;
    if (auto* ds = dataSource()) {
        auto hold = dataSource_.lock();
        // The data source is held alive while it builds the cell.
        cell = ds->cellForItemAtIndexPath(*this, indexPath);
    }
    if (!cell) {
        // A data source that gives no cell gets an empty item rather than a
        // hole in the collection.
        qWarning() << "CollectionView: no cell for item" << indexPath.row;
        cell = std::make_shared<CollectionViewCell>();
    }
    return cell;
}

void CollectionView::tile()
{
    // The guard blocks re-entry from layout or delegate calls made while tiling is under way.
    if (tiling_ || !loaded_ || !layout_) {
        return;
    }
    tiling_ = true;
    auto self = sharedView();
    std::map<IndexPath, QRectF> cells;
    std::map<SupplementaryKey, QRectF> supplementary;
    for (const auto& a : layout_->layoutAttributesForElementsInRect(bounds())) {
        if (a.isCell()) {
            // Cells whose index paths are outside the current item count are dropped;
            // supplementary elements are taken without such a check.
            if (isValid(a.indexPath)) {
                cells[a.indexPath] = a.frame;
            }
        } else {
            supplementary[{a.elementKind, a.indexPath}] = a.frame;
        }
    }
    // Views that are no longer needed are recycled before new ones are made, so the same pass can
    // reuse them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!cells.count(it->first)) {
            auto cell = it->second;
            it = visible_.erase(it);
            recycle(cell);
        } else {
            ++it;
        }
    }
    for (auto it = visibleSupplementary_.begin(); it != visibleSupplementary_.end();) {
        if (!supplementary.count(it->first)) {
            auto view = it->second;
            it = visibleSupplementary_.erase(it);
            recycle(view);
        } else {
            ++it;
        }
    }
    for (const auto& [key, frame] : supplementary) {
        if (visibleSupplementary_.count(key)) {
            continue;
        }
        std::shared_ptr<CollectionReusableView> view;
        if (auto* ds = dataSource()) {
            auto hold = dataSource_.lock();
            view = ds->viewForSupplementaryElementOfKind(*this, key.first, key.second);
        }
        // With no view from the data source the place stays empty, and it is not recorded, so the
        // next tile asks again.
        if (!view) {
            continue;
        }
        // Structured bindings are named in the captures (clang before 16
        // cannot capture them implicitly).
        View::performWithoutAnimation([&view, &frame = frame] { view->setFrame(frame); });
        if (view->superview() != this) {
            addSubview(view);
        }
        view->layoutIfNeeded();
        visibleSupplementary_[key] = view;
    }
    for (const auto& [ip, frame] : cells) {
        if (visible_.count(ip)) {
            continue;
        }
        auto cell = makeCell(ip);
        View::performWithoutAnimation([this, &cell, &frame = frame, &ip = ip] {
            cell->setFrame(frame);
            // Selection comes from selected_ rather than from the cell, because a reused cell may
            // carry the state of another item.
            cell->setSelected(selected_ && *selected_ == ip);
        });
        if (cell->superview() != this) {
            addSubview(cell);
        }
        cell->layoutIfNeeded();
        visible_[ip] = cell;
        // The delegate hears about the cell only after it has been framed, added and recorded in
        // visible_.
        if (auto* d = delegate()) {
            auto hold = collectionDelegate_.lock();
            d->willDisplayCell(*this, *cell, ip);
        }
    }
    tiling_ = false;
}

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // The first layout pass loads the data; reloadData already tiles, so nothing more is needed
    // here.
    if (!loaded_) {
        reloadData();
        return;
    }
    // On invalidation or a size change, existing views jump to their new frames without animation
    // before the offset is clamped.
    if (layoutInvalid_ || bounds().size() != preparedSize_) {
        prepare();
        for (auto& [ip, cell] : visible_) {
            if (auto a = layout_ ? layout_->layoutAttributesForItemAtIndexPath(ip) : std::nullopt) {
                cell->setFrame(a->frame);
            }
        }
        for (auto& [key, view] : visibleSupplementary_) {
            if (auto a =
                    layout_ ? layout_->layoutAttributesForSupplementaryView(key.first, key.second) : std::nullopt) {
                view->setFrame(a->frame);
            }
        }
        // Clamping is needed because the new content size may be smaller than before.
        clampContentOffset();
    }
    tile();
}

void CollectionView::contentOffsetDidChange()
{
    // Scrolling before the first load does not trigger one.
    if (loaded_) {
        tile();
    }
}

// ---- geometry ----

std::optional<CollectionViewLayoutAttributes>
CollectionView::layoutAttributesForItemAtIndexPath(const IndexPath& indexPath)
{
    ensureLoaded();
    return layout_ ? layout_->layoutAttributesForItemAtIndexPath(indexPath) : std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(const QPointF& point)
{
    ensureLoaded();
    if (!layout_) {
        return std::nullopt;
    }
    // Queries a tiny rectangle at the point, then checks contains on the result, and returns the
    // first matching cell in the layout's order.
    for (const auto& a : layout_->layoutAttributesForElementsInRect(QRectF(point, QSizeF(1e-6, 1e-6)))) {
        if (a.isCell() && isValid(a.indexPath) && a.frame.contains(point)) {
            return a.indexPath;
        }
    }
    return std::nullopt;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryViewForElementKind(const QString& kind,
                                                                                        const IndexPath& indexPath)
{
    ensureLoaded();
    // Tiling first brings visibleSupplementary_ up to date with the current bounds before the
    // lookup.
    tile();
    auto it = visibleSupplementary_.find({kind, indexPath});
    return it == visibleSupplementary_.end() ? nullptr : it->second;
}

void CollectionView::scrollToItemAtIndexPath(const IndexPath& indexPath, CollectionViewScrollPosition position,
                                             bool animated)
{
    ensureLoaded();
    const auto a = layout_ ? layout_->layoutAttributesForItemAtIndexPath(indexPath) : std::nullopt;
    if (!a) {
        qWarning() << "CollectionView: cannot scroll to item" << indexPath.row;
        return;
    }
    const QRectF r = a->frame;
    const EdgeInsets in = contentInset();
    // The visible size excludes the content insets on each side.
    const double visibleW = bounds().width() - in.left - in.right;
    const double visibleH = bounds().height() - in.top - in.bottom;
    QPointF target = contentOffset();
    // Example: for Top, r.top() 400 and inset top 20 give y 380. For CenteredVertically, a centre
    // y of 500, inset top 20 and visibleH 600 give 500−20−300 = 180. Vertical cases keep x
    // unchanged and horizontal cases keep y.
    switch (position) {
    case CollectionViewScrollPosition::Top:
        target.setY(r.top() - in.top);
        break;
    case CollectionViewScrollPosition::CenteredVertically:
        target.setY(r.center().y() - in.top - visibleH / 2);
        break;
    case CollectionViewScrollPosition::Bottom:
        target.setY(r.bottom() - in.top - visibleH);
        break;
    case CollectionViewScrollPosition::Left:
        target.setX(r.left() - in.left);
        break;
    case CollectionViewScrollPosition::CenteredHorizontally:
        target.setX(r.center().x() - in.left - visibleW / 2);
        break;
    case CollectionViewScrollPosition::Right:
        target.setX(r.right() - in.left - visibleW);
        break;
    case CollectionViewScrollPosition::None:
        // None hands the item's frame to scrollRectToVisible and skips the clamping below.
        scrollRectToVisible(r, animated);
        return;
    }
    const QPointF lo = minimumContentOffset();
    const QPointF hi = maximumContentOffset();
    // The target is clamped to the scrollable range; for example, a Top target for an item near
    // the end falls back to the maximum offset.
    setContentOffset(QPointF(std::clamp(target.x(), lo.x(), hi.x()), std::clamp(target.y(), lo.y(), hi.y())), animated);
}

// ---- selection ----

void CollectionView::tellDelegateDeselected(const IndexPath& indexPath)
{
    // Without a delegate, the notification is dropped.
    if (auto* d = delegate()) {
        d->didDeselectItemAtIndexPath(*this, indexPath);
    }
}

void CollectionView::tellDelegateSelected(const IndexPath& indexPath)
{
    if (auto* d = delegate()) {
        d->didSelectItemAtIndexPath(*this, indexPath);
    }
}

} // namespace platform
