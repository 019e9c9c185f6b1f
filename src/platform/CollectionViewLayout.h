#pragma once

#include "platform/IndexPath.h"
#include "platform/ScrollView.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace platform {

class CollectionView;
class CollectionViewDelegateFlowLayout;

// Where a layout puts one element, in the collection view's content.
struct CollectionViewLayoutAttributes {
    // Empty for a cell; the element kind for a supplementary view.
    QString elementKind;
    IndexPath indexPath;
    QRectF frame;
    bool isCell() const { return elementKind.isEmpty(); }
};

// Decides where every element of a collection view goes. A layout works
// everything out in prepareLayout (from the collection view's bounds and its
// data source and delegate), and answers from that until the next one. The
// collection view prepares it again after a reload, an update, a change of
// its width or height, or invalidateLayout.
class CollectionViewLayout {
public:
    virtual ~CollectionViewLayout();

    CollectionView* collectionView() const { return collectionView_; }

    virtual void prepareLayout() = 0;
    // The prepared content size; a subclass may change what it reports.
    virtual QSizeF collectionViewContentSize() const { return contentSize_; }
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const QRectF& rect) const;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) const;
    std::optional<CollectionViewLayoutAttributes>
    layoutAttributesForSupplementaryView(const QString& kind, const IndexPath& indexPath) const;
    // Asks the collection view to lay out again on its next layout pass.
    void invalidateLayout();

protected:
    // What prepareLayout worked out.
    void setPrepared(std::vector<CollectionViewLayoutAttributes> attributes, const QSizeF& contentSize);
    // The collection view's delegate as the flow layouts ask it (none when it
    // does not answer their questions).
    CollectionViewDelegateFlowLayout* flowDelegate() const;
    int itemCount() const;

private:
    friend class CollectionView;
    CollectionView* collectionView_ = nullptr;
    std::vector<CollectionViewLayoutAttributes> attributes_;
    QSizeF contentSize_;
};

enum class CollectionViewScrollDirection { Vertical, Horizontal };

// Items in lines: rows one under the other (vertical) or columns side by side
// (horizontal). A line takes as many items as fit between the section
// insets; its items are spread so that the line is filled from inset to
// inset, and a lone item is centred. An optional header comes before the
// section, as wide (vertical) or as tall (horizontal) as the collection.
// Page-sized items with spacing 0 and paging on make a horizontal pager.
class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    CollectionViewScrollDirection scrollDirection() const { return scrollDirection_; }
    void setScrollDirection(CollectionViewScrollDirection direction);
    QSizeF itemSize() const { return itemSize_; }
    void setItemSize(const QSizeF& size);
    QSizeF headerReferenceSize() const { return headerReferenceSize_; }
    void setHeaderReferenceSize(const QSizeF& size);
    // Between lines (rows, or columns of a horizontal layout).
    double minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(double spacing);
    // Between items of one line.
    double minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(double spacing);
    EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(const EdgeInsets& inset);

    void prepareLayout() override;

private:
    CollectionViewScrollDirection scrollDirection_ = CollectionViewScrollDirection::Vertical;
    QSizeF itemSize_{50, 50};
    QSizeF headerReferenceSize_{0, 0};
    double minimumLineSpacing_ = 10;
    double minimumInteritemSpacing_ = 10;
    EdgeInsets sectionInset_;
};

// Columns of equal width that items of different heights fill from the top,
// each item going to the column that is shortest at that moment (the
// leftmost of equally short ones), at the height its size gives; an item
// narrower than the column keeps its width at the column's left edge, a
// wider one is as wide as the column. Vertical only. An item whose size
// nobody gives is as tall as the column is wide.
class CollectionViewWaterfallLayout : public CollectionViewLayout {
public:
    int columnCount() const { return columnCount_; }
    void setColumnCount(int count);
    EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(const EdgeInsets& inset);
    double minimumColumnSpacing() const { return minimumColumnSpacing_; }
    void setMinimumColumnSpacing(double spacing);
    // Between items of one column.
    double minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(double spacing);
    // Width of each column in the collection's present width.
    double columnWidth() const;

    void prepareLayout() override;

private:
    int columnCount_ = 2;
    EdgeInsets sectionInset_;
    double minimumColumnSpacing_ = 10;
    double minimumInteritemSpacing_ = 10;
};

} // namespace platform
