/*
 * Checks the exhibit group page against the demo museum: the grid of the group's exhibits under
 * its description, the praise box, the panel an exhibit opens in and how the page behaves when its
 * loads fail or are cut off. Each test loads group 6 of point 203 the way the map does, opens a
 * page for it and waits on the page's three requests: the exhibit list, the praise count and the
 * group picture. Request faults are set per server path before the page is made, so they hit its
 * first loads.
 */
#include "ExhibitsTestSupport.h"

#include "exhibits/ExhibitInfoViewController.h"
#include "exhibits/FineExhibitViewController.h"

class FineExhibitViewControllerTest : public ExhibitScreenTest {
protected:
    // The group of a group point, as the map loads it.
    ExhibitGroupItemPtr group(qint64 pointId, qint64 groupId)
    {
        auto info = std::make_shared<InfoItem>();
        // The point's id goes in as sid and the group's id as the relation id; the loader uses
        // both.
        info->setSid(model::Value(pointId));
        info->setType(InfoItem::ExhibitGroupType);
        info->setRelationId(model::Value(groupId));
        const auto [loaded, ok] =
            run<ExhibitGroupItemPtr>([&](auto cb) { return DataManager::loadExhibitGroupWithInfoItem(info, cb); });
        EXPECT_TRUE(ok && loaded);
        // Forgets the loader's own requests, so later counts and looks see only what the page asks
        // for.
        museum.clearRequests();
        return loaded;
    }

    std::shared_ptr<FineExhibitViewController> page(const ExhibitGroupItemPtr& item)
    {
        return show(std::make_shared<FineExhibitViewController>(QStringLiteral("FineExhibitViewController"), item));
    }

    static QString exhibitsPath(qint64 groupId)
    {
        // The exhibit list's server path, used to set faults on it.
        return QStringLiteral("museum/app/museum/exhibits/exhibitGroup/%1/exhibitList").arg(groupId);
    }
};

TEST_F(FineExhibitViewControllerTest, SevenExhibitsFillThreeColumnsInRowsOfThreeThreeAndOne)
{
    auto screen = page(group(203, 6));
    waitForRequest(screen->requestRelation());
    ASSERT_EQ(screen->relatedExhibits().size(), 7);
    EXPECT_DOUBLE_EQ(screen->contentView()->bounds().width(), 1024);

    const QRectF detail = screen->detailLabel()->frame();
    EXPECT_DOUBLE_EQ(detail.top(), 486);
    EXPECT_LE(detail.width(), 1024 - 40);
    // More than 22.5 points tall, so the long description has wrapped.
    EXPECT_GT(detail.height(), 15 * 1.5); // the long description wraps
    const double columns[] = {143.5, 437, 730.5};
    const auto& buttons = screen->exhibitButtons();
    const auto& labels = screen->exhibitLabels();
    ASSERT_EQ(buttons.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const QRectF b = buttons[i]->frame();
        // Button i sits in column i % 3 and row i / 3: for i = 4 that is left 437, top detail
        // bottom + 8 + 186; columns are 293.5 apart.
        EXPECT_DOUBLE_EQ(b.left(), columns[i % 3]);
        EXPECT_DOUBLE_EQ(b.top(), detail.bottom() + 8 + (i / 3) * 186);
        EXPECT_EQ(b.size(), QSizeF(150, 150));
        EXPECT_EQ(buttons[i]->tag(), i);
        EXPECT_DOUBLE_EQ(labels[i]->frame().top(), b.bottom() + 8);
        EXPECT_DOUBLE_EQ(labels[i]->frame().center().x(), b.center().x());
        EXPECT_EQ(labels[i]->text(), screen->relatedExhibits()[i]->name());
    }
    // The scroll content ends 20 points below the last label.
    EXPECT_DOUBLE_EQ(screen->scrollView()->contentSize().height(), labels.back()->frame().bottom() + 20);
    // The group's picture and every exhibit's have come (they fade in within
    // the snapshot's second): a picture from the download cache is the
    // button's image, a downloaded one replaces its placeholder.
    const QImage holder = platform::Image::named(QStringLiteral("loading150.png")).qimage();
    EXPECT_TRUE(testsupport::waitFor([&] {
        return screen->requestImage()->isFinished() &&
               std::all_of(buttons.begin(), buttons.end(), [&](const auto& button) {
                   // A cached picture is set as the button's image; a downloaded one only changes
                   // the drawn contents away from the placeholder, so either counts as arrived.
                   return !button->imageForState({}).isNull() || button->contents() != holder;
               });
    }));
    snapshot(QStringLiteral("FineExhibitViewController.png"));
}

