/*
 * Lays out a scrolling list of sections and rows, and keeps cells only for the rows inside the
 * visible band. reloadData and applyUpdates call measure, which asks the data source and the
 * delegate for counts, header and footer views, and heights. applyGeometry turns those into
 * running tops and bottoms in sections_ and sets the content size. tile then picks the rows that
 * meet the visible band, recycles cells that left it into the reuse pool, and asks the data source
 * for the new rows. Inserts and deletes can be batched between beginUpdates and endUpdates, and a
 * change that does not match the data source's new counts falls back to a full reload.
 */
#include "platform/TableView.h"

#include "platform/CellBackground.h"
#include "platform/Font.h"
#include "platform/IndexMoves.h"
#include "platform/Label.h"

#include <QDebug>

#include <algorithm>
#include <set>

namespace platform {

namespace {

// The plain header made for a section title.
std::shared_ptr<View> makeTitleView(const QString& title, double width, double height)
{
    // The header spans the whole given width; only its label is inset.
    auto view = std::make_shared<View>(QRectF(0, 0, width, height));
    view->setBackgroundColor(QColor(247, 247, 247));
    // The label is inset 15 on each side, and max(0) keeps a narrow table from giving it a
    // negative width: a width of 20 gives 0.
    auto label = std::make_shared<Label>(QRectF(15, 0, std::max(0.0, width - 30), height));
    label->setFont(Font::boldSystemFontOfSize(17));
    label->setText(title);
    view->addSubview(label);
    return view;
}

} // namespace

// The data source is not asked for anything here; rows are first measured when ensureLoaded or
// reloadData runs.
TableView::TableView(const QRectF& frame, TableViewStyle style)
    : CellScrollView(frame)
    , style_(style)
{
    setBackgroundColor(Qt::white);
    setAlwaysBounceVertical(true);
}

TableView::~TableView() = default;

void TableView::setDelegate(TableViewDelegate* delegate)
{
    // The one object is stored twice. tableDelegate_ serves the table's own callbacks, and the
    // base ScrollViewDelegate slot serves scroll callbacks.
    tableDelegate_.set(delegate);
    ScrollView::setDelegate(static_cast<ScrollViewDelegate*>(delegate));
}

void TableView::setDelegate(const std::weak_ptr<TableViewDelegate>& delegate)
{
    tableDelegate_.set(delegate);
    // The weak form is locked once to convert it; an expired delegate leaves the scroll view with
    // an empty pointer.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s)
{
    separatorStyle_ = s;
    // Only cells on screen are repainted here; cells shown later get the colour in showCell.
    updateSeparators();
}

void TableView::updateSeparators()
{
    // When the style is None, an invalid QColor is passed to each cell in place of
    // separatorColor_.
    const QColor c = separatorStyle_ == TableViewCellSeparatorStyle::None ? QColor() : separatorColor_;
    for (auto& [ip, cell] : visible_) {
        cell->setSeparatorColor(c);
    }
}

void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    // The old header leaves the view tree before the new one is added, so at most one of them is a
    // subview.
    if (tableHeaderView_) {
        tableHeaderView_->removeFromSuperview();
    }
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) {
        addSubview(tableHeaderView_);
    }
    // Every section top starts below the table header, so a loaded table is re-measured and
    // re-tiled. Before loading, reloadData will do this.
    if (loaded_) {
        applyGeometry(measure());
        tile();
    }
}

void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    if (tableFooterView_) {
        tableFooterView_->removeFromSuperview();
    }
    tableFooterView_ = std::move(view);
    if (tableFooterView_) {
        addSubview(tableFooterView_);
    }
    // The footer's height adds to the content height, so a loaded table re-measures and re-tiles.
    if (loaded_) {
        applyGeometry(measure());
        tile();
    }
}

void TableView::setBackgroundView(std::shared_ptr<View> view)
{
    setBackgroundViewOf(*this, backgroundView_, std::move(view));
}

// ---- reuse ----

