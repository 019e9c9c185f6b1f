/*
 * Tests the study detail panel reached from the look-and-study page. It covers the picture's
 * layout and the buttons that rise at each appearance, and praise counts against the demo museum,
 * including held and faulty answers. It also covers reuse of the comment panel, the
 * related-exhibit popover and its layout, and the question composer. openDetail opens the page for
 * one point, taps its buttons in a fixed order with clock advances, and returns the detail
 * controller; page keeps that page alive for the test. Server answers are awaited with
 * waitForRequest, which also handles pending calls and lets short animations end.
 */
#include "LookStudyTestSupport.h"

#include "community/CommentViewController.h"
#include "exhibits/ExhibitInfoViewController.h"
#include "exhibits/ExhibitViewController.h"

#include "app/GlowLabel.h"

namespace {

// The page in study mode with its detail on screen.
class StudyDetailTest : public LookStudyTest {
protected:
    std::shared_ptr<StudyDetailViewController> openDetail(const InfoItemPtr& info)
    {
        page = open(specimen({}), info);
        // The study button and then the answer button twice, each followed by its own wait, is the
        // sequence that puts the detail on screen.
        testsupport::tap(*page->showStudyBtn());
        clock.advance(0.3);
        testsupport::tap(*page->showAnswerBtn());
        clock.advance(0.3);
        testsupport::tap(*page->showAnswerBtn());
        clock.advance(0.6);
        return page->studyDetailVC();
    }
    std::shared_ptr<LookStudyViewController> page;
};

} // namespace

TEST_F(StudyDetailTest, ShowsThePictureAtHalfSizeAndRaisesItsButtonsAtEveryAppearance)
{
    auto detail = openDetail(point(QStringLiteral("怕冷的企鹅"), 0, 87, 16));
    ASSERT_TRUE(detail);
    auto picture = detail->contentImageView();
    ASSERT_TRUE(picture);
    // The picture is shown at half its image size, centred across the scroll view at y 0. The
    // scroll content is 0 wide and exactly as tall as the picture.
    const QSizeF half = platform::Image::named(QStringLiteral("cold_study3.png")).size() / 2;
    EXPECT_EQ(picture->frame(), QRectF((detail->specimenSV()->bounds().width() - half.width()) / 2, 0, half.width(),
                                       half.height()));
    EXPECT_EQ(detail->specimenSV()->contentSize(), QSizeF(0, half.height()));
    // The buttons rise 44 points after 0.25 s.
    EXPECT_TRUE(detail->commentBt()->transform().isIdentity());
    // The count shows once its answer is handled, not when the museum has it.
    ASSERT_TRUE(detail->requestPraise());
    // Once openDetail's waits are over, the buttons are already back at rest with an identity
    // transform.
    waitForRequest(detail->requestPraise());
    EXPECT_EQ(detail->praiseBt()->currentTitle(), QStringLiteral("12"));
    snapshot(QStringLiteral("StudyDetailViewController.png"));

    // Pushing a screen over the page and popping it makes the detail appear again. Right after the
    // pop the buttons sit 44 points down, they are still moving at 0.26 s, and they are at rest by
    // 0.56 s.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    clock.advance(0);
    pop();
    EXPECT_EQ(detail->questionBt()->presentation().transform, QTransform::fromTranslate(0, 44));
    clock.advance(0.26);
    EXPECT_LT(detail->questionBt()->presentation().transform.dy(), 44);
    clock.advance(0.3);
    EXPECT_TRUE(detail->questionBt()->presentation().transform.isIdentity());
}

TEST_F(StudyDetailTest, APointWithoutIdHasNoPraiseBox)
{
    auto detail = openDetail(point(QStringLiteral("谁家的宝宝"), 0, 0, 18));
    ASSERT_TRUE(detail);
    // The point's id is 0, so neither a praise box nor a praise request exists, and the museum
    // never sees the praise path for id 0.
    EXPECT_EQ(detail->praiseView(), nullptr);
    EXPECT_EQ(detail->requestPraise(), nullptr);
    clock.advance(1.0);
    EXPECT_EQ(countSeen(QStringLiteral("museum/app/museum/pointinfos/0/praise")), 0);
}

