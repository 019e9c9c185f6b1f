/*
 * Test fixture for the route screen, run against the in-process demo museum. Each test signs in or
 * stays signed out, then calls open() to push a fresh VisitRouteViewController onto a
 * CustomNavigationController in the window. Helpers then tap, type and wait on the virtual clock.
 * screenMessages(), screenIsShown() and the typing helpers dereference screen or navigation, so
 * open() must come first. A RecordingRouteDelegate stands in for the map and records each draw
 * request. Museum data is read back through DataManager with run(), and requests are counted by
 * path with countSeen() against the path constants.
 */
#pragma once

// The route screen on a navigation stack in a visible window, against the
// demo museum in-process, on the virtual clock.
#include "../personal/PersonalScreenSupport.h"
#include "../service/DemoMuseumFixture.h"
#include "SignInSupport.h"
#include "TextInputSupport.h"
#include "ViewTestSupport.h"

#include "app/CustomNavigationController.h"
#include "routes/MyVisitRouteView.h"
#include "routes/VisitRouteViewController.h"

#include "platform/NavigationController.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <vector>

// What the map was asked to draw.
class RecordingRouteDelegate : public VisitRouteViewControllerDelegate {
public:
    // One entry per delegate call, kept in arrival order in calls; the title-only call leaves path
    // empty.
    struct Call {
        bool ready = false; // needShowRoute; else needShowCustomRouteTitle
        QList<InfoItemPtr> path;
        QString title;
        QList<InfoItemPtr> stops;
    };
    void needShowRoute(const QList<InfoItemPtr>& path, const QString& title, const QList<InfoItemPtr>& stops) override
    {
        calls.push_back({true, path, title, stops});
    }
    void needShowCustomRouteTitle(const QString& title, const QList<InfoItemPtr>& stops) override
    {
        calls.push_back({false, {}, title, stops});
    }
    // Each open() makes a new delegate, so calls only holds requests made since the latest open().
    std::vector<Call> calls;
};

class RouteScreenTest : public DemoMuseumTest {
protected:
    // Museum endpoint paths; countSeen() and seen() match logged requests against them, and the
    // tests use them as keys when injecting faults.
    static constexpr const char* kRecommend = "museum/app/museum/routes/recommend";
    static constexpr const char* kPraise = "museum/app/museum/routes/praise";
    static constexpr const char* kPraiseGuide = "museum/app/museum/routes/praise/guide";
    static constexpr const char* kUserList = "museum/app/museum/routes/customroute/userlist/1";
    static constexpr const char* kCustomRoute = "museum/app/museum/routes/customroute";
    static constexpr const char* kKeyword = "museum/app/museum/routes/searchKeyword";
    static constexpr const char* kPublics = "museum/app/museum/routes/publics";

    void SetUp() override
    {
        // signOut runs before the window is shown, so a session left over from an earlier test
        // cannot affect the screen's first load.
        DemoMuseumTest::SetUp();
        signOut();
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // The window lets go of the navigation stack before the fixture drops screen and
        // navigation; settle() then runs before the final sign-out and the base teardown.
        if (window)
            window->setRootViewController(nullptr);
        screen.reset();
        navigation.reset();
        settle();
        signOut();
        DemoMuseumTest::TearDown();
    }

    // Logs in through DataManager and blocks until the callback fires; the test fails if the
    // callback reports failure or DataManager has no user afterwards.
    void signIn(const QString& account = QStringLiteral("visitor"), const QString& password = QStringLiteral("museum123"))
    {
        auto user = std::make_shared<User>();
        user->account = account;
        user->pwd = password;
        bool done = false;
        DataManager::loginWithUser(user, [&](UserPtr, bool ok) {
            EXPECT_TRUE(ok);
            done = true;
        })->startAsynchronous();
        ASSERT_TRUE(testsupport::waitFor([&] { return done; }));
        ASSERT_TRUE(DataManager::getUser());
    }

    static void signOut() { testsupport::signOut(); }

    // Pushes a new route screen over a plain root and waits until the
    // most-popular card and `stripCards` strip cards stand.
    void open(int stripCards, bool withMostPopular = true)
    {
        // Every call builds a fresh root, stack, screen and delegate, so one test can call open()
        // again, as the case loops do.
        root = std::make_shared<platform::ViewController>();
        navigation = std::make_shared<CustomNavigationController>(root);
        window->setRootViewController(navigation);
        screen = std::make_shared<VisitRouteViewController>();
        delegate = std::make_shared<RecordingRouteDelegate>();
        screen->setDelegate(delegate);
        // The screen gets whatever fix holds when it asks, which is null unless a test assigns it.
        screen->setLocateUser([this] { return fix; });
        navigation->pushViewController(screen, false);
        // Waits for the card layout plus at least one praise and one recommend request; with
        // withMostPopular false it instead requires the most-popular card to be absent.
        ASSERT_TRUE(testsupport::waitFor([&] {
            return bool(mostPopular()) == withMostPopular && int(strip().size()) == stripCards &&
                   countSeen(kPraise) > 0 && countSeen(kRecommend) > 0;
        })) << "strip cards: " << strip().size();
        settleCalls();
        clock.advance(2); // overlays gone, rows zoomed in
    }