void TableView::registerCell(const QString& identifier, CellFactory factory)
{
    // A second registration under the same identifier replaces the first.
    factories_[identifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const QString& identifier)
{
    // The pool comes first and the factory second; the result is nullptr when neither can supply a
    // cell.
    if (auto cell = reusePool_.take(identifier)) {
        return cell;
    }
    auto it = factories_.find(identifier);
    if (it != factories_.end() && it->second) {
        return it->second(identifier);
    }
    return nullptr;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const QString& identifier, const IndexPath& indexPath)
{
    (void)indexPath;
    auto cell = dequeueReusableCell(identifier);
    // This overload never returns null. An unregistered identifier gets a Default-style cell
    // carrying that identifier, so it is still pooled under it when recycled.
    if (!cell) {
        qWarning() << "TableView: no cell registered under" << identifier;
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, identifier);
    }
    return cell;
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell)
{
    // The link is cleared so a pooled cell is not later taken for the one showing a delete
    // confirmation.
    if (confirmingCell_.lock() == cell) {
        confirmingCell_.reset();
    }
    // The cell's state is reset before pooling, so whichever row dequeues it next starts from an
    // unhighlighted cell without a confirmation.
    cell->hideDeleteConfirmation(false);
    cell->removeFromSuperview();
    cell->setHighlighted(false);
    // The cell is pooled under its own reuseIdentifier, which is the key dequeueReusableCell takes
    // from.
    reusePool_.put(cell->reuseIdentifier(), cell);
}

void TableView::removeAllCells()
{
    // recycle does not touch visible_, so the map is cleared separately after the loop.
    for (auto& [ip, cell] : visible_) {
        recycle(cell);
    }
    visible_.clear();
}

// ---- data ----

void TableView::ensureLoaded()
{
    // This is the lazy first load, used by layout, header lookup and scrolling.
    if (!loaded_) {
        reloadData();
    }
}

void TableView::reloadData()
{
    // Any delete confirmation is hidden at once, before its cell is recycled.
    hideDeleteConfirmation(false);
    loaded_ = true;
    removeAllCells();
    // Header and footer views are dropped so measure builds them afresh; measure only creates
    // views missing from headers_ and footers_.
    for (auto& [s, v] : headers_) {
        v->removeFromSuperview();
    }
    for (auto& [s, v] : footers_) {
        v->removeFromSuperview();
    }
    headers_.clear();
    footers_.clear();
    // Selected and highlighted paths are cleared, since the reloaded data may not have those rows.
    selected_.reset();
    highlighted_.reset();
    auto sections = measure();
    applyGeometry(std::move(sections));
    // The offset is clamped after applyGeometry has set the new content size, which may have
    // shrunk.
    clampContentOffset();
    tile();
}

int TableView::numberOfRowsInSection(int section) const
{
    // The answer comes from the last measured layout, not the data source; applyUpdates relies on
    // this to compare old counts with new ones.
    if (section < 0 || section >= int(sections_.size())) {
        return 0;
    }
    return int(sections_[size_t(section)].rowHeights.size());
}

std::vector<TableView::Section> TableView::measure()
{
    // Without a data source there are no sections, and applyGeometry then leaves only the table
    // header and footer.
    std::vector<Section> out;
    auto* ds = dataSource();
    if (!ds) {
        return out;
    }
    // Strong references to the data source, the delegate and the table are held for the whole
    // pass, so no callback below can destroy one of them while measure still uses it.
    auto holdDs = dataSource_.lock();
    auto holdDelegate = tableDelegate_.lock();
    auto self = sharedView();
    auto* d = delegate();
    // A negative section count is treated as zero.
    const int n = std::max(0, ds->numberOfSectionsInTableView(*this));
    out.resize(size_t(n));
    const double width = bounds().width();
    for (int s = 0; s < n; ++s) {
        Section& sec = out[size_t(s)];
        // Header and footer views are made once per load.
        if (!headers_.count(s)) {
            // A view from the delegate wins. Otherwise a non-empty title from the data source gets
            // a plain title view, and an empty title means no header.
            std::shared_ptr<View> header = d ? d->viewForHeaderInSection(*this, s) : nullptr;
            if (!header) {
                const QString title = ds->titleForHeaderInSection(*this, s);
                if (!title.isEmpty()) {
                    header = makeTitleView(title, width, sectionHeaderHeight_);
                }
            }
            if (header) {
                headers_[s] = header;
                addSubview(header);
            }
        }
        if (!footers_.count(s)) {
            std::shared_ptr<View> footer = d ? d->viewForFooterInSection(*this, s) : nullptr;
            if (!footer) {
                const QString title = ds->titleForFooterInSection(*this, s);
                if (!title.isEmpty()) {
                    footer = makeTitleView(title, width, sectionFooterHeight_);
                }
            }
            if (footer) {
                footers_[s] = footer;
                addSubview(footer);
            }
        }
        // A negative height, or no delegate, means the default: sectionHeaderHeight_ when the
        // section has a header view, else 0. For example, with no delegate and a title "A", the
        // height is sectionHeaderHeight_; with no title it is 0.
        const double hh = d ? d->heightForHeaderInSection(*this, s) : -1;
        sec.headerHeight = hh >= 0 ? hh : (headers_.count(s) ? sectionHeaderHeight_ : 0);
        const double fh = d ? d->heightForFooterInSection(*this, s) : -1;
        sec.footerHeight = fh >= 0 ? fh : (footers_.count(s) ? sectionFooterHeight_ : 0);
        // A negative row count is treated as zero.
        const int rows = std::max(0, ds->numberOfRowsInSection(*this, s));
        sec.rowHeights.resize(size_t(rows));
        for (int r = 0; r < rows; ++r) {
            // A negative row height falls back to rowHeight_. A height of 0 is kept, and tile
            // never gives such a row a cell.
            const double h = d ? d->heightForRowAtIndexPath(*this, IndexPath{s, r}) : -1;
            sec.rowHeights[size_t(r)] = h >= 0 ? h : rowHeight_;
        }
    }
    return out;
}

