/*
 * Tests TaskButton, built from a task item on the demo museum, and the GameDetailViewController
 * popup that takes such a button. make places a 151-point round button in the fixture's window.
 * plainPicture fetches the same task picture from the museum through DataManager, so a test can
 * tell the plain picture from the blurred one the button makes. The tests cover a completed task,
 * a locked task with its fading blur, the popup before and after the blur exists, and a button
 * removed while its picture loads.
 */
#include "HuntTestSupport.h"

#include "treasurehunt/GameDetailViewController.h"
#include "treasurehunt/TaskButton.h"

#include <gtest/gtest.h>

namespace {

class TaskButtonTest : public HuntTest {
protected:
    // completed sets the task's status. The task id is 1, and only sid picks the picture path.
    std::shared_ptr<TaskButton> make(qint64 sid, bool completed)
    {
        auto item = task(sid, 1);
        item->setStatus(completed);
        auto button = TaskButton::withTaskItem(item);
        button->setFrame(QRectF(100, 300, 151, 151));
        // Half of 151, so the clipped button is a circle.
        button->setCornerRadius(75.5);
        button->setClipsToBounds(true);
        window->addSubview(button);
        return button;
    }

    // Blocks until the load callback runs. The bool the callback receives is ignored.
    static platform::Image plainPicture(qint64 sid)
    {
        platform::Image picture;
        bool done = false;
        auto request = DataManager::loadPicWithPath(QStringLiteral("upload/game/task-%1.jpg").arg(sid),
            [&](platform::Image p, bool) {
                picture = p;
                done = true;
            });
        request->startAsynchronous();
        testsupport::waitFor([&] { return done; });
        return picture;
    }
};

} // namespace

TEST_F(TaskButtonTest, ACompletedTaskShowsItsPlainPictureAndIsDisabled)
{
    auto button = make(1, true);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->lockImageView(), nullptr);
    // The placeholder shows first; the task's own picture replaces it.
    const QSizeF plain = plainPicture(1).size();
    // Only sizes are compared. The placeholder shows first, so a matching size means the task's
    // picture has replaced it.
    ASSERT_TRUE(testsupport::waitFor([&] { return button->backgroundImageForState({}).size() == plain; }));
    // A fixed 200 ms wait on a condition that never holds gives any blur time to appear before the
    // test checks that none did.
    testsupport::waitFor([] { return false; }, 200);
    EXPECT_EQ(button->blurImageView(), nullptr);
    EXPECT_TRUE(button->taskItem()->blurImage().isNull());
}

TEST_F(TaskButtonTest, ATaskNotCompletedShowsItsPictureBlurredUnderTheLock)
{
    auto button = make(2, false);
    EXPECT_TRUE(button->isEnabled());
    ASSERT_NE(button->lockImageView(), nullptr);
    button->layoutIfNeeded();
    // The lock fills the button's bounds and follows a new frame at the next layout. The frame is
    // then put back for the blur checks.
    EXPECT_EQ(button->lockImageView()->frame(), button->bounds());
    button->setFrame(QRectF(0, 0, 120, 120));
    button->layoutIfNeeded();
    EXPECT_EQ(button->lockImageView()->frame(), QRectF(0, 0, 120, 120));
    button->setFrame(QRectF(100, 300, 151, 151));

    ASSERT_TRUE(testsupport::waitFor([&] { return button->blurImageView() != nullptr; }));
    auto blurred = button->blurImageView();
    // 151 times 1.2 is 181.2: the blur view is 20 percent larger than the button and centred on
    // it, so its edges are clipped.
    EXPECT_EQ(blurred->frame().size(), QSizeF(181.2, 181.2));
    EXPECT_EQ(blurred->center(), button->bounds().center());
    // Between the placeholder and the lock.
    const auto& below = button->subviews();
    const auto lockAt = std::find(below.begin(), below.end(), button->lockImageView());
    const auto blurAt = std::find(below.begin(), below.end(), blurred);
    EXPECT_LT(blurAt, lockAt);
    // The blur fades in from zero. It is partly shown at 0.25 s and fully shown by 0.55 s of
    // virtual time.
    EXPECT_EQ(blurred->presentation().alpha, 0.0);
    clock.advance(0.25);
    EXPECT_GT(blurred->presentation().alpha, 0.0);
    EXPECT_LT(blurred->presentation().alpha, 1.0);
    clock.advance(0.3);
    EXPECT_EQ(blurred->presentation().alpha, 1.0);

    // The picture is blurred, never shown plain; the task keeps it too.
    const platform::Image plain = plainPicture(2);
    EXPECT_EQ(button->blurImage().size(), plain.size());
    // The blur has the plain picture's size but not its pixels, and the button stores the same
    // blurred image on its task item.
    EXPECT_NE(button->blurImage(), plain);
    EXPECT_EQ(button->taskItem()->blurImage(), button->blurImage());
    EXPECT_NE(button->backgroundImageForState({}), plain);
}

TEST_F(TaskButtonTest, ThePopupShowsTheBlurredPictureOnlyOnceItIsMade)
{
    signIn();
    auto button = make(3, false);
    // Built before the blur exists, this popup has no blur view.
    auto early = std::make_shared<GameDetailViewController>(QStringLiteral("GameDetailViewController"), button);
    early->view();
    EXPECT_EQ(early->blurImageView(), nullptr);

    ASSERT_TRUE(testsupport::waitFor([&] { return !button->blurImage().isNull(); }));
    auto late = std::make_shared<GameDetailViewController>(QStringLiteral("GameDetailViewController"), button);
    late->view();
    ASSERT_NE(late->blurImageView(), nullptr);
    EXPECT_EQ(late->blurImageView()->image(), button->blurImage());
    // The popup's blur view is 1.2 times its icon, the same factor the button uses.
    EXPECT_EQ(late->blurImageView()->frame().size(), late->iconImageView()->bounds().size() * 1.2);

    // The start hands over the button and the visitor signed in at the tap.
    std::vector<std::pair<std::shared_ptr<TaskButton>, UserPtr>> starts;
    late->setOnStart([&](std::shared_ptr<TaskButton> b, UserPtr u) { starts.emplace_back(b, u); });
    // onStartBt calls the start handler once, with the button and the signed-in visitor, whose sid
    // is 1 from signIn.
    late->onStartBt();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].first, button);
    EXPECT_EQ(starts[0].second->sid.intValue(), 1);
}

TEST_F(TaskButtonTest, AButtonTakenAwayStopsLoadingItsPicture)
{
    // A 300 ms delay on the picture keeps the request in flight while the button is removed.
    museum.setFault(QStringLiteral("museum/upload/game/task-4.jpg"), museumserver::Fault::delay(300));
    auto button = make(4, false);
    ASSERT_TRUE(button->request());
    const DataRequestPtr request = button->request();
    // Removal from its superview cancels the request and clears the button's reference to it.
    button->removeFromSuperview();
    EXPECT_TRUE(request->isCancelled());
    EXPECT_EQ(button->request(), nullptr);
    // The 600 ms wait outlasts the delay, and still no reply reaches the button, so no blur view
    // is made.
    testsupport::waitFor([] { return false; }, 600);
    EXPECT_EQ(button->blurImageView(), nullptr);
}
