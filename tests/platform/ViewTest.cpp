/*
 * Tests of platform::View cover subview ordering and reparenting, geometry and coordinate
 * conversion, hit testing, deferred layout, size-to-fit, masks, background patterns, corner radii,
 * borders, and how the window's scene paints. Each test builds a small tree with make(), changes
 * one thing, and then checks the subview order, a geometric result or the pixels of a snapshot.
 * Tests that depend on deferred passes hold a testsupport::VirtualClock, and the layout test calls
 * advance on it to run those passes.
 */
#include "platform/View.h"
#include "platform/Image.h"
#include "platform/Window.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <numbers>

using platform::View;

namespace {
// The tag defaults to 0, so tests that look views up by tag give them distinct non-zero tags.
std::shared_ptr<View> make(double x, double y, double w, double h, int tag = 0)
{
    auto v = std::make_shared<View>(QRectF(x, y, w, h));
    v->setTag(tag);
    return v;
}

// Lists the tags of the direct subviews in subviews() order, which runs from back to front, so a
// stacking order can be compared as a plain vector.
std::vector<int> tags(const View& v)
{
    std::vector<int> out;
    for (const auto& s : v.subviews()) {
        out.push_back(s->tag());
    }
    return out;
}
} // namespace

TEST(View, SubviewOrderOperations)
{
    auto root = make(0, 0, 100, 100);
    auto a = make(0, 0, 10, 10, 1), b = make(0, 0, 10, 10, 2), c = make(0, 0, 10, 10, 3);
    root->addSubview(a);
    root->addSubview(b);
    // Index 0 is the back, so {1,2} becomes {3,1,2}.
    root->insertSubview(c, 0);
    EXPECT_EQ(tags(*root), (std::vector<int>{3, 1, 2}));
    // Moves c to the end: {3,1,2} becomes {1,2,3}.
    root->bringSubviewToFront(c.get());
    EXPECT_EQ(tags(*root), (std::vector<int>{1, 2, 3}));
    // Moves b to index 0: {1,2,3} becomes {2,1,3}.
    root->sendSubviewToBack(b.get());
    EXPECT_EQ(tags(*root), (std::vector<int>{2, 1, 3}));
    // b is already a subview, so it is taken out and put back after a: {2,1,3} becomes {1,3}, then
    // {1,2,3}.
    root->insertSubviewAbove(b, a.get());
    EXPECT_EQ(tags(*root), (std::vector<int>{1, 2, 3}));
    // c is taken out and put before a: {1,2,3} becomes {1,2}, then {3,1,2}.
    root->insertSubviewBelow(c, a.get());
    EXPECT_EQ(tags(*root), (std::vector<int>{3, 1, 2}));

    // Moving a view to another superview takes it from the first.
    auto other = make(0, 0, 50, 50, 9);
    other->addSubview(a);
    EXPECT_EQ(tags(*root), (std::vector<int>{3, 2}));
    EXPECT_EQ(a->superview(), other.get());
    root->addSubview(other);
    // a is a grandchild through other here, so viewWithTag searches deeper than the direct
    // subviews.
    EXPECT_EQ(root->viewWithTag(1), a);
    EXPECT_EQ(root->viewWithTag(42), nullptr);
    a->removeFromSuperview();
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_TRUE(other->subviews().empty());
    // A view cannot become its own ancestor.
    other->addSubview(root);
    // other is already under root, so adding root to it would make a cycle, and the call leaves
    // root parentless.
    EXPECT_EQ(root->superview(), nullptr);
}

TEST(View, FrameBoundsCenterAndTransform)
{
    auto v = make(10, 20, 100, 50);
    // The centre is the origin plus half the size: (10+50, 20+25).
    EXPECT_EQ(v->center(), QPointF(60, 45));
    EXPECT_EQ(v->bounds(), QRectF(0, 0, 100, 50));
    v->setTransform(platform::makeScale(2, 2));
    // Scaling by 2 about the centre (60,45) gives a 200 x 100 frame at (60-100, 45-50). Bounds
    // stay in untransformed local units.
    EXPECT_EQ(v->frame(), QRectF(-40, -5, 200, 100));
    EXPECT_EQ(v->bounds(), QRectF(0, 0, 100, 50));
    v->setTransform(QTransform());
    v->setBounds(QRectF(30, 0, 100, 50)); // scrolled: the frame stays
    EXPECT_EQ(v->frame(), QRectF(10, 20, 100, 50));
}

