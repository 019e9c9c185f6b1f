#pragma once

// The study-sheet screens on a navigation stack in a visible window, against
// the demo museum, with "explorer" (visitor 2, who has answered two questions
// of sheet 1) signed in unless a test signs out.
#include "../personal/PersonalScreenSupport.h"
#include "../service/DemoMuseumFixture.h"
#include "SignInSupport.h"
#include "ViewTestSupport.h"

#include "app/CustomNavigationController.h"
#include "model/User.h"
#include "platform/NavigationController.h"
#include "study/LookStudyViewController.h"

// The collection search's story button pushes the look-and-study page the
// guide's main registers; a test program that includes this does the same
// before each test.
inline const bool kStoryPageRegistered =
    testsupport::addFreshStateStep([] { LookStudyViewController::registerAsStoryPage(); });

class StudyScreenTest : public DemoMuseumTest {
protected:
    void SetUp() override
    {
        DemoMuseumTest::SetUp();
        window->makeKeyAndVisible();
        root = std::make_shared<platform::ViewController>();
        navigation = std::make_shared<CustomNavigationController>(root);
        window->setRootViewController(navigation);
        signIn();
    }

    void TearDown() override
    {
        window->setRootViewController(nullptr);
        navigation.reset();
        root.reset();
        signOut();
        DemoMuseumTest::TearDown();
    }

    static void signIn()
    {
        testsupport::signIn(2, QStringLiteral("explorer"), [](User& user) { user.nickname = QStringLiteral("恐龙迷"); });
    }
    static void signOut() { testsupport::signOut(); }

    // The sheet as the carousel has it for the signed-in visitor.
    LearnBookItemPtr sheet(qint64 id)
    {
        const auto [sheets, ok] = run<QList<LearnBookItemPtr>>(
            [](auto cb) { return DataManager::loadLearnBookItemsWithUser(DataManager::getUser(), cb); });
        EXPECT_TRUE(ok);
        for (const auto& s : sheets) {
            if (s->sid().longLongValue() == id)
                return s;
        }
        ADD_FAILURE() << "no sheet " << id;
        return std::make_shared<LearnBookItem>();
    }

    // The signed-in visitor answers every question of the sheet (with
    // `letter`, `seconds` each), and the sheet is reported finished when
    // `finish` says so.
    void answerAll(qint64 id, bool finish, const QString& seconds = QStringLiteral("7"),
                   const QString& letter = QStringLiteral("A"))
    {
        const auto [questions, ok] = run<QList<QuestionItemPtr>>([&](auto cb) {
            return DataManager::loadQuestionItemsForLearnBookID(model::Value(id), DataManager::getUser(), cb);
        });
        ASSERT_TRUE(ok);
        for (const auto& q : questions) {
            q->setMyAnswerNumber(letter);
            q->setUsedTime(seconds);
            run<bool>([&](auto cb) { return DataManager::postUserAnswerForQuestionItem(q, DataManager::getUser(), cb); });
        }
        if (finish) {
            run<QJsonValue>([&](auto cb) {
                return DataManager::postFinishAllQuestionsForLearnBookID(model::Value(id), DataManager::getUser(), cb);
            });
        }
        museum.clearRequests();
    }

    // Registers a visitor and signs them in.
    void signInNewVisitor(const QString& account, const QString& nickname)
    {
        auto form = std::make_shared<User>();
        form->account = account;
        form->pwd = form->pwd2 = QStringLiteral("secret");
        form->nickname = nickname;
        form->mail = QStringLiteral("new@example.org");
        form->mobile = QStringLiteral("13700001111");
        const auto registered =
            run<bool>([&](auto cb) { return DataManager::registWithUser(form, QString(), cb); });
        ASSERT_TRUE(registered.first);
        const auto [user, ok] = run<UserPtr>([&](auto cb) { return DataManager::loginWithUser(form, cb); });
        ASSERT_TRUE(ok);
        ASSERT_TRUE(DataManager::getUser());
    }

    // Pushes the screen without animation, so that it has appeared.
    template <class Screen> std::shared_ptr<Screen> show(std::shared_ptr<Screen> screen)
    {
        navigation->pushViewController(screen, false);
        clock.advance(0);
        return screen;
    }
    platform::ViewController* top() const { return navigation->topViewController().get(); }
    // The top bar's button takes the screen back.
    void tapBack()
    {
        ASSERT_NE(navigation->barButton(), nullptr);
        EXPECT_EQ(navigation->barButton()->buttonStyle(), platform::BarButtonStyle::Back);
        testsupport::tap(*navigation->barButton());
        clock.advance(1.0);
    }
    void pop()
    {
        navigation->popViewControllerAnimated(false);
        clock.advance(0);
    }

    // Waits for the museum to have answered `count` requests to the path
    // (and for the answers to be handled), then lets short animations end.
    void waitForAnswers(const QString& path, int count = 1)
    {
        EXPECT_TRUE(testsupport::waitFor([&] { return countSeen(path) >= count; })) << path.toStdString();
        settleCalls();
        clock.advance(0.3);
    }

    // Waits for the request's one answer to be handled, then lets short
    // animations end.
    void waitForRequest(const DataRequestPtr& request)
    {
        EXPECT_TRUE(testsupport::waitFor([&] { return !request || request->isFinished(); }));
        settleCalls();
        clock.advance(0.3);
    }

    // Writes the window to a PNG next to the test program and checks it shows something.
    void snapshot(const QString& name)
    {
        clock.advance(1.0);
        EXPECT_TRUE(testsupport::writeSnapshot(*window, name));
        EXPECT_FALSE(testsupport::isUniform(window->snapshot()));
    }

    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<CustomNavigationController> navigation;
};
