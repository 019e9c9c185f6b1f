#pragma once

#include "platform/CollectionView.h"

#include <QSizeF>

// The flow layout of the comment list: like QVWaterfallLayout it never
// reports a content height below minScrollSize's height, so that a short
// list can still be pulled down. The list sets the minimum each time it
// appears.
class QVCollectionViewFlowLayout : public platform::CollectionViewFlowLayout {
public:
    // Only the height is read; zero until set.
    QSizeF minScrollSize() const { return minScrollSize_; }
    void setMinScrollSize(const QSizeF& size);

    // platform::CollectionViewLayout
    QSizeF collectionViewContentSize() const override;

private:
    QSizeF minScrollSize_{0, 0};
};
