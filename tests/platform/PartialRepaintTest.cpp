// The window repaints only what changed. Views whose drawing leaves out what
// such a repaint cannot change (picture bands, flip cards) must leave the
// screen exactly as a whole repaint does.
#include "TestSupport.h"
#include "platform/FlipNumberView.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/View.h"
#include "platform/Window.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>

#include <functional>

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

namespace {

// The texts of a moving label: long, in a slanted face, with a shadow.
std::shared_ptr<platform::Label> movingLabel(const QRectF& frame, const QString& text)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setText(text);
    label->setFont(platform::Font::fontWithName(platform::facenames::kDidotItalic, 18));
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setShadowColor(QColor(200, 0, 0));
    label->setShadowOffset(QPointF(0, -3));
    return label;
}

// A circle with its names hanging below it, outside its frame.
std::shared_ptr<View> withHangingNames()
{
    auto button = std::make_shared<View>(QRectF(0, 0, 120, 120));
    auto circle = std::make_shared<View>(button->bounds());
    circle->setBackgroundColor(QColor(40, 90, 160));
    circle->setCornerRadius(60);
    button->addSubview(circle);
    auto names = std::make_shared<View>(QRectF(0, 130, 120, 40));
    names->addSubview(movingLabel(QRectF(-20, 0, 160, 22), QStringLiteral("朱鹮 Nipponia nippon")));
    button->addSubview(names);
    return button;
}

// A card with a shadow and, beside it, a pill with a label wider than the pill.
std::shared_ptr<View> shadowedCardWithAPill()
{
    auto card = std::make_shared<View>(QRectF(0, 0, 160, 120));
    card->setBackgroundColor(QColor(250, 250, 250));
    card->setCornerRadius(16);
    card->setShadowOpacity(0.8);
    card->setShadowRadius(6);
    card->setShadowOffset(QPointF(4, 8));
    auto pill = std::make_shared<View>(QRectF(150, 40, 60, 24));
    pill->setBackgroundColor(QColor(220, 30, 40));
    pill->setCornerRadius(12);
    auto count = movingLabel(QRectF(8, 2, 30, 20), QStringLiteral("51 人赞过"));
    count->setLineBreakMode(platform::LineBreakMode::Clip);
    count->setShadowColor(Qt::white);
    pill->addSubview(count);
    card->addSubview(pill);
    return card;
}

// Text far wider and taller than its frame, tail truncation off.
std::shared_ptr<View> overflowingLabel()
{
    auto label = movingLabel(QRectF(0, 0, 60, 8), QStringLiteral("Nipponia nippon Temminck 1835"));
    label->setLineBreakMode(platform::LineBreakMode::Clip);
    return label;
}

} // namespace