void TableView::applyGeometry(std::vector<Section> sections)
{
    // Tops accumulate from below the table header. For example, with a table header of 40, a
    // section header of 20, two rows of 44 and a footer of 10: top is 40, rowTops are 60 and 104,
    // and bottom is 158. A table footer of 30 then makes the content height 188.
    double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    for (auto& sec : sections) {
        sec.top = y;
        y += sec.headerHeight;
        sec.rowTops.resize(sec.rowHeights.size());
        for (size_t r = 0; r < sec.rowHeights.size(); ++r) {
            sec.rowTops[r] = y;
            y += sec.rowHeights[r];
        }
        y += sec.footerHeight;
        sec.bottom = y;
    }
    // sections_ is replaced only once every top is computed, so lookups never see a half-built
    // layout.
    sections_ = std::move(sections);
    if (tableFooterView_) {
        y += tableFooterView_->frame().height();
    }
    setContentSize(QSizeF(bounds().width(), y));
}

bool TableView::isValid(const IndexPath& ip) const
{
    // The path must name a section and a row of the last measured layout.
    return ip.section >= 0 && ip.section < int(sections_.size()) && ip.row >= 0 &&
           ip.row < int(sections_[size_t(ip.section)].rowHeights.size());
}

// ---- tiling ----

std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& indexPath)
{
    std::shared_ptr<TableViewCell> cell;
    if (auto* ds = dataSource()) {
        // The data source is kept alive while it builds the cell.
        auto hold = dataSource_.lock();
        cell = ds->cellForRowAtIndexPath(*this, indexPath);
    }
    if (!cell) {
        // A data source that gives no cell gets an empty row rather than a
        // hole in the list.
        qWarning() << "TableView: no cell for row" << indexPath.row << "of section" << indexPath.section;
        cell = std::make_shared<TableViewCell>();
    }
    return cell;
}

void TableView::showCell(const std::shared_ptr<TableViewCell>& cell, const IndexPath& indexPath)
{
    // Frame, separator and selection are set without animation, so a reused cell jumps straight to
    // its new row.
    View::performWithoutAnimation([&] {
        cell->setFrame(rectForRowAtIndexPath(indexPath));
        cell->setSeparatorColor(separatorStyle_ == TableViewCellSeparatorStyle::None ? QColor() : separatorColor_);
        cell->setSelected(selected_ && *selected_ == indexPath, false);
    });
    visible_[indexPath] = cell;
    // Cells go under the section headers.
    View* firstHeader = nullptr;
    // This finds the first section header in subview order. Inserting cells beneath it lets pinned
    // plain headers draw over the rows.
    for (auto& sub : subviews()) {
        for (auto& [s, h] : headers_) {
            if (h.get() == sub.get()) {
                firstHeader = sub.get();
                break;
            }
        }
        if (firstHeader) {
            break;
        }
    }
    // A cell that is already a subview keeps its place in the order.
    if (cell->superview() != this) {
        if (firstHeader) {
            insertSubviewBelow(cell, firstHeader);
        } else {
            addSubview(cell);
        }
    }
    // The cell is laid out before willDisplayCell, so the delegate sees its final layout.
    cell->layoutIfNeeded();
    if (auto* d = delegate()) {
        auto hold = tableDelegate_.lock();
        d->willDisplayCell(*this, *cell, indexPath);
    }
}

