/*
 * Stores the prepared element frames and content size for a layout and answers lookups from them,
 * and defines two concrete layouts: a flow layout that fills lines and a waterfall layout that
 * fills the shortest column. Each prepareLayout reads the collection view's bounds and the item
 * count of section 0. Where the delegate is a flow delegate, it also reads that delegate's
 * per-item and per-section answers, then hands the finished frames to setPrepared. The lookups
 * only scan what was last prepared, so they go stale until prepareLayout runs again. Each setter
 * therefore calls invalidateLayout, which marks the collection view's layout invalid and asks for
 * a layout pass.
 */
#include "platform/CollectionViewLayout.h"

#include "platform/CollectionView.h"

#include <algorithm>

namespace platform {

CollectionViewLayout::~CollectionViewLayout() = default;

void CollectionViewLayout::setPrepared(std::vector<CollectionViewLayoutAttributes> attributes,
                                       const QSizeF& contentSize)
{
    // Replaces the whole prepared set; every lookup below scans only this vector, in the order
    // prepareLayout produced it.
    attributes_ = std::move(attributes);
    contentSize_ = contentSize;
}

std::vector<CollectionViewLayoutAttributes>
CollectionViewLayout::layoutAttributesForElementsInRect(const QRectF& rect) const
{
    std::vector<CollectionViewLayoutAttributes> out;
    for (const auto& a : attributes_) {
        // Qt's intersects needs a non-empty overlap, so a frame of zero width or height, or one
        // only touching an edge of rect, is not returned.
        if (a.frame.intersects(rect)) {
            out.push_back(a);
        }
    }
    return out;
}

std::optional<CollectionViewLayoutAttributes>
CollectionViewLayout::layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) const
{
    for (const auto& a : attributes_) {
        // Only cells match, so a header at the same index path (the flow header uses item 0) is
        // skipped; the first match in prepared order wins.
        if (a.isCell() && a.indexPath == indexPath) {
            return a;
        }
    }
    return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes>
CollectionViewLayout::layoutAttributesForSupplementaryView(const QString& kind, const IndexPath& indexPath) const
{
    for (const auto& a : attributes_) {
        // Matches on kind and index path only; cells carry an empty kind, so an empty kind finds
        // cells as well.
        if (a.elementKind == kind && a.indexPath == indexPath) {
            return a;
        }
    }
    return std::nullopt;
}

void CollectionViewLayout::invalidateLayout()
{
    // With no collection view attached nothing is marked, and the prepared attributes stay as they
    // were.
    if (collectionView_) {
        // The flag makes the collection view's next layout pass run prepareLayout again;
        // setNeedsLayout then asks for that pass.
        collectionView_->layoutInvalid_ = true;
        collectionView_->setNeedsLayout();
    }
}

CollectionViewDelegateFlowLayout* CollectionViewLayout::flowDelegate() const
{
    // dynamic_cast gives null when the delegate does not derive from
    // CollectionViewDelegateFlowLayout, so the layouts then fall back to their own properties.
    return collectionView_ ? dynamic_cast<CollectionViewDelegateFlowLayout*>(collectionView_->delegate()) : nullptr;
}

// Only section 0 is counted; both layouts place items of that section alone.
int CollectionViewLayout::itemCount() const { return collectionView_ ? collectionView_->numberOfItemsInSection(0) : 0; }

void CollectionViewFlowLayout::setScrollDirection(CollectionViewScrollDirection direction)
{
    scrollDirection_ = direction;
    // Each setter stores the value and invalidates; nothing is worked out until the next
    // prepareLayout.
    invalidateLayout();
}

void CollectionViewFlowLayout::setItemSize(const QSizeF& size)
{
    itemSize_ = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setHeaderReferenceSize(const QSizeF& size)
{
    headerReferenceSize_ = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing)
{
    minimumLineSpacing_ = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing)
{
    minimumInteritemSpacing_ = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setSectionInset(const EdgeInsets& inset)
{
    sectionInset_ = inset;
    invalidateLayout();
}

void CollectionViewFlowLayout::prepareLayout()
{
    CollectionView* cv = collectionView();
    if (!cv) {
        // Without a collection view the layout holds no elements and a zero content size.
        setPrepared({}, {});
        return;
    }
    const QSizeF box = cv->bounds().size();
    CollectionViewDelegateFlowLayout* d = flowDelegate();
    // A delegate answer of nullopt falls back to the layout's own property via value_or, as does
    // having no flow delegate at all.
    const EdgeInsets inset = d ? d->insetForSectionAtIndex(*cv, *this, 0).value_or(sectionInset_) : sectionInset_;
    const double lineSpacing =
        d ? d->minimumLineSpacingForSectionAtIndex(*cv, *this, 0).value_or(minimumLineSpacing_) : minimumLineSpacing_;
    const double interitemSpacing =
        d ? d->minimumInteritemSpacingForSectionAtIndex(*cv, *this, 0).value_or(minimumInteritemSpacing_)
          : minimumInteritemSpacing_;
    const QSizeF header =
        d ? d->referenceSizeForHeaderInSection(*cv, *this, 0).value_or(headerReferenceSize_) : headerReferenceSize_;
    const int n = itemCount();
    // max keeps a negative count from wrapping to a huge size_t.
    std::vector<QSizeF> sizes(size_t(std::max(0, n)));
    for (int i = 0; i < n; ++i) {
        sizes[size_t(i)] =
            d ? d->sizeForItemAtIndexPath(*cv, *this, IndexPath::forItem(i, 0)).value_or(itemSize_) : itemSize_;
    }

    // Worked out along a line ("along") and across the lines ("across"):
    // x and y for a vertical layout, y and x for a horizontal one.
    const bool vertical = scrollDirection_ == CollectionViewScrollDirection::Vertical;
    auto along = [vertical](const QSizeF& s) { return vertical ? s.width() : s.height(); };
    auto across = [vertical](const QSizeF& s) { return vertical ? s.height() : s.width(); };
    auto rect = [vertical](double a, double c, double alongLength, double acrossLength) {
        return vertical ? QRectF(a, c, alongLength, acrossLength) : QRectF(c, a, acrossLength, alongLength);
    };
    const double lineLength = along(box);
    const double lineStart = vertical ? inset.left : inset.top;
    // Example for a vertical layout 320 wide with left and right insets of 16: lineLength 320,
    // lineStart 16, available 288.
    const double available = lineLength - lineStart - (vertical ? inset.right : inset.bottom);

    std::vector<CollectionViewLayoutAttributes> out;
    double position = 0;
    // The header spans the full line length from 0, ignoring the insets, and pushes the first line
    // down by its across extent; it is added only when that extent is positive.
    if (across(header) > 0) {
        out.push_back({CollectionView::elementKindSectionHeader(), IndexPath::forItem(0, 0),
                       rect(0, 0, lineLength, across(header))});
        position = across(header);
    }
    if (n > 0) {
        // The leading inset is added only when there are items, so an empty section's content is
        // just the header.
        position += vertical ? inset.top : inset.left;
        int first = 0;
        while (first < n) {
            int end = first;
            double used = 0;
            double sum = 0;
            double thickness = 0;
            while (end < n) {
                const double length = along(sizes[size_t(end)]);
                // The first item of a line is always taken, even if longer than available, so each
                // line holds at least one item and the outer loop always advances.
                const double wanted = end == first ? length : used + interitemSpacing + length;
                // The 1e-9 allowance lets items that fill the line exactly still fit despite
                // rounding. Example: available 288, items 80 long, spacing 10 give used 80, 170,
                // 260; a fourth would need 350, so the line holds three.
                if (end > first && wanted > available + 1e-9) {
                    break;
                }
                used = wanted;
                sum += length;
                thickness = std::max(thickness, across(sizes[size_t(end)]));
                ++end;
            }
            const int count = end - first;
            double a = lineStart;
            double gap = 0;
            if (count == 1) {
                // A lone item is centred: an 80-long item in 288 starts at 16 + (288 - 80) / 2 =
                // 120.
                a += (available - sum) / 2;
            } else {
                // The leftover length is split evenly between items, so the first starts at
                // lineStart and the last ends at the far inset; three items of 80 in 288 get a gap
                // of (288 - 240) / 2 = 24, not the spacing setting.
                gap = (available - sum) / (count - 1);
            }
            for (int i = first; i < end; ++i) {
                const QSizeF s = sizes[size_t(i)];
                // Items of one line share its middle.
                out.push_back({QString(), IndexPath::forItem(i, 0),
                               rect(a, position + (thickness - across(s)) / 2, along(s), across(s))});
                // Advances by the item and the computed gap; interitemSpacing only decided how
                // many items fit on the line.
                a += along(s) + gap;
            }
            // A line is as thick as its thickest item; line spacing is added only between lines,
            // not after the last.
            position += thickness;
            first = end;
            if (first < n) {
                position += lineSpacing;
            }
        }
        // The trailing inset closes the content; across the scroll direction the content size
        // keeps the collection's own extent.
        position += vertical ? inset.bottom : inset.right;
    }
    setPrepared(std::move(out), vertical ? QSizeF(box.width(), position) : QSizeF(position, box.height()));
}

void CollectionViewWaterfallLayout::setColumnCount(int count)
{
    // Clamped to at least 1, so columnWidth never divides by zero and bottoms is never empty.
    columnCount_ = std::max(1, count);
    invalidateLayout();
}

void CollectionViewWaterfallLayout::setSectionInset(const EdgeInsets& inset)
{
    sectionInset_ = inset;
    invalidateLayout();
}

void CollectionViewWaterfallLayout::setMinimumColumnSpacing(double spacing)
{
    minimumColumnSpacing_ = spacing;
    invalidateLayout();
}

void CollectionViewWaterfallLayout::setMinimumInteritemSpacing(double spacing)
{
    minimumInteritemSpacing_ = spacing;
    invalidateLayout();
}

double CollectionViewWaterfallLayout::columnWidth() const
{
    const double width = collectionView() ? collectionView()->bounds().width() : 0;
    // Example: width 320, insets 10 and 10, 2 columns, spacing 10 give room 290 and columns 145
    // wide; a negative room gives width 0.
    const double room = width - sectionInset_.left - sectionInset_.right - (columnCount_ - 1) * minimumColumnSpacing_;
    return std::max(0.0, room / columnCount_);
}

void CollectionViewWaterfallLayout::prepareLayout()
{
    CollectionView* cv = collectionView();
    if (!cv) {
        setPrepared({}, {});
        return;
    }
    CollectionViewDelegateFlowLayout* d = flowDelegate();
    const double width = columnWidth();
    const int n = itemCount();
    // Every column's bottom starts at the top inset and holds the y where the next item in that
    // column would go.
    std::vector<double> bottoms(size_t(columnCount_), sectionInset_.top);
    std::vector<CollectionViewLayoutAttributes> out;
    for (int i = 0; i < n; ++i) {
        const IndexPath ip = IndexPath::forItem(i, 0);
        const QSizeF size =
            d ? d->sizeForItemAtIndexPath(*cv, *this, ip).value_or(QSizeF(width, width)) : QSizeF(width, width);
        const double height = size.height();
        // An item narrower than its column keeps its own width, at the
        // column's left edge; a wider one (or one of no width) fills it.
        const double itemWidth = size.width() > 0 ? std::min(width, size.width()) : width;
        // min_element gives the first of equal ones: the leftmost column.
        const auto shortest = std::min_element(bottoms.begin(), bottoms.end());
        const int column = int(std::distance(bottoms.begin(), shortest));
        out.push_back({QString(), ip,
                       QRectF(sectionInset_.left + column * (width + minimumColumnSpacing_), *shortest, itemWidth,
                              std::max(0.0, height))});
        *shortest += std::max(0.0, height) + minimumInteritemSpacing_;
    }
    double height = sectionInset_.top;
    if (n > 0) {
        // Takes back the spacing added after the last item of the tallest column; with no items
        // the height is just the top inset.
        height = *std::max_element(bottoms.begin(), bottoms.end()) - minimumInteritemSpacing_;
    }
    // The content width follows the collection's width, so this layout never scrolls sideways.
    setPrepared(std::move(out), QSizeF(cv->bounds().width(), height + sectionInset_.bottom));
}

} // namespace platform
