/*
 * Stores the comment list's minimum scroll size and raises the flow layout's content height to it
 * through QVWaterfallLayout's shared rule.
 */
#include "community/QVCollectionViewFlowLayout.h"

#include "community/QVWaterfallLayout.h"

void QVCollectionViewFlowLayout::setMinScrollSize(const QSizeF& size)
{
    minScrollSize_ = size;
    invalidateLayout();
}

QSizeF QVCollectionViewFlowLayout::collectionViewContentSize() const
{
    return QVWaterfallLayout::raisedToMinimum(CollectionViewFlowLayout::collectionViewContentSize(), minScrollSize_);
}