void TableView::tile()
{
    // tiling_ turns a call nested inside this one into a no-op, so visible_ is not changed while
    // the loops below walk it. Nothing is tiled before the first load.
    if (tiling_ || !loaded_) {
        return;
    }
    tiling_ = true;
    // The table is kept alive for the length of the pass.
    auto self = sharedView();
    // The content width follows the table's width, for example after a resize.
    if (contentSize().width() != bounds().width()) {
        setContentSize(QSizeF(bounds().width(), contentSize().height()));
    }
    // The band is [top, bottom) in content coordinates and does not take the insets into account.
    const double top = contentOffset().y();
    const double bottom = top + bounds().height();

    std::set<IndexPath> wanted;
    for (int s = 0; s < int(sections_.size()); ++s) {
        const Section& sec = sections_[size_t(s)];
        // Whole sections outside the band are skipped.
        if (sec.bottom <= top || sec.top >= bottom) {
            continue;
        }
        for (int r = 0; r < int(sec.rowHeights.size()); ++r) {
            const double y = sec.rowTops[size_t(r)];
            const double h = sec.rowHeights[size_t(r)];
            // A row that is partly in the band counts. For a band from 100 to 400, a row at 90
            // with height 20 is wanted, since 90 < 400 and 110 > 100; a row at 400 is not.
            if (h > 0 && y < bottom && y + h > top) {
                wanted.insert(IndexPath{s, r});
            }
        }
    }
    // Cells leaving the band are recycled before new ones are made, so rows entering the band can
    // dequeue them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!wanted.count(it->first)) {
            auto cell = it->second;
            it = visible_.erase(it);
            recycle(cell);
        } else {
            ++it;
        }
    }
    const double width = bounds().width();
    for (const IndexPath& ip : wanted) {
        auto it = visible_.find(ip);
        if (it == visible_.end()) {
            showCell(makeCell(ip), ip);
        } else {
            const QRectF f = rectForRowAtIndexPath(ip);
            // Only a width change reframes a cell that stays shown; applyUpdates moves cells whose
            // rows changed.
            if (it->second->frame().width() != width) {
                it->second->setFrame(f);
            }
        }
    }
    // Headers and footers are placed on every pass, since pinned plain headers follow the offset.
    placeSectionHeaders();
    placeTableHeaderAndFooter();
    if (backgroundView_) {
        View::performWithoutAnimation([&] { backgroundView_->setFrame(bounds()); });
    }
    tiling_ = false;
}

void TableView::placeTableHeaderAndFooter()
{
    const double width = bounds().width();
    View::performWithoutAnimation([&] {
        if (tableHeaderView_) {
            const QRectF f = tableHeaderView_->frame();
            tableHeaderView_->setFrame(QRectF(0, 0, width, f.height()));
        }
        if (tableFooterView_) {
            const QRectF f = tableFooterView_->frame();
            // The table footer follows the last section's bottom, or the table header when there
            // are no sections.
            const double y = sections_.empty() ? (tableHeaderView_ ? tableHeaderView_->frame().height() : 0)
                                               : sections_.back().bottom;
            tableFooterView_->setFrame(QRectF(0, y, width, f.height()));
        }
    });
}

void TableView::placeSectionHeaders()
{
    const double width = bounds().width();
    // The top inset is added, so a pinned header rests just below the inset.
    const double visibleTop = contentOffset().y() + contentInset().top;
    View::performWithoutAnimation([&] {
        for (auto& [s, view] : headers_) {
            // A header kept for a section the layout no longer has is hidden, not removed.
            if (s >= int(sections_.size())) {
                view->setHidden(true);
                continue;
            }
            const Section& sec = sections_[size_t(s)];
            view->setHidden(sec.headerHeight <= 0);
            double y = sec.top;
            // For example, with a section top of 100, bottom 400, footer 0 and header 30: a
            // visibleTop of 250 gives y = 250, while 380 clamps to 370 as the next section pushes
            // the header up.
            if (style_ == TableViewStyle::Plain) {
                // Plain headers stay at the top while their section scrolls
                // under them, and are pushed away by the next one.
                y = std::clamp(visibleTop, sec.top,
                               std::max(sec.top, sec.bottom - sec.footerHeight - sec.headerHeight));
            }
            view->setFrame(QRectF(0, y, width, sec.headerHeight));
            // Headers are raised above any cells added since, keeping rows underneath them.
            bringSubviewToFront(view.get());
        }
        for (auto& [s, view] : footers_) {
            if (s >= int(sections_.size())) {
                view->setHidden(true);
                continue;
            }
            const Section& sec = sections_[size_t(s)];
            view->setHidden(sec.footerHeight <= 0);
            // Footers are never pinned; each sits at the foot of its own section.
            view->setFrame(QRectF(0, sec.bottom - sec.footerHeight, width, sec.footerHeight));
        }
    });
}

