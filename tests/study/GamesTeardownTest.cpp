// A game the visitor leaves in the middle of its help, a strike or a blink
// must leave nothing behind on the clock.
#include "GameTestSupport.h"

#include "study/BearEatFoodView.h"
#include "study/ColdPenguinView.h"
#include "study/SmashEggView.h"
#include "study/StoneAgeView.h"

#include <functional>
#include <optional>

TEST_F(GameTest, AGameDroppedMidwayLeavesNothingRunning)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<platform::View>(const QRectF&)> make;
        double after;                          // seconds before it is dropped
        std::optional<QPointF> tap;            // where the visitor tapped first
    };
    const Case cases[] = {
        {"bear page 0 before its help", [](const QRectF& f) {
             return std::make_shared<BearEatFoodView>(f, platform::Image(), std::vector<platform::Image>(3),
                                                      QList<int>{1}, 0);
         }, 1.2, {}},
        {"stone tools during the help", [](const QRectF& f) { return std::make_shared<StoneAgeView>(f); }, 1.5, {}},
        {"egg during a strike", [](const QRectF& f) { return std::make_shared<SmashEggView>(f); }, 0.1,
         QPointF(270, 300)},
        {"penguin while the arrow blinks", [](const QRectF& f) { return std::make_shared<ColdPenguinView>(f); }, 0.1,
         QPointF(800, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(1.0); // what the window had pending
        const int before = platform::Clock::shared().pendingCount();
        auto game = c.make(content->bounds());
        content->addSubview(game);
        if (c.tap)
            tapAt(c.tap->x(), c.tap->y());
        clock.advance(c.after);
        const std::weak_ptr<platform::View> weak = game;
        game->removeFromSuperview();
        game.reset();
        EXPECT_TRUE(weak.expired());
        clock.advance(5.0);
        // Nothing of the game's is left. In a program that ran other tests
        // first, what they left on the shared clock (a late reply's fade) may
        // end meanwhile, so the count can fall below what it was; alone (as
        // each test also runs) it is the same.
        EXPECT_LE(platform::Clock::shared().pendingCount(), before);
    }
}