TEST_F(FineExhibitViewControllerTest, ThePraiseBoxStaysAtTheTopRightAndCountsEachPraise)
{
    auto screen = page(group(203, 6));
    const QString praise = QStringLiteral("museum/app/museum/pointinfos/203/praise");
    waitForRequest(screen->requestPraise());
    // The count comes from the praise request; the server's count for this point starts at 21.
    EXPECT_EQ(screen->praiseBt()->currentTitle(), QStringLiteral("21"));
    EXPECT_EQ(screen->praiseView()->frame(), QRectF(1024 - 244, 0, 244, 243));
    // The exhibits' overlay covers the page, the praise box with it, until
    // they have come: a tap before then lands on the overlay.
    waitForRequest(screen->requestRelation());
    for (int count = 22; count <= 23; ++count) {
        testsupport::tap(*screen->praiseBt());
        waitForRequest(screen->requestPraise());
        // Each tap posts a praise, and the title shows the count after it: 22, then 23.
        EXPECT_EQ(seen(praise).method, QStringLiteral("POST"));
        EXPECT_EQ(screen->praiseBt()->currentTitle(), QString::number(count));
    }
    screen->scrollView()->setContentOffset(QPointF(0, 300));
    // The box is moved down by exactly the scroll offset, so it stays put on screen.
    EXPECT_EQ(screen->praiseView()->transform(), QTransform::fromTranslate(0, 300));
    const QRectF shown = screen->praiseView()->convertRect(screen->praiseView()->bounds(), nullptr);
    // In window terms the box keeps its unscrolled place; 110 is where the scroll content's top
    // sits in the window.
    EXPECT_EQ(shown, QRectF(1024 - 244, 110, 244, 243));
}

TEST_F(FineExhibitViewControllerTest, AnExhibitOpensInThePanelAsTheListHadIt)
{
    auto screen = page(group(203, 6));
    waitForRequest(screen->requestRelation());
    museum.clearRequests();
    testsupport::tap(*screen->exhibitButtons()[2]);
    ASSERT_FALSE(screen->childViewControllers().empty());
    auto panel = std::dynamic_pointer_cast<ExhibitInfoViewController>(screen->childViewControllers().back());
    ASSERT_NE(panel, nullptr);
    // The panel gets the item from the loaded list itself and no point info.
    EXPECT_EQ(panel->exhibitItem(), screen->relatedExhibits()[2]);
    EXPECT_EQ(panel->infoItem(), nullptr);
    EXPECT_EQ(panel->view()->superview(), screen->view().get());
    clock.advance(1.0);
    // The panel works from the list's data, so this exhibit path is never fetched.
    EXPECT_EQ(countSeen(QStringLiteral("museum/app/museum/exhibits/3")), 0);

    // The bar button first closes the panel; the page stays on top and the button still reads
    // Back.
    testsupport::tap(*navigation->barButton());
    clock.advance(1.0);
    EXPECT_TRUE(screen->childViewControllers().empty());
    EXPECT_EQ(navigation->barButton()->buttonStyle(), platform::BarButtonStyle::Back);
    EXPECT_EQ(top(), screen.get());
}

TEST_F(FineExhibitViewControllerTest, AGroupWithoutDescriptionStartsItsGridEightPointsBelowIt)
{
    auto item = group(203, 6);
    item->setDetail(QString());
    auto screen = page(item);
    waitForRequest(screen->requestRelation());
    EXPECT_DOUBLE_EQ(screen->detailLabel()->frame().height(), 0);
    ASSERT_FALSE(screen->exhibitButtons().empty());
    // 486 (the description's top) plus the 8-point gap, with the description at zero height.
    EXPECT_DOUBLE_EQ(screen->exhibitButtons()[0]->frame().top(), 494);
}

TEST_F(FineExhibitViewControllerTest, FailedLoadsLeaveThePageAsItWas)
{
    const auto cases = requestFaults();
    const auto item = group(203, 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        museum.setFault(exhibitsPath(6), c.fault);
        museum.setFault(QStringLiteral("museum/app/museum/pointinfos/*"), c.fault);
        museum.setFault(QStringLiteral("museum/upload/group/*"), c.fault);
        auto screen = page(item);
        // Height and picture taken before any load ends, to compare after the failures.
        const double height = screen->scrollView()->contentSize().height();
        const auto holder = screen->imageView()->image();
        EXPECT_TRUE(testsupport::waitFor([&] {
            return screen->requestRelation()->isFinished() && screen->requestPraise()->isFinished() &&
                   screen->requestImage()->isFinished();
        }));
        settleCalls();
        // Only the exhibit list says what went wrong.
        EXPECT_EQ(overlayTexts().size(), 1u);
        clock.advance(0.5);
        EXPECT_TRUE(screen->exhibitButtons().empty());
        EXPECT_DOUBLE_EQ(screen->scrollView()->contentSize().height(), height);
        // With the praise load failed, the count shows 0.
        EXPECT_EQ(screen->praiseBt()->currentTitle(), QStringLiteral("0"));
        EXPECT_EQ(screen->imageView()->image(), holder);
        pop();
        // Leaves time for the pop and for the message to go before the next case.
        clock.advance(3.0);
    }
}

TEST_F(FineExhibitViewControllerTest, LeavingWhileTheListLoadsShowsNothingAfterwards)
{
    museum.setFault(exhibitsPath(6), museumserver::Fault::delay(300));
    auto screen = page(group(203, 6));
    const DataRequestPtr list = screen->requestRelation();
    // Leaving at once, while the delayed list is still loading.
    tapBack();
    EXPECT_TRUE(list->isCancelled());
    // Waits past the delay, so a late reply would have had time to arrive.
    testsupport::waitFor([] { return false; }, 500);
    EXPECT_TRUE(screen->exhibitButtons().empty());
    // The cancelled list adds no buttons and shows no error.
    EXPECT_TRUE(overlayTexts().empty());
}