TEST(PartialRepaint, AMovingViewLeavesNothingWhereItWas)
{
    testsupport::VirtualClock clock;
    struct Case {
        const char* name;
        // Whether something follows the scene's changes, as a web page on the
        // window does: the scene then reports what changed, and only that is
        // repainted.
        bool followed;
        // Builds what moves.
        std::function<std::shared_ptr<View>()> make;
    };
    const auto hanging = withHangingNames;
    const auto overflowing = overflowingLabel;
    const auto sizedToItsText = [] {
        // Right-aligned: the last slanted letter leans out of the frame.
        auto label = movingLabel(QRectF(), QStringLiteral("Nipponia nippon"));
        label->setTextAlignment(platform::TextAlignment::Right);
        label->setShadowOffset(QPointF(2, 4));
        label->sizeToFit();
        return std::static_pointer_cast<View>(label);
    };
    const auto shadowed = [] {
        auto card = std::make_shared<View>(QRectF(0, 0, 120, 120));
        card->setBackgroundColor(QColor(250, 250, 250));
        card->setCornerRadius(16);
        card->setShadowOpacity(0.8);
        card->setShadowRadius(6);
        card->setShadowOffset(QPointF(4, 8));
        card->addSubview(movingLabel(QRectF(10, 100, 100, 20), QStringLiteral("51 人赞")));
        return card;
    };
    const Case cases[] = {
        {"names hanging below their view", false, hanging},
        {"names hanging below their view, the scene followed", true, hanging},
        {"a label's text beyond its frame", false, overflowing},
        {"a label's text beyond its frame, the scene followed", true, overflowing},
        {"a label sized to its slanted text, with its shadow", false, sizedToItsText},
        {"a layer's shadow and a text's", true, shadowed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<platform::Window>();
        window->setBackgroundColor(Qt::white);
        auto moving = c.make();
        moving->setCenter(QPointF(200, 200));
        window->addSubview(moving);
        QMetaObject::Connection follower;
        if (c.followed)
            follower = QObject::connect(window->scene(), &QGraphicsScene::changed, [] {});
        window->makeKeyAndVisible();
        QGraphicsView& view = *window->graphicsView();
        ASSERT_TRUE(testsupport::waitFor([&] {
            view.viewport()->repaint();
            return !shownPixels(*window).isNull();
        }));
        paintChanges();

        // Out along a slant, a frame at a time, each frame painted as the
        // window paints by itself.
        platform::AnimationOptions linear;
        linear.curve = platform::AnimationCurve::Linear;
        View::animate(0.5, 0, linear, [moving] { moving->setCenter(QPointF(700, 520)); });
        for (int frame = 0; frame < 32; ++frame) {
            clock.advance(1.0 / 60);
            paintChanges();
        }
        ASSERT_EQ(moving->presentation().center, QPointF(700, 520));
        const QImage partly = shownPixels(*window);
        view.viewport()->repaint();
        const QImage fresh = shownPixels(*window);
        EXPECT_TRUE(fresh == partly);
        if (fresh != partly) {
            partly.save(QStringLiteral("PartialRepaint-moved-%1.png").arg(&c - cases));
            fresh.save(QStringLiteral("PartialRepaint-fresh-%1.png").arg(&c - cases));
        }
        QObject::disconnect(follower);
    }
}

namespace {

// An icon that opens into a card, as a map bubble does: its picture is drawn
// at the size it grows to, its name and a pill slide down below it.
std::shared_ptr<View> openingBubble()
{
    auto bubble = std::make_shared<View>(QRectF(0, 0, 42, 51));
    auto picture = std::make_shared<platform::ImageView>(bubble->bounds());
    picture->setImage(platform::Image::named(QStringLiteral("mapporder_1.png")));
    bubble->addSubview(picture);
    auto name = movingLabel(QRectF(-60, 51, 162, 20), QStringLiteral("朱鹮 Nipponia nippon"));
    name->setAlpha(0);
    bubble->addSubview(name);
    auto pill = std::make_shared<View>(QRectF(0, 60, 42, 16));
    pill->setBackgroundColor(QColor(255, 122, 132));
    pill->setCornerRadius(5);
    pill->setAlpha(0);
    bubble->addSubview(pill);
    return bubble;
}

} // namespace

// Once anything follows the scene's changes (a web page does), the scene
// repaints only the places it is told of: whatever a view painted, also
// outside its own rectangle, must be repainted as it grows, shrinks, fades,
// hides or leaves.
TEST(PartialRepaint, AViewThatChangesSizeFadesOrLeavesLeavesNothingWhereItWas)
{
    testsupport::VirtualClock clock;
    platform::AnimationOptions linear;
    linear.curve = platform::AnimationCurve::Linear;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<View>()> make;
        // What the view does; animated ones run frame by frame.
        std::function<void(View&)> act;
        bool animated;
    };
    const auto shrink = [linear](View& v) {
        View::animate(0.3, 0, linear, [&v] { v.setTransform(QTransform::fromScale(0.2, 0.2)); });
    };
    const auto shrinkFrame = [linear](View& v) {
        // As a bubble closes: the frame shrinks to its icon, what hung
        // beside it slides in and fades.
        View::animate(0.3, 0, linear, [&v] {
            v.setFrame(QRectF(v.frame().topLeft(), QSizeF(30, 30)));
            for (const auto& s : v.subviews()) {
                s->setCenter(QPointF(15, 15));
                s->setAlpha(0);
            }
        });
    };
    const auto grow = [linear](View& v) {
        View::animate(0.3, 0, linear, [&v] {
            v.setFrame(QRectF(v.frame().bottomLeft() - QPointF(55, 191), QSizeF(152, 241)));
            const auto& parts = v.subviews();
            parts[0]->setFrame(QRectF(0, 0, 152, 191));
            parts[1]->setCenter(QPointF(76, 208));
            parts[1]->setAlpha(1);
            parts[2]->setCenter(QPointF(76, 233));
            parts[2]->setAlpha(1);
        });
    };
    const auto fade = [linear](View& v) { View::animate(0.3, 0, linear, [&v] { v.setAlpha(0); }); };
    const auto fadeSubviews = [linear](View& v) {
        View::animate(0.3, 0, linear, [&v] {
            for (const auto& s : v.subviews())
                s->setAlpha(0);
        });
    };
    const auto remove = [](View& v) { v.removeFromSuperview(); };
    const auto hide = [](View& v) { v.setHidden(true); };
    const auto hideSubviews = [](View& v) {
        for (const auto& s : v.subviews())
            s->setHidden(true);
    };
    const Case cases[] = {
        {"an icon opened into a card", openingBubble, grow, true},
        {"names hanging below, shrunk", withHangingNames, shrink, true},
        {"a shadowed card and its pill, shrunk", shadowedCardWithAPill, shrink, true},
        {"a label's text beyond its frame, shrunk", overflowingLabel, shrink, true},
        {"a shadowed card and its pill, its frame shrunk", shadowedCardWithAPill, shrinkFrame, true},
        {"names hanging below, faded", withHangingNames, fade, true},
        {"a shadowed card and its pill, the pill faded", shadowedCardWithAPill, fadeSubviews, true},
        {"names hanging below, removed", withHangingNames, remove, false},
        {"a shadowed card and its pill, removed", shadowedCardWithAPill, remove, false},
        {"a label's text beyond its frame, removed", overflowingLabel, remove, false},
        {"names hanging below, hidden", withHangingNames, hide, false},
        {"a label's text beyond its frame, hidden", overflowingLabel, hide, false},
        {"a shadowed card and its pill, the pill hidden", shadowedCardWithAPill, hideSubviews, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<platform::Window>();
        window->setBackgroundColor(Qt::white);
        auto leaving = c.make();
        leaving->setCenter(QPointF(300, 260));
        window->addSubview(leaving);
        // Followed, as a web page on the window follows it.
        const QMetaObject::Connection follower = QObject::connect(window->scene(), &QGraphicsScene::changed, [] {});
        window->makeKeyAndVisible();
        QGraphicsView& view = *window->graphicsView();
        ASSERT_TRUE(testsupport::waitFor([&] {
            view.viewport()->repaint();
            return !shownPixels(*window).isNull();
        }));
        // Painted as the window paints by itself, so labels have learnt how
        // far their text reaches.
        for (int frame = 0; frame < 2; ++frame) {
            clock.advance(1.0 / 60);
            paintChanges();
        }

        c.act(*leaving);
        for (int frame = 0; frame < (c.animated ? 24 : 2); ++frame) {
            clock.advance(1.0 / 60);
            paintChanges();
            // Where many things change at once the window repaints the
            // rectangle around them all, which holds what a view drew
            // outside its own; the frames after it are repainted in part.
            if (c.animated && frame == 1)
                view.viewport()->repaint();
        }
        ASSERT_FALSE(leaving->hasRunningAnimations());
        const QImage partly = shownPixels(*window);
        view.viewport()->repaint();
        const QImage fresh = shownPixels(*window);
        EXPECT_TRUE(fresh == partly);
        if (fresh != partly) {
            partly.save(QStringLiteral("PartialRepaint-left-%1.png").arg(&c - cases));
            fresh.save(QStringLiteral("PartialRepaint-left-fresh-%1.png").arg(&c - cases));
        }
        QObject::disconnect(follower);
    }
}
