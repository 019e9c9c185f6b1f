// The window repaints only what changed. Views whose drawing leaves out what
// such a repaint cannot change (picture bands, flip cards) must leave the
// screen exactly as a whole repaint does.
#include "TestSupport.h"
#include "platform/FlipNumberView.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/View.h"
#include "platform/Window.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QGraphicsView>
#include <QImage>

#include <gtest/gtest.h>

using platform::FlipNumberView;
using platform::View;

namespace {

// Counts its drawings, to tell a partial repaint from a whole one.
class CountingView : public View {
public:
    using View::View;
    int drawn = 0;
    void draw(QPainter&, const QRectF&) override { ++drawn; }
};

QImage shownPixels(platform::Window& window)
{
    QBackingStore* store = window.graphicsView()->viewport()->backingStore();
    const QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    return static_cast<const QImage*>(device)->copy();
}

// What the window paints by itself once posted events are delivered: the
// scene's changes, then the viewport's repaint of them.
void paintChanges()
{
    for (int delivery = 0; delivery < 4; ++delivery)
        QCoreApplication::sendPostedEvents();
}

} // namespace

TEST(PartialRepaint, AFlipRepaintedAloneLeavesTheScreenAsAWholeRepaintDoes)
{
    testsupport::VirtualClock clock;
    auto window = std::make_shared<platform::Window>();
    window->setBackgroundColor(Qt::white);
    // A picture of more lines than a band, at points between device pixels,
    // and a counter over it; a view far from both.
    auto picture = std::make_shared<platform::ImageView>(QRectF(40.3, 60.6, 187, 144));
    picture->setImage(platform::Image::named(QStringLiteral("mapporder_1.png")));
    auto counter = std::make_shared<FlipNumberView>(2, QStringLiteral("StopwatchGreen"), QRectF(88.4, 169.3, 30, 25));
    counter->setReverseFlippingAllowed(false);
    counter->setValue(42);
    auto far = std::make_shared<CountingView>(QRectF(700, 500, 40, 40));
    window->addSubview(picture);
    window->addSubview(counter);
    window->addSubview(far);
    window->makeKeyAndVisible();
    ASSERT_FALSE(picture->image().isNull());
    QGraphicsView& view = *window->graphicsView();
    ASSERT_TRUE(testsupport::waitFor([&] {
        view.viewport()->repaint();
        return !shownPixels(*window).isNull();
    }));

    const double beat = FlipNumberView::kFlipDuration / FlipNumberView::kFlipSteps;
    struct Row {
        const char* name;
        qint64 value;
        double after; // seconds into the flip
    } rows[] = {{"the units card, at its first picture", 43, 0},
                {"the units card, midway", 44, 2 * beat},
                {"both cards, midway", 50, 2 * beat},
                {"both cards, at their last picture", 61, 4 * beat}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        paintChanges();
        const int drawnBefore = far->drawn;
        counter->setValue(row.value, true);
        clock.advance(row.after);
        ASSERT_NE(counter->flipDirection(), FlipNumberView::FlipDirection::None);
        paintChanges();
        EXPECT_EQ(far->drawn, drawnBefore); // the repaint was of the counter alone
        const QImage partly = shownPixels(*window);
        view.viewport()->repaint();
        EXPECT_TRUE(shownPixels(*window) == partly);
        counter->setValue(row.value); // the flip ends
    }
}
