/*
 * Checks that the flow layout and the waterfall layout, each set up as one column of 400 x 100
 * items with no spacing, report the same content height in a 400 x 300 collection view. When the
 * items are shorter than the minimum scroll height, that height is the minimum plus one; otherwise
 * it is the items' own height. Each case builds fresh layouts and runs both of them against one
 * data source and one delegate.
 */
#include "community/QVCollectionViewFlowLayout.h"
#include "community/QVWaterfallLayout.h"

#include "platform/Window.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Data source whose item count is set per case; every cell is dequeued under the "Cell"
// identifier.
struct Items : platform::CollectionViewDataSource {
    int count = 0;
    int numberOfItemsInSection(platform::CollectionView&, int) override { return count; }
    std::shared_ptr<platform::CollectionViewCell> cellForItemAtIndexPath(platform::CollectionView& cv,
                                                                         const platform::IndexPath& ip) override
    {
        return cv.dequeueReusableCell(QStringLiteral("Cell"), ip);
    }
};

} // namespace

// A list shorter than its view can still be pulled down: the layouts report
// at least the minimum height plus one point.
TEST(MinimumHeightLayoutsTest, ShortContentReportsTheMinimumPlusOne)
{
    testsupport::VirtualClock clock;
    struct Case {
        const char* name;
        int items;        // 100-point items, no insets or spacing
        double minimum;   // minScrollSize height; negative: never set
        double expected;
    };
    // Worked numbers with 100-point items: 3 items give 300, which is below 500 and so becomes
    // 501; 5 items give exactly 500, which is not raised; 7 give 700; with no minimum, 2 items
    // give 200 with no extra point.
    const Case cases[] = {
        {"empty list", 0, 500, 501},
        {"shorter than the minimum", 3, 500, 501},
        {"exactly the minimum stays", 5, 500, 500},
        {"longer than the minimum", 7, 500, 700},
        {"never set", 2, -1, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Items data;
        data.count = c.items;

        auto flow = std::make_shared<QVCollectionViewFlowLayout>();
        flow->setItemSize(QSizeF(400, 100));
        flow->setMinimumLineSpacing(0);
        auto waterfall = std::make_shared<QVWaterfallLayout>();
        waterfall->setColumnCount(1);
        waterfall->setMinimumInteritemSpacing(0);
        // A negative minimum skips both setters, so the layouts keep their defaults, which the
        // "never set" case expects to add nothing.
        if (c.minimum >= 0) {
            flow->setMinScrollSize(QSizeF(0, c.minimum));
            waterfall->setMinScrollSize(QSizeF(0, c.minimum));
        }
        // Gives every item 400 x 100, matching the flow layout's itemSize, so both layouts see the
        // same size from whichever source they read.
        struct Sizes : platform::CollectionViewDelegateFlowLayout {
            std::optional<QSizeF> sizeForItemAtIndexPath(platform::CollectionView&, platform::CollectionViewLayout&,
                                                         const platform::IndexPath&) override
            {
                return QSizeF(400, 100);
            }
        } sizes;
        for (std::shared_ptr<platform::CollectionViewLayout> layout :
             {std::static_pointer_cast<platform::CollectionViewLayout>(flow),
              std::static_pointer_cast<platform::CollectionViewLayout>(waterfall)}) {
            // Each layout gets its own view, so the two runs share only the data source and the
            // delegate.
            platform::CollectionView view(QRectF(0, 0, 400, 300), layout);
            view.setDataSource(&data);
            view.setDelegate(&sizes);
            view.reloadData();
            EXPECT_EQ(view.contentSize(), QSizeF(400, c.expected));
        }
    }
}