TEST(View, ConvertsBetweenViewsThroughScrollOffsetsAndTransforms)
{
    auto window = std::make_shared<platform::Window>();
    auto outer = make(100, 100, 200, 200);
    auto inner = make(10, 10, 50, 50);
    window->addSubview(outer);
    outer->addSubview(inner);
    // A nullptr target means window coordinates: inner's origin (10,10) plus outer's origin
    // (100,100).
    EXPECT_EQ(inner->convertPoint(QPointF(0, 0), nullptr), QPointF(110, 110));
    EXPECT_EQ(inner->convertPoint(QPointF(0, 0), outer.get()), QPointF(10, 10));
    outer->setBounds(QRectF(0, 5, 200, 200)); // scrolled down by 5
    // A bounds origin of y=5 shifts outer's content up by 5, so inner's origin appears at y=105.
    EXPECT_EQ(inner->convertPoint(QPointF(0, 0), nullptr), QPointF(110, 105));
    EXPECT_EQ(outer->convertPointFromView(QPointF(110, 105), nullptr), QPointF(10, 10));

    outer->setBounds(QRectF(0, 0, 200, 200));
    outer->setTransform(platform::makeRotation(std::numbers::pi / 2)); // about its centre (200, 200)
    // Local (200,100) lies 100 to the right of outer's centre. A quarter turn maps the offset
    // (100,0) to (0,100), which gives (200,300).
    const QPointF p = outer->convertPoint(QPointF(200, 100), nullptr); // right middle edge
    EXPECT_NEAR(p.x(), 200, 1e-9);
    EXPECT_NEAR(p.y(), 300, 1e-9);
    const QRectF r = inner->convertRect(inner->bounds(), outer.get());
    // Converting into the direct superview goes only through inner's own frame, so outer's
    // rotation has no effect.
    EXPECT_EQ(r, QRectF(10, 10, 50, 50));
}

TEST(View, HitTestSkipsHiddenTransparentAndNonInteractiveViews)
{
    struct Case {
        const char* name;
        std::function<void(View&)> change;
        bool hitsChild;
    };
    const std::vector<Case> cases = {
        {"plain", [](View&) {}, true},
        {"hidden", [](View& v) { v.setHidden(true); }, false},
        {"transparent", [](View& v) { v.setAlpha(0.005); }, false},
        {"faint but visible", [](View& v) { v.setAlpha(0.02); }, true},
        {"not interactive", [](View& v) { v.setUserInteractionEnabled(false); }, false},
        {"moved away", [](View& v) { v.setCenter(QPointF(500, 500)); }, false},
    };
    for (const auto& c : cases) {
        auto root = make(0, 0, 300, 300);
        auto child = make(50, 50, 100, 100);
        auto grandchild = make(0, 0, 20, 20);
        child->addSubview(grandchild);
        root->addSubview(child);
        // Only the child is changed. The grandchild must follow because it inherits the change.
        c.change(*child);
        // (100,100) lies inside the child (50..150) but outside the grandchild, which covers
        // 50..70 in root coordinates.
        View* hit = root->hitTest(QPointF(100, 100));
        EXPECT_EQ(hit, c.hitsChild ? child.get() : root.get()) << c.name;
        // Subviews go with their parent.
        hit = root->hitTest(QPointF(55, 55));
        EXPECT_EQ(hit, c.hitsChild ? grandchild.get() : root.get()) << c.name;
    }
}