TEST_F(StudyDetailTest, TwoQuickPraisesShowTheSecondAnswer)
{
    auto detail = openDetail(point(QStringLiteral("石器与现代工具"), 0, 90, 19));
    // The count shows once its answer is handled, not when the museum has it.
    ASSERT_TRUE(detail->requestPraise());
    waitForRequest(detail->requestPraise());
    EXPECT_EQ(detail->praiseBt()->currentTitle(), QStringLiteral("5"));
    // The museum counts the first praise and keeps its answer (6) back.
    auto late = museumserver::Fault::hold();
    late.times = 1;
    museum.setFault(QStringLiteral("museum/app/museum/pointinfos/90/praise"), late);
    testsupport::tap(*detail->praiseBt());
    const auto first = detail->requestPraise();
    ASSERT_TRUE(first);
    // Waiting until the museum holds the request means the server has counted the first praise
    // before the second tap.
    ASSERT_TRUE(testsupport::waitFor([&] { return museum.heldCount() == 1; }));
    // A second tap cancels the pending request and starts a new one.
    testsupport::tap(*detail->praiseBt());
    EXPECT_TRUE(first->isCancelled());
    ASSERT_TRUE(detail->requestPraise() && detail->requestPraise() != first);
    waitForRequest(detail->requestPraise());
    EXPECT_TRUE(testsupport::waitFor([&] { return detail->praiseBt()->currentTitle() != QStringLiteral("5"); }));
    museum.releaseHeld();
    // The held answer is released only after its request was cancelled, so its count of 6 must not
    // replace the second answer's 7.
    settleCalls();
    // The server counted both; the first answer never arrived.
    EXPECT_EQ(detail->praiseBt()->currentTitle(), QStringLiteral("7"));
    museum.clearFaults();
}

TEST_F(StudyDetailTest, PraiseAndRelatedExhibitFaultsChangeNothing)
{
    struct Row {
        const char* name;
        museumserver::Fault fault;
    };
    const Row rows[] = {{"code", museumserver::Fault::withCode(-5, QStringLiteral("维护中"))},
                        {"malformed", museumserver::Fault::malformed()},
                        {"dropped", museumserver::Fault::drop()},
                        {"nulls", museumserver::Fault::nulls()}};
    // Each fault is set on both the praise path and the portrait path. The praise title must keep
    // its first value, and no popover may be visible.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        museum.setFault(QStringLiteral("museum/app/museum/pointinfos/87/praise"), row.fault);
        museum.setFault(QStringLiteral("museum/app/museum/specimens/16/portraits"), row.fault);
        auto detail = openDetail(point(QStringLiteral("怕冷的企鹅"), 0, 87, 16));
        ASSERT_TRUE(detail);
        const QString before = detail->praiseBt()->currentTitle();
        waitForRequest(detail->requestPraise());
        EXPECT_EQ(detail->praiseBt()->currentTitle(), before);
        testsupport::tap(*detail->exhibitBt());
        waitForRequest(detail->requestPortrait());
        // The popover may not have been created at all when the portrait request fails.
        EXPECT_TRUE(!detail->popover() || !detail->popover()->isPopoverVisible());
        // Popping the page lets the next row open it afresh through openDetail.
        pop();
        museum.clearFaults();
    }
}

