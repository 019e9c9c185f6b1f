#include "community/QVWaterfallLayout.h"

void QVWaterfallLayout::setMinScrollSize(const QSizeF& size)
{
    minScrollSize_ = size;
    invalidateLayout();
}

QSizeF QVWaterfallLayout::collectionViewContentSize() const
{
    return raisedToMinimum(CollectionViewWaterfallLayout::collectionViewContentSize(), minScrollSize_);
}

QSizeF QVWaterfallLayout::raisedToMinimum(const QSizeF& content, const QSizeF& minimum)
{
    // Strictly smaller: a content exactly as high as the minimum keeps its
    // height.
    if (content.height() < minimum.height())
        return QSizeF(content.width(), minimum.height() + 1);
    return content;
}