TEST(View, HitTestRespectsTransformsStackingAndBounds)
{
    auto root = make(0, 0, 400, 400);
    auto back = make(100, 100, 100, 100, 1);
    auto front = make(150, 150, 100, 100, 2);
    root->addSubview(back);
    root->addSubview(front);
    // Both views cover (160,160), and the one added last, which is frontmost, wins.
    EXPECT_EQ(root->hitTest({160, 160}), front.get());
    root->bringSubviewToFront(back.get());
    EXPECT_EQ(root->hitTest({160, 160}), back.get());

    // Scaled up twice about its centre (150, 150): it now covers 50..250.
    back->setTransform(platform::makeScale(2, 2));
    EXPECT_EQ(root->hitTest({60, 60}), back.get());
    // Scaling by 0.5 about (150,150) shrinks back to 125..175. That leaves (120,120) over root
    // alone and (180,180) over front only.
    back->setTransform(platform::makeScale(0.5, 0.5)); // 125..175
    EXPECT_EQ(root->hitTest({120, 120}), root.get());
    EXPECT_EQ(root->hitTest({180, 180}), front.get());

    // A subview sticking out of its parent is not hit outside the parent.
    auto out = make(90, 90, 50, 50, 3);
    // out covers 240..290 in root coordinates, but its parent front ends at 250. So (260,260)
    // falls through to root.
    front->addSubview(out);
    EXPECT_EQ(root->hitTest({245, 245}), out.get());
    EXPECT_EQ(root->hitTest({260, 260}), root.get());
}

TEST(View, LayoutRunsOnTheNextPassAfterASizeChange)
{
    testsupport::VirtualClock clock;
    struct Counting : View {
        using View::View;
        int layouts = 0;
        void layoutSubviews() override { ++layouts; }
    };
    auto v = std::make_shared<Counting>(QRectF(0, 0, 10, 10));
    // Flushes any layout left pending from construction, so counts are taken relative to before.
    clock.advance(0);
    const int before = v->layouts;
    v->setFrame(QRectF(0, 0, 20, 20));
    // Two size changes before the next pass merge into one layout.
    v->setFrame(QRectF(0, 0, 30, 20));
    EXPECT_EQ(v->layouts, before);
    clock.advance(0);
    EXPECT_EQ(v->layouts, before + 1);
    v->setCenter(QPointF(100, 100)); // a move alone needs no layout
    clock.advance(0);
    EXPECT_EQ(v->layouts, before + 1);
    v->setNeedsLayout();
    // layoutIfNeeded runs the pending layout at once, with no clock advance.
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, before + 2);
}

TEST(View, SizeToFitKeepsTheOrigin)
{
    struct Fitting : View {
        using View::View;
        // Returns 40 x 12 for any proposed size, so the test checks only that sizeToFit keeps the
        // origin (10,20).
        QSizeF sizeThatFits(const QSizeF&) const override { return {40, 12}; }
    };
    auto v = std::make_shared<Fitting>(QRectF(10, 20, 100, 100));
    v->sizeToFit();
    EXPECT_EQ(v->frame(), QRectF(10, 20, 40, 12));
}

TEST(View, MaskKeepsOnlyWhatItCoversAndFollowsItsMoves)
{
    auto window = std::make_shared<platform::Window>();
    window->setBackgroundColor(Qt::white);
    auto bar = std::make_shared<View>(QRectF(100, 100, 40, 200));
    bar->setBackgroundColor(Qt::red);
    window->addSubview(bar);
    auto mask = std::make_shared<View>(QRectF(0, 0, 40, 200));
    mask->setBackgroundColor(Qt::black);
    bar->setMaskView(mask);
    EXPECT_EQ(QColor(window->snapshot().pixel(120, 120)), QColor(Qt::red));

    // Moved down by half: the top half of the bar no longer shows.
    mask->setTransform(platform::makeTranslation(0, 100));
    const QImage shot = window->snapshot();
    EXPECT_EQ(QColor(shot.pixel(120, 120)), QColor(Qt::white));
    EXPECT_EQ(QColor(shot.pixel(120, 250)), QColor(Qt::red));
}