TEST_F(StudyDetailTest, CommentsAreMadeOnceAndARelatedExhibitOpensOverThePage)
{
    auto info = point(QStringLiteral("怕冷的企鹅"), 0, 87, 16);
    auto detail = openDetail(info);
    testsupport::tap(*detail->commentBt());
    auto comments = detail->commentVC();
    ASSERT_TRUE(comments);
    EXPECT_EQ(info->type(), 0);
    // A tap on the specimen button and then on the comment button reuses the same comment
    // controller. After 0.3 s the comment view is shown and the specimen scroll view is hidden.
    testsupport::tap(*detail->specimenBt());
    testsupport::tap(*detail->commentBt());
    EXPECT_EQ(detail->commentVC(), comments);
    clock.advance(0.3);
    EXPECT_DOUBLE_EQ(detail->commentView()->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(detail->specimenSV()->alpha(), 0.0);

    testsupport::tap(*detail->exhibitBt());
    ASSERT_TRUE(detail->requestPortrait());
    waitForRequest(detail->requestPortrait());
    ASSERT_TRUE(detail->popover() && detail->popover()->isPopoverVisible());
    // The related-exhibit strip opens in a popover with content 1024 by 208.
    EXPECT_EQ(detail->popover()->popoverContentSize(), QSizeF(1024, 208));
    auto strip = std::dynamic_pointer_cast<ExhibitViewController>(detail->popover()->contentViewController());
    ASSERT_TRUE(strip);
    ASSERT_FALSE(strip->exhibitButtons().empty());
    // Every exhibit shows its picture (it fades in within the snapshot's second).
    EXPECT_TRUE(testsupport::waitFor([&] {
        const auto buttons = strip->exhibitButtons();
        return std::none_of(buttons.begin(), buttons.end(), [](const auto& button) {
            return button->iconBt()->imageForState(platform::ControlState::Normal).isNull();
        });
    }));
    snapshot(QStringLiteral("StudyDetailViewController-exhibit-strip.png"));
    testsupport::tap(*strip->exhibitButtons().front());
    clock.advance(1.0);
    std::shared_ptr<ExhibitInfoViewController> panel;
    // The panel is searched for among the page's child controllers; if several match, the last one
    // wins.
    for (const auto& child : page->childViewControllers()) {
        if (auto found = std::dynamic_pointer_cast<ExhibitInfoViewController>(child))
            panel = found;
    }
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->view()->superview(), page->view().get());
    // Opening an exhibit adds its panel to the page's own view and closes the popover.
    EXPECT_FALSE(detail->popover()->isPopoverVisible());
}

// The strip's names, the Latin one lowest, show inside its panel, which
// leaves the page's look button below it clear.
TEST_F(StudyDetailTest, TheRelatedStripShowsItsNamesInsideItAndTheLookButtonClear)
{
    auto detail = openDetail(point(QStringLiteral("怕冷的企鹅"), 0, 87, 16));
    testsupport::tap(*detail->exhibitBt());
    ASSERT_TRUE(detail->requestPortrait());
    waitForRequest(detail->requestPortrait());
    clock.advance(0.5);
    ASSERT_TRUE(detail->popover() && detail->popover()->isPopoverVisible());
    auto strip = std::dynamic_pointer_cast<ExhibitViewController>(detail->popover()->contentViewController());
    ASSERT_TRUE(strip && !strip->exhibitButtons().empty());
    const QRectF panel = detail->popover()->popoverFrame();
    // convertRect with nullptr gives window coordinates, the same space as the popover frame.
    const QRectF look = page->lookBt()->convertRect(page->lookBt()->bounds(), nullptr);
    EXPECT_FALSE(panel.intersects(look));
    for (const auto& button : strip->exhibitButtons()) {
        SCOPED_TRACE(button->latinLabel()->text().toStdString());
        for (const auto& label : {button->nameLabel(), button->latinLabel()}) {
            const QRectF text = label->convertRect(label->bounds(), nullptr);
            // Each name label and Latin label must sit wholly inside the popover and must not
            // overlap the look button.
            EXPECT_TRUE(panel.contains(text));
            EXPECT_FALSE(text.intersects(look));
        }
    }
    EXPECT_TRUE(testsupport::waitFor([&] {
        const auto buttons = strip->exhibitButtons();
        return std::none_of(buttons.begin(), buttons.end(), [](const auto& button) {
            return button->iconBt()->imageForState(platform::ControlState::Normal).isNull();
        });
    }));
    snapshot(QStringLiteral("StudyDetailViewController-strip-names.png"));
    // Dismissed without animation, so the popover is gone before teardown.
    detail->popover()->dismissPopoverAnimated(false);
}

TEST_F(StudyDetailTest, ASignedInQuestionOpensTheComposerInItsPopover)
{
    auto detail = openDetail(point(QStringLiteral("怕冷的企鹅"), 0, 87, 16));
    testsupport::tap(*detail->questionBt());
    clock.advance(0.5);
    ASSERT_TRUE(detail->popover() && detail->popover()->isPopoverVisible());
    // The composer opens in a 754 by 332 popover titled 专家来了.
    EXPECT_EQ(detail->popover()->popoverContentSize(), QSizeF(754, 332));
    EXPECT_EQ(detail->popover()->contentViewController()->title(), QStringLiteral("专家来了"));
    // The page is still the top screen: with the visitor signed in, no sign-in screen is pushed.
    EXPECT_EQ(top(), page.get()); // no sign-in asked
}
