#pragma once

#include "platform/CollectionView.h"

#include <QSizeF>

// The waterfall layout of the forum's post grids. A grid shorter than its
// view could not be pulled down to refresh, so the layout never reports a
// content height below minScrollSize's height: a shorter content reports that
// height plus one point. The catalog container gives it its columns, insets,
// spacing and minimum size.
class QVWaterfallLayout : public platform::CollectionViewWaterfallLayout {
public:
    // Only the height is read; zero until set.
    QSizeF minScrollSize() const { return minScrollSize_; }
    void setMinScrollSize(const QSizeF& size);

    // platform::CollectionViewLayout
    QSizeF collectionViewContentSize() const override;

    // A content height below the minimum becomes the minimum plus one
    // point; the width stays.
    static QSizeF raisedToMinimum(const QSizeF& content, const QSizeF& minimum);

private:
    QSizeF minScrollSize_{0, 0};
};