void TableView::layoutSubviews()
{
    // Base layout comes first, then the load on the first layout, then cells for the current
    // bounds.
    ScrollView::layoutSubviews();
    ensureLoaded();
    tile();
}

void TableView::contentOffsetDidChange()
{
    // Any delete confirmation is hidden, animated, as soon as the list scrolls.
    hideDeleteConfirmation(true);
    if (loaded_) {
        tile();
    }
}

// ---- updates ----

void TableView::beginUpdates() { ++updateDepth_; }

// An unmatched endUpdates is ignored, and only the outermost one applies the batch.
void TableView::endUpdates()
{
    if (updateDepth_ == 0) {
        return;
    }
    if (--updateDepth_ > 0) {
        return;
    }
    // Moving the vectors out and then clearing them leaves both empty for the next batch. Deletes
    // and inserts are then applied together, with the last animation given for each kind.
    auto deletions = std::move(pendingDeletes_);
    auto insertions = std::move(pendingInserts_);
    pendingDeletes_.clear();
    pendingInserts_.clear();
    applyUpdates(std::move(deletions), std::move(insertions), pendingDeleteAnimation_, pendingInsertAnimation_);
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    if (updateDepth_ > 0) {
        pendingInserts_.insert(pendingInserts_.end(), indexPaths.begin(), indexPaths.end());
        // Within a batch, the last insert animation given is the one used.
        pendingInsertAnimation_ = animation;
        return;
    }
    // Outside a batch, the change applies at once, using one animation for both kinds.
    applyUpdates({}, indexPaths, animation, animation);
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    if (updateDepth_ > 0) {
        pendingDeletes_.insert(pendingDeletes_.end(), indexPaths.begin(), indexPaths.end());
        pendingDeleteAnimation_ = animation;
        return;
    }
    applyUpdates(indexPaths, {}, animation, animation);
}

