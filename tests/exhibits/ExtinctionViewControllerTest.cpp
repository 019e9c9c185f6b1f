/*
 * Checks the card that shows one extinct species: its title built from the server's age text, its
 * names, its picture and the link button. Each test loads the demo museum's species list, puts a
 * fresh card in a popover over the root screen and then drives the virtual clock or waits in wall
 * time for the real picture download. Picture tests look at the card's icon and placeholder views
 * and at its icon request, which the card drops once the popover is closed. The link is checked
 * both before and after a handler is set.
 */
#include "ExhibitsTestSupport.h"

#include "exhibits/ExtinctionViewController.h"

#include "platform/PopoverController.h"

class ExtinctionViewControllerTest : public ExhibitScreenTest {
protected:
    // The species of the demo museum's extinction route.
    ExtinctionItemPtr species(qint64 id)
    {
        // Loads the whole route each time and picks by sid; a miss records a failure but returns
        // an empty item, so the test goes on without a null pointer.
        const auto [all, ok] = run<QList<ExtinctionItemPtr>>([](auto cb) { return DataManager::loadExtinctions(cb); });
        EXPECT_TRUE(ok);
        for (const auto& s : all) {
            if (s->sid().longLongValue() == id)
                return s;
        }
        ADD_FAILURE() << "no species " << id;
        return std::make_shared<ExtinctionItem>();
    }

    // The card in a popover from a point of the root screen, as the
    // extinct-species map shows it.
    std::shared_ptr<ExtinctionViewController> present(const ExtinctionItemPtr& item)
    {
        auto card = std::make_shared<ExtinctionViewController>(item);
        // The popover is kept in the fixture, so it outlives this call and a test can dismiss it
        // later.
        popover = std::make_shared<platform::PopoverController>(card);
        popover->setPopoverContentSize(card->view()->bounds().size());
        popover->presentPopoverFromRect(QRectF(400, 300, 40, 40), root->view().get(),
                                        platform::PopoverArrowDirection::Any, true);
        // Runs just past the popover's fade so the card is fully shown when the test looks at it.
        clock.advance(platform::PopoverController::kFadeDuration + 0.05);
        return card;
    }

    void waitForPicture(const std::shared_ptr<ExtinctionViewController>& card)
    {
        // Polls in wall time, since the picture really downloads; the icon stays empty until it
        // comes.
        EXPECT_TRUE(testsupport::waitFor([&] { return !card->iconImageView()->image().isNull(); }));
    }

    std::shared_ptr<platform::PopoverController> popover;
};

TEST_F(ExtinctionViewControllerTest, TellsWhenTheSpeciesDiedOutWithTheServersAgeAsItCame)
{
    const struct {
        const char* age;
        const char* title;
    } cases[] = {{"1681", "灭绝于1681年"}, {"约1445", "灭绝于约1445年"}, {" 1,936 ", "灭绝于 1,936 年"}, {"", "灭绝于年"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        auto item = std::make_shared<ExtinctionItem>();
        item->setAge(QString::fromUtf8(c.age));
        auto card = std::make_shared<ExtinctionViewController>(item);
        // Asking for the view loads it and fills the labels without presenting the card.
        card->view();
        EXPECT_EQ(card->titleLabel()->text(), QString::fromUtf8(c.title));
    }

    // The demo museum's ages are bare years: the card adds the one "年".
    auto card = present(species(1));
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("灭绝于1681年"));
    EXPECT_EQ(card->nameLabel()->text(), QStringLiteral("渡渡鸟"));
    EXPECT_EQ(card->enNameLabel()->text(), QStringLiteral("Dodo"));
    waitForPicture(card);
    snapshot(QStringLiteral("ExtinctionViewController.png"));
}

TEST_F(ExtinctionViewControllerTest, ADownloadedPictureFadesInWhileACachedOneShowsAtOnce)
{
    const auto dodo = species(1);
    auto first = present(dodo);
    waitForPicture(first);
    // Halfway through the fade both pictures show.
    clock.advance(0.25);
    EXPECT_GT(first->iconImageView()->presentation().alpha, 0.1);
    EXPECT_LT(first->iconImageView()->presentation().alpha, 0.9);
    EXPECT_GT(first->loadingImageView()->presentation().alpha, 0.1);
    clock.advance(0.3);
    EXPECT_DOUBLE_EQ(first->iconImageView()->presentation().alpha, 1.0);
    EXPECT_DOUBLE_EQ(first->loadingImageView()->presentation().alpha, 0.0);
    popover->dismissPopoverAnimated(false);
    clock.advance(0.5);

    // The same item again: its picture now comes from the download cache, so it is set at full
    // alpha with no animation running.
    auto second = present(dodo);
    waitForPicture(second);
    EXPECT_DOUBLE_EQ(second->iconImageView()->presentation().alpha, 1.0);
    EXPECT_DOUBLE_EQ(second->loadingImageView()->presentation().alpha, 0.0);
    EXPECT_FALSE(second->iconImageView()->hasRunningAnimations());
}

TEST_F(ExtinctionViewControllerTest, ClosingDuringTheLoadCancelsItAndSetsNoPicture)
{
    // The picture is held back, so its load is still running when the popover closes.
    museum.setFault(QStringLiteral("museum/upload/extinction/2.jpg"), museumserver::Fault::delay(300));
    auto card = present(species(2));
    ASSERT_NE(card->requestIcon(), nullptr);
    const DataRequestPtr load = card->requestIcon();
    popover->dismissPopoverAnimated(false);
    clock.advance(0.5);
    EXPECT_TRUE(load->isCancelled());
    EXPECT_EQ(card->requestIcon(), nullptr);
    settleCalls();
    // A condition that never holds just waits out the time, long enough for a late reply to arrive
    // and be ignored.
    testsupport::waitFor([] { return false; }, 400);
    EXPECT_TRUE(card->iconImageView()->image().isNull());
    EXPECT_DOUBLE_EQ(card->loadingImageView()->alpha(), 1.0);
}

TEST_F(ExtinctionViewControllerTest, AFailedPictureLeavesThePlaceholderSilently)
{
    const auto cases = requestFaults();
    const auto thylacine = species(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        museum.setFault(QStringLiteral("museum/upload/extinction/2.jpg"), c.fault);
        auto card = present(thylacine);
        // A fault may end the load before the test looks, so either a cleared or a finished
        // request counts.
        EXPECT_TRUE(testsupport::waitFor([&] { return card->requestIcon() == nullptr || card->requestIcon()->isFinished(); }));
        settleCalls();
        clock.advance(0.6);
        EXPECT_TRUE(card->iconImageView()->image().isNull());
        EXPECT_DOUBLE_EQ(card->loadingImageView()->alpha(), 1.0);
        EXPECT_TRUE(overlayTexts().empty());
        // Each case closes its popover, so the next one presents a new card.
        popover->dismissPopoverAnimated(false);
        clock.advance(0.5);
    }
}

TEST_F(ExtinctionViewControllerTest, TheLinkHandsTheSpeciesBackOnlyWhenAskedFor)
{
    const auto moa = species(7);
    auto card = present(moa);
    testsupport::tap(*card->urlBt());
    // With no handler set, the tap does nothing and the popover stays.
    clock.advance(0.1);
    // Nobody listening: nothing happens.
    EXPECT_TRUE(popover->isPopoverVisible());

    std::vector<ExtinctionItemPtr> handed;
    card->setOnURL([&](ExtinctionItemPtr item) { handed.push_back(item); });
    testsupport::tap(*card->urlBt());
    // The handler gets the very item the card was made with, once per tap.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed.front(), moa);
}