    std::vector<std::shared_ptr<MyVisitRouteView>> strip() const
    {
        // Returns the MyVisitRouteView cards sorted by tag, so index i is the card tagged i when
        // tags run from zero without gaps; empty before the view loads.
        std::vector<std::shared_ptr<MyVisitRouteView>> cards;
        if (!screen || !screen->isViewLoaded())
            return cards;
        for (const auto& view : screen->myRouteScrollView()->subviews())
            if (auto card = std::dynamic_pointer_cast<MyVisitRouteView>(view))
                cards.push_back(card);
        std::sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) { return a->tag() < b->tag(); });
        return cards;
    }

    std::shared_ptr<MyVisitRouteView> mostPopular() const
    {
        if (!screen || !screen->isViewLoaded())
            return nullptr;
        // Found by tag in the left view, so this is null whenever no most-popular card stands.
        return std::dynamic_pointer_cast<MyVisitRouteView>(screen->leftView()->viewWithTag(VisitRouteViewController::kMostPopularTag));
    }

    // The screen's own messages showing on its content (text-only overlays).
    std::vector<QString> screenMessages() const
    {
        std::vector<QString> texts;
        // Only text-mode HUDs that are still showing count, so a message drops out of the result
        // once its HUD hides.
        for (const auto& hud : platform::ProgressHUD::allHUDsForView(screen->contentView().get()))
            if (hud->mode() == platform::ProgressHUD::Text && hud->isShowing())
                texts.push_back(hud->labelText());
        return texts;
    }

    bool screenIsShown() const { return navigation->topViewController() == screen; }

    // The path points the museum gives for `path`, read the way the screen reads them.
    QList<InfoItemPtr> pathOf(const RecommendRouteItemPtr& route)
    {
        // A null route asks for the praise route's points instead of a recommended route's; .first
        // is the first value run() gives back.
        return run<QList<InfoItemPtr>>([&](DataManager::PointsCallback cb) {
            return route ? DataManager::loadInfoItemsWithRecommendRoute(route, cb) : DataManager::loadPraiseRouteInfoItems(cb);
        }).first;
    }

    QList<CustomRouteItemPtr> storedRoutes()
    {
        return run<QList<CustomRouteItemPtr>>([&](DataManager::CustomRoutesCallback cb) {
            // Always reads visitor(1)'s routes, whoever is signed in.
            return DataManager::loadUserCustomRouteWithUser(visitor(1), cb);
        }).first;
    }

    // Taps the builder's input row and types.
    void typeIntoInputRow(const QString& text)
    {
        // The input row is the builder's last row, so the list scrolls to the bottom before
        // lastTextField() is taken.
        auto list = screen->crTableView();
        const int last = int(list->dataArray().size()) - 1;
        list->scrollToRowAtIndexPath(platform::IndexPath::forRow(last, 0), platform::TableViewScrollPosition::Bottom, false);
        auto field = list->lastTextField();
        ASSERT_TRUE(field);
        testsupport::tap(*field);
        clock.advance(0.3); // the panel rises
        // The text only goes in once the tapped field is first responder.
        ASSERT_TRUE(field->isFirstResponder());
        ASSERT_TRUE(testsupport::typeText(text));
    }

    // Waits until the suggestion list shows an answer to the last search.
    bool waitForSuggestions(int requestsBefore, const char* path = kKeyword)
    {
        // An answer needs a new request to path since requestsBefore, a non-empty suggestion list
        // and that list's frame x equal to 495. The clock still advances when the wait fails.
        const bool answered = testsupport::waitFor([&] {
            return countSeen(path) > requestsBefore && !screen->srTableView()->dataArray().isEmpty() &&
                   screen->srTableView()->frame().x() == 495;
        });
        clock.advance(0.3); // slid out
        return answered;
    }

    // Taps suggestion `row` and lets the builder's list reload.
    InfoItemPtr chooseSuggestion(int row)
    {
        auto list = screen->srTableView();
        list->scrollToRowAtIndexPath(platform::IndexPath::forRow(row, 0), platform::TableViewScrollPosition::Middle, false);
        auto cell = list->cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0));
        EXPECT_TRUE(cell);
        if (!cell)
            return nullptr;
        // Read before the tap, so the returned item is what the row held when tapped; a row past
        // the end returns null.
        InfoItemPtr chosen = row < list->dataArray().size() ? list->dataArray().at(row) : nullptr;
        testsupport::tap(*cell);
        clock.advance(0.6); // slide in, then the reload
        return chosen;
    }

    // Types a keyword into the input row and takes suggestion `row`.
    InfoItemPtr addTarget(const QString& keyword, int row)
    {
        // Counted before typing, so only a keyword request caused by this typing satisfies the
        // wait.
        const int before = countSeen(kKeyword);
        typeIntoInputRow(keyword);
        EXPECT_TRUE(waitForSuggestions(before));
        return chooseSuggestion(row);
    }

    void tapSegment(int index)
    {
        auto segment = screen->segment();
        // tapAt takes a window point, so the centre of segment index's rect is converted out of
        // the segment's coordinates first.
        testsupport::tapAt(*window, segment->convertPoint(segment->rectForSegmentAtIndex(index).center(), nullptr));
    }

    QStringList rowTitles(const CreateRouteTableView& list) const
    {
        QStringList titles;
        for (const auto& row : list.dataArray())
            titles.append(row->title());
        return titles;
    }

    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<VisitRouteViewController> screen;
    std::shared_ptr<RecordingRouteDelegate> delegate;
    // Returned by the location hook set in open().
    LocateItemPtr fix;
};