void TableView::applyUpdates(std::vector<IndexPath> deletions, std::vector<IndexPath> insertions,
                             TableViewRowAnimation deleteAnimation, TableViewRowAnimation insertAnimation)
{
    hideDeleteConfirmation(true);
    // When nothing has been shown yet, there are no cells to move, so a full load is done instead.
    if (!loaded_) {
        reloadData();
        return;
    }
    auto self = sharedView();
    auto* ds = dataSource();
    if (!ds) {
        reloadData();
        return;
    }
    // This is the section count of the layout from before the change.
    const int sectionCount = int(sections_.size());
    // Rows of sections the table does not have are not there to delete.
    std::set<IndexPath> deleted;
    for (const auto& ip : deletions) {
        if (ip.section >= 0 && ip.section < sectionCount) {
            deleted.insert(ip);
        }
    }
    // Duplicate paths collapse in the sets; insertions are not range-checked here.
    const std::set<IndexPath> inserted(insertions.begin(), insertions.end());

    std::optional<std::map<IndexPath, IndexPath>> moves;
    // Moves are only worked out when the section count is unchanged. before holds the measured
    // counts and after holds the data source's current ones.
    if (ds->numberOfSectionsInTableView(*this) == sectionCount) {
        std::vector<int> before, after;
        for (int s = 0; s < sectionCount; ++s) {
            before.push_back(numberOfRowsInSection(s));
            after.push_back(ds->numberOfRowsInSection(*this, s));
        }
        moves = indexMoves(before, after, deleted, inserted);
    }
    if (!moves) {
        // The data source's counts do not match the change: show what it
        // holds now instead of cells of rows that no longer exist.
        qWarning() << "TableView: row update does not match the data source; reloading";
        reloadData();
        return;
    }
    // followMoves hands over cells it lets go through this callback. With no delete animation they
    // are recycled at once; otherwise they slide or fade first and are recycled when the animation
    // completes.
    followMoves(*moves, [&](const std::shared_ptr<TableViewCell>& cell) {
        if (deleteAnimation == TableViewRowAnimation::None) {
            recycle(cell);
        } else {
            animateOut(cell, deleteAnimation);
        }
    });

    // The layout is re-measured after visible_ follows the moves, so the frames below are those of
    // the new rows.
    applyGeometry(measure());
    const QPointF o = contentOffset();
    const QPointF lo = minimumContentOffset();
    const QPointF hi = maximumContentOffset();
    // The clamp is worked out now but applied only after the snapshot below.
    const QPointF clamped(std::clamp(o.x(), lo.x(), hi.x()), std::clamp(o.y(), lo.y(), hi.y()));

    // The cells already shown slide to their new rows.
    const bool animated =
        insertAnimation != TableViewRowAnimation::None || deleteAnimation != TableViewRowAnimation::None;
    // Every shown cell takes its new row's frame; the move is animated if either kind of change
    // asked for animation.
    auto moveCells = [&] {
        for (auto& [ip, cell] : visible_) {
            const QRectF f = rectForRowAtIndexPath(ip);
            if (cell->frame() != f) {
                cell->setFrame(f);
            }
        }
    };
    if (animated) {
        View::animate(kRowAnimationDuration, moveCells);
    } else {
        moveCells();
    }
    // This snapshot lets rows that tile shows for the first time be told apart from rows already
    // on screen; only the new ones animate in.
    const std::set<IndexPath> before = shownIndexPaths();
    if (clamped != o) {
        setContentOffset(clamped);
    }
    // tile adds cells for rows newly in the band and drops those pushed out.
    tile();
    if (insertAnimation != TableViewRowAnimation::None) {
        for (auto& ip : inserted) {
            auto it = visible_.find(ip);
            if (it != visible_.end() && !before.count(ip)) {
                animateIn(it->second, insertAnimation);
            }
        }
    }
}

namespace {

// The frame is moved one full width or height off in the animation's direction.
QRectF displaced(const QRectF& f, TableViewRowAnimation animation)
{
    switch (animation) {
    case TableViewRowAnimation::Left:
        return f.translated(-f.width(), 0);
    case TableViewRowAnimation::Right:
        return f.translated(f.width(), 0);
    case TableViewRowAnimation::Top:
        return f.translated(0, -f.height());
    case TableViewRowAnimation::Bottom:
        return f.translated(0, f.height());
    default:
        // Fade, Middle, Automatic and None leave the frame where it is.
        return f;
    }
}

// Top and Bottom both slide and fade, while Left and Right only slide.
bool fades(TableViewRowAnimation animation)
{
    return animation == TableViewRowAnimation::Fade || animation == TableViewRowAnimation::Middle ||
           animation == TableViewRowAnimation::Automatic || animation == TableViewRowAnimation::Top ||
           animation == TableViewRowAnimation::Bottom;
}

} // namespace

void TableView::animateIn(const std::shared_ptr<TableViewCell>& cell, TableViewRowAnimation animation)
{
    // f is where the cell ends up. It starts displaced, and transparent when it fades, then
    // animates back.
    const QRectF f = cell->frame();
    View::performWithoutAnimation([&] {
        cell->setFrame(displaced(f, animation));
        if (fades(animation)) {
            cell->setAlpha(0.0);
        }
    });
    View::animate(kRowAnimationDuration, [&] {
        cell->setFrame(f);
        // Alpha returns to 1 even for animations that do not fade.
        cell->setAlpha(1.0);
    });
}

void TableView::animateOut(const std::shared_ptr<TableViewCell>& cell, TableViewRowAnimation animation)
{
    // The completion holds the table only weakly, so it does nothing if the table is gone by then.
    std::weak_ptr<View> weakSelf = sharedView();
    const QRectF f = cell->frame();
    View::animate(
        kRowAnimationDuration,
        [&] {
            cell->setFrame(displaced(f, animation));
            if (fades(animation)) {
                cell->setAlpha(0.0);
            }
        },
        [weakSelf, cell](bool) {
            auto self = std::static_pointer_cast<TableView>(weakSelf.lock());
            if (!self) {
                return;
            }
            // Unless it was taken back meanwhile (reused for another row).
            if (!self->isShown(cell) && cell->superview() == self.get()) {
                self->recycle(cell);
            }
        });
}