TEST(ViewPatternTest, ATiledPictureRepeatsFromTheTopLeftOverTheBackgroundColour)
{
    // A 10 x 10 point tile at double density: its top half red, the rest clear.
    QImage tile(20, 20, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.fillRect(QRect(0, 0, 20, 10), Qt::red);
    p.end();
    auto view = std::make_shared<platform::View>(QRectF(0, 0, 35, 35));
    view->setBackgroundColor(Qt::blue);
    // The expectation is the same for both image ratios, so the tile's size in points comes from
    // the scale passed to fromQImage: 20 pixels at 2.0 is 10 points, and its red top 10 pixels are
    // 5 points.
    for (double pixelRatio : {1.0, 2.0}) { // 2: as read from an "@2x" file
        SCOPED_TRACE(pixelRatio);
        tile.setDevicePixelRatio(pixelRatio);
        view->setBackgroundPattern(platform::Image::fromQImage(tile, 2.0));
        const QImage shot = view->snapshotImage(1.0).convertToFormat(QImage::Format_ARGB32);
        for (int y : {2, 12, 22, 32}) {
            SCOPED_TRACE(y);
            for (int x : {2, 12, 22, 32}) {
                // Each sampled y is 2 points into a 10-point tile row. The columns repeat alike,
                // so x does not enter the expectation.
                const QColor expected = (y % 10) < 5 ? QColor(Qt::red) : QColor(Qt::blue);
                EXPECT_EQ(QColor(shot.pixel(x, y)), expected) << x;
            }
        }
    }
    // An empty Image removes the pattern, leaving only the background colour.
    view->setBackgroundPattern(platform::Image());
    EXPECT_EQ(QColor(view->snapshotImage(1.0).pixel(2, 2)), QColor(Qt::blue));
}

TEST(ViewCornerTest, ARadiusOverHalfTheShorterSideMakesAPillNotAnEllipse)
{
    auto view = std::make_shared<platform::View>(QRectF(0, 0, 100, 20));
    view->setBackgroundColor(Qt::red);
    view->setCornerRadius(50); // half the width
    // The 20-point height limits the drawn radius to 10, so the ends are half circles.
    const QImage shot = view->snapshotImage(1.0).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(QColor(shot.pixel(12, 2)), QColor(Qt::red)); // the straight edge starts 10 in
    EXPECT_EQ(QColor(shot.pixel(50, 1)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(shot.pixel(1, 1)), 0); // the round end
    // The getter reports the value that was set, not the one used in drawing.
    EXPECT_EQ(view->cornerRadius(), 50.0);
}

TEST(View, TheBorderLiesOverTheSubviews)
{
    testsupport::VirtualClock clock;
    platform::Window window;
    window.setBackgroundColor(Qt::black);
    auto ring = std::make_shared<View>(QRectF(100, 100, 100, 100));
    ring->setBorderWidth(6);
    ring->setBorderColor(Qt::white);
    ring->setCornerRadius(50);
    ring->setClipsToBounds(true);
    // The picture reaches 10 past every side of the ring and is cut to the circle by
    // clipsToBounds.
    auto picture = std::make_shared<View>(QRectF(-10, -10, 120, 120));
    picture->setBackgroundColor(Qt::red);
    ring->addSubview(picture);
    window.addSubview(ring);

    // On screen (the scene) and drawn by hand (renderInContext) alike.
    const QImage onScreen = window.snapshot(1.0);
    // (150,102) is 2 points inside the ring's top edge, within the 6-point border, which is drawn
    // over the red picture.
    EXPECT_EQ(onScreen.pixelColor(150, 102), QColor(Qt::white));
    EXPECT_EQ(onScreen.pixelColor(150, 150), QColor(Qt::red));
    // (103,103) lies near the square's corner but outside the radius-50 circle, so the window
    // shows through.
    EXPECT_EQ(onScreen.pixelColor(103, 103), QColor(Qt::black)); // outside the circle
    const QImage drawn = ring->snapshotImage(1.0);
    EXPECT_EQ(drawn.pixelColor(50, 2), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(50, 50), QColor(Qt::red));

    ring->setBorderColor(Qt::blue);
    EXPECT_EQ(window.snapshot(1.0).pixelColor(150, 102), QColor(Qt::blue));
}

namespace {
// Counts its drawings and, as Qt's raster engine does with a large fill,
// hands a piece of work to the global thread pool and waits for it.
class PoolDrawingView : public View {
public:
    using View::View;
    // Draws, counts the drawing, then starts a task on the global pool and blocks until it has
    // run, recording the thread that ran it.
    void draw(QPainter& painter, const QRectF& rect) override
    {
        View::draw(painter, rect);
        ++drawings;
        QSemaphore done;
        QThreadPool::globalInstance()->start([this, &done] {
            workOn = QThread::currentThread();
            done.release();
        });
        // Blocks until the task releases the semaphore, so the stack semaphore it references stays
        // alive while it runs.
        done.acquire();
    }
    int drawings = 0;
    QThread* workOn = nullptr;
};
} // namespace

TEST(ViewPaintingTest, TheWindowsPaintsDoTheGlobalPoolsWorkThemselves)
{
    testsupport::VirtualClock clock;
    platform::Window window;
    auto view = std::make_shared<PoolDrawingView>(QRectF(10, 10, 50, 50));
    view->setBackgroundColor(Qt::red);
    window.addSubview(view);

    window.snapshot();
    EXPECT_EQ(view->drawings, 1);
    EXPECT_EQ(view->workOn, QThread::currentThread());

    view->workOn = nullptr;
    // Painting the viewport may draw the view more than once, hence the lower bound.
    window.graphicsView()->viewport()->grab(); // the paint event the screen gets
    EXPECT_GE(view->drawings, 2);
    EXPECT_EQ(view->workOn, QThread::currentThread());

    // Elsewhere the pool's work still goes to the pool.
    QSemaphore done;
    // The pool thread writes this value while the test thread reads it.
    std::atomic<QThread*> workOn{nullptr};
    QThreadPool::globalInstance()->start([&] {
        workOn = QThread::currentThread();
        done.release();
    });
    done.acquire();
    // Outside the window's painting, the task runs on a pool thread.
    EXPECT_NE(workOn.load(), QThread::currentThread());
}

TEST(ViewPaintingTest, AViewItsClippingAncestorCutsAwayIsNotDrawn)
{
    testsupport::VirtualClock clock;
    platform::Window window;
    window.setBackgroundColor(Qt::white);
    auto card = std::make_shared<View>(QRectF(100, 100, 200, 200));
    card->setCornerRadius(10);
    card->setClipsToBounds(true);
    window.addSubview(card);
    // Zoomed as a row that grows into its place: one beside the card, one
    // across its edge, one beside it but unclipped.
    auto beside = std::make_shared<PoolDrawingView>(QRectF(300, 20, 60, 40));
    // Scaled 2.25 about its centre (330,40), beside covers card x 262.5..397.5, which is wholly
    // right of the card's 200-point width. It is therefore skipped and not drawn.
    beside->setTransform(QTransform::fromScale(2.25, 2.25));
    beside->setBackgroundColor(Qt::red);
    // At 180..240 it crosses the card's right edge at 200, so it is drawn and clipped.
    auto across = std::make_shared<PoolDrawingView>(QRectF(180, 20, 60, 40));
    across->setBackgroundColor(Qt::blue);
    card->addSubview(beside);
    card->addSubview(across);
    auto free = std::make_shared<PoolDrawingView>(QRectF(400, 400, 50, 50));
    free->setBackgroundColor(Qt::green);
    window.addSubview(free);

    const QImage shot = window.snapshot();
    EXPECT_EQ(beside->drawings, 0);
    EXPECT_EQ(across->drawings, 1);
    EXPECT_EQ(free->drawings, 1);
    // Window (290,130) is card (190,30), which is inside across. Window (310,130) is card x 210,
    // which is clipped away.
    EXPECT_EQ(QColor(shot.pixel(290, 130)), QColor(Qt::blue));
    EXPECT_EQ(QColor(shot.pixel(310, 130)), QColor(Qt::white));
    EXPECT_EQ(QColor(shot.pixel(420, 420)), QColor(Qt::green));
}