// ---- geometry ----

QRectF TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const
{
    // An invalid path gives an empty rect.
    if (!isValid(indexPath)) {
        return {};
    }
    const Section& sec = sections_[size_t(indexPath.section)];
    return QRectF(0, sec.rowTops[size_t(indexPath.row)], bounds().width(), sec.rowHeights[size_t(indexPath.row)]);
}

QRectF TableView::rectForHeaderInSection(int section) const
{
    if (section < 0 || section >= int(sections_.size())) {
        return {};
    }
    const Section& sec = sections_[size_t(section)];
    return QRectF(0, sec.top, bounds().width(), sec.headerHeight);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPointF& point) const
{
    // A point outside the table's width hits no row.
    if (point.x() < 0 || point.x() >= bounds().width()) {
        return std::nullopt;
    }
    for (int s = 0; s < int(sections_.size()); ++s) {
        const Section& sec = sections_[size_t(s)];
        if (point.y() < sec.top || point.y() >= sec.bottom) {
            continue;
        }
        // upper_bound finds the first row top past y, and the row before it is the candidate. With
        // rowTops 60 and 104 and heights of 44: y = 100 gives row 0, y = 50 lies in the header and
        // gives none, and y = 150 lies in the footer and gives none.
        auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), point.y());
        if (it == sec.rowTops.begin()) {
            return std::nullopt;
        }
        const int r = int(std::distance(sec.rowTops.begin(), it)) - 1;
        if (point.y() < sec.rowTops[size_t(r)] + sec.rowHeights[size_t(r)]) {
            return IndexPath{s, r};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::shared_ptr<View> TableView::headerViewForSection(int section)
{
    // The table is loaded first, so a section's header exists if one was made.
    ensureLoaded();
    auto it = headers_.find(section);
    return it == headers_.end() ? nullptr : it->second;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated)
{
    ensureLoaded();
    if (!isValid(indexPath)) {
        qWarning() << "TableView: cannot scroll to row" << indexPath.row << "of section" << indexPath.section;
        return;
    }
    const QRectF r = rectForRowAtIndexPath(indexPath);
    const EdgeInsets inset = contentInset();
    // visibleHeight excludes both insets. For Middle, a row at 500 with height 44 and a
    // visibleHeight of 400 gives y = 522 - 200 = 322 when the inset is 0.
    const double visibleHeight = bounds().height() - inset.top - inset.bottom;
    double y = contentOffset().y();
    switch (position) {
    case TableViewScrollPosition::Top:
        y = r.top() - inset.top;
        break;
    case TableViewScrollPosition::Middle:
        y = r.center().y() - inset.top - visibleHeight / 2;
        break;
    case TableViewScrollPosition::Bottom:
        y = r.bottom() - inset.top - visibleHeight;
        break;
    // None scrolls only when the row lies partly outside, and then just far enough to show it.
    case TableViewScrollPosition::None:
        if (r.top() < y + inset.top) {
            y = r.top() - inset.top;
        } else if (r.bottom() > y + inset.top + visibleHeight) {
            y = r.bottom() - inset.top - visibleHeight;
        }
        break;
    }
    // The offset is clamped so a row near either end does not scroll past the content.
    y = std::clamp(y, minimumContentOffset().y(), maximumContentOffset().y());
    setContentOffset(QPointF(contentOffset().x(), y), animated);
}

// ---- selection ----

void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated, TableViewScrollPosition position)
{
    // The list scrolls only when selectIndexPath returns true and a position other than None is
    // given.
    if (selectIndexPath(indexPath, animated) && position != TableViewScrollPosition::None) {
        scrollToRowAtIndexPath(indexPath, position, animated);
    }
}

void TableView::tellDelegateDeselected(const IndexPath& indexPath)
{
    // With no delegate, nothing is told.
    if (auto* d = delegate()) {
        d->didDeselectRowAtIndexPath(*this, indexPath);
    }
}

void TableView::tellDelegateSelected(const IndexPath& indexPath)
{
    if (auto* d = delegate()) {
        d->didSelectRowAtIndexPath(*this, indexPath);
    }
}

} // namespace platform
