/*
 * Tests the exhibit picture button, the horizontal strip of such buttons, and the table list of
 * exhibits, as they lay out, load pictures and report taps. The fixture supplies a root screen, a
 * window, a stepped clock and a museum server whose faults can delay or drop picture requests.
 * Tests build items with the helpers below and wait with waitFor until asynchronous loads land.
 * They then advance the clock to step fades and layout, so time passes only when a test says so.
 */
#include "ExhibitsTestSupport.h"

#include "exhibits/ExhibitButton.h"
#include "exhibits/ExhibitList.h"
#include "exhibits/ExhibitViewController.h"

#include "app/CustomPopoverBackgroundView.h"
#include "app/GlowLabel.h"
#include "app/RemoteImageLoader.h"
#include "app/RemoteImageView.h"

#include "platform/PopoverController.h"
#include "platform/TableViewCell.h"

#include <algorithm>

namespace {

// The icon path comes from the id alone, so two items with the same id ask for the same picture;
// id 1 gives "upload/exhibit/1.jpg", which the cache test relies on.
ExhibitItemPtr exhibit(qint64 id, const QString& name, const QString& latin = {})
{
    auto item = std::make_shared<ExhibitItem>();
    item->setSid(model::Value(id));
    item->setName(name);
    item->setLatinName(latin);
    item->setIconPath(QStringLiteral("upload/exhibit/%1.jpg").arg(id));
    return item;
}

// Ids run from 1 to n, so n of 0 gives an empty list rather than failing.
QList<ExhibitItemPtr> exhibits(int n)
{
    QList<ExhibitItemPtr> list;
    for (int i = 1; i <= n; ++i)
        list << exhibit(i, QStringLiteral("展品%1").arg(i), QStringLiteral("Specimen %1").arg(i));
    return list;
}

} // namespace

class ExhibitStripTest : public ExhibitScreenTest {
protected:
    // A button on the root screen, its picture asked for.
    std::shared_ptr<ExhibitButton> place(const ExhibitItemPtr& item)
    {
        auto button = std::make_shared<ExhibitButton>(item);
        button->setCenter(QPointF(512, 400));
        root->view()->addSubview(button);
        // showImage runs only after the button is in the view hierarchy, and the returned button's
        // request() is the load it started.
        button->showImage();
        return button;
    }
    void waitForPicture(const std::shared_ptr<ExhibitButton>& button)
    {
        // A non-null normal-state image is the sign that the downloaded picture has been set on
        // the button.
        EXPECT_TRUE(testsupport::waitFor([&] { return !button->iconBt()->imageForState(platform::ControlState::Normal).isNull(); }));
    }
};

TEST_F(ExhibitStripTest, NamesHangCentredBelowThePictureAndTakeNoTouches)
{
    // The cases cover an ordinary name, one much wider than the 150-point button, and an empty
    // Latin name.
    const struct {
        const char* name;
        const char* latin;
    } cases[] = {{"霸王龙", "Tyrannosaurus rex"},
                 {"一个名字非常非常长的展品不会被截断", "Nomen longissimum quod non truncatur"},
                 {"三叶虫", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = std::make_shared<ExhibitButton>(exhibit(1, QString::fromUtf8(c.name), QString::fromUtf8(c.latin)));
        EXPECT_EQ(button->frame().size(), QSizeF(150, 150));
        for (const auto& label : {button->nameLabel(), button->latinLabel()}) {
            // Both labels are centred on x 75, half the button's width, even when the name is
            // wider than the button.
            EXPECT_DOUBLE_EQ(label->frame().center().x(), 75);
            EXPECT_FALSE(label->isUserInteractionEnabled());
        }
        // 158 is 8 points below the 150-point picture.
        EXPECT_DOUBLE_EQ(button->nameLabel()->frame().top(), 158);
        // 2 points below the name as it shows, and never above 182.
        const double nameBottom = std::max(180.0, button->nameLabel()->frame().bottom());
        // For example, a name ending at 176 is raised to 180, so the Latin label starts at 182.
        EXPECT_DOUBLE_EQ(button->latinLabel()->frame().top(), nameBottom + 2);
        // The whole name shows, however wide.
        const auto measured = platform::measureText(button->nameLabel()->attributedText(), QSizeF(0, 0),
                                                    button->nameLabel()->layoutOptions());
        EXPECT_GE(button->nameLabel()->frame().width(), measured.size.width());
        EXPECT_EQ(button->latinLabel()->text(), QString::fromUtf8(c.latin));
    }

    auto button = place(exhibit(1, QStringLiteral("霸王龙")));
    const QPointF underPicture = button->nameLabel()->convertPoint(button->nameLabel()->bounds().center(), nullptr);
    // The point under the picture lands in the name label, which ignores touches, so the hit falls
    // through to the root view.
    EXPECT_EQ(window->hitTest(underPicture), root->view().get());
    const QPointF onPicture = button->convertPoint(button->bounds().center(), nullptr);
    EXPECT_EQ(window->hitTest(onPicture), button->iconBt().get());
}

TEST_F(ExhibitStripTest, ADownloadedPictureFadesInOverASecondACachedOneAtOnce)
{
    auto first = place(exhibit(1, QStringLiteral("霸王龙")));
    waitForPicture(first);
    // Half a second into the one-second fade, alpha must be mid-way; the further 0.55 seconds pass
    // its end.
    clock.advance(0.5);
    EXPECT_GT(first->iconBt()->imageView()->presentation().alpha, 0.3);
    EXPECT_LT(first->iconBt()->imageView()->presentation().alpha, 0.7);
    clock.advance(0.55);
    EXPECT_DOUBLE_EQ(first->iconBt()->imageView()->presentation().alpha, 1.0);

    // The same id means the same URL, so this picture comes from the cache and must show fully at
    // once, with no animation.
    auto second = place(exhibit(1, QStringLiteral("霸王龙")));
    waitForPicture(second);
    EXPECT_DOUBLE_EQ(second->iconBt()->imageView()->presentation().alpha, 1.0);
    EXPECT_FALSE(second->iconBt()->imageView()->hasRunningAnimations());
}

TEST_F(ExhibitStripTest, ALaterLoadOrTheButtonsEndCancelsTheRunningOne)
{
    // The 300 ms delay keeps the first request running, so the second showImage meets an
    // unfinished load it has to cancel.
    museum.setFault(QStringLiteral("museum/upload/exhibit/*"), museumserver::Fault::delay(300));
    auto button = place(exhibit(1, QStringLiteral("霸王龙")));
    const DataRequestPtr first = button->request();
    button->showImage();
    EXPECT_TRUE(first->isCancelled());
    const DataRequestPtr second = button->request();
    EXPECT_FALSE(second->isCancelled());

    button->removeFromSuperview();
    // After removal the test holds the last reference shown here, so resetting it ends the button,
    // and that must cancel the pending request.
    button.reset();
    EXPECT_TRUE(second->isCancelled());
}

TEST_F(ExhibitStripTest, AFailedPictureLeavesThePlaceholder)
{
    // With the response dropped, the request still finishes, but with no picture.
    museum.setFault(QStringLiteral("museum/upload/exhibit/*"), museumserver::Fault::drop());
    auto button = place(exhibit(1, QStringLiteral("霸王龙")));
    EXPECT_TRUE(testsupport::waitFor([&] { return button->request()->isFinished(); }));
    // Queued callbacks run before the checks, so a late image or an error overlay would already be
    // visible.
    settleCalls();
    EXPECT_TRUE(button->iconBt()->imageForState(platform::ControlState::Normal).isNull());
    EXPECT_EQ(button->iconBt()->backgroundImageForState(platform::ControlState::Normal),
              platform::Image::named(QStringLiteral("loading150.png")));
    EXPECT_TRUE(overlayTexts().empty());
}

TEST_F(ExhibitStripTest, TheStripIsAsWideAsItsPicturesAndReportsTheOneTapped)
{
    // Width is 8 + n × 150 + (n − 1) × 20 + 8: 3 gives 506 and 10 gives 1696. An empty strip is 0
    // wide, not 16.
    for (const auto& [n, width] : {std::pair{3, 506.0}, {10, 1696.0}, {0, 0.0}}) {
        SCOPED_TRACE(n);
        auto strip = std::make_shared<ExhibitViewController>(QString(), exhibits(n));
        strip->view()->setFrame(QRectF(0, 0, 1024, 208));
        strip->view()->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(strip->sv()->contentSize().width(), width);
        // The scroll view keeps the view's frame, and only its content size grows with the
        // pictures.
        EXPECT_EQ(strip->sv()->frame(), QRectF(0, 0, 1024, 208));
        if (n > 1) {
            EXPECT_DOUBLE_EQ(strip->exhibitButtons()[1]->frame().left(), 8 + 150 + 20);
        }
    }

    auto strip = std::make_shared<ExhibitViewController>(QString(), exhibits(3));
    strip->view()->setFrame(QRectF(0, 400, 1024, 208));
    root->view()->addSubview(strip->view());
    // A short tick lets the added view lay out and create its buttons before they are read.
    clock.advance(0.1);
    const auto buttons = strip->exhibitButtons();
    ASSERT_EQ(buttons.size(), 3u);
    // Nobody listening: taps do nothing.
    testsupport::tap(*buttons[1]->iconBt());

    std::vector<ExhibitItemPtr> tapped;
    strip->setOnExhibitBt([&](ExhibitItemPtr item) { tapped.push_back(item); });
    // The name label takes no touches, so tapping it must not report.
    testsupport::tap(*buttons[1]->nameLabel());
    EXPECT_TRUE(tapped.empty());
    testsupport::tap(*buttons[1]->iconBt());
    ASSERT_EQ(tapped.size(), 1u);
    // The reported item is the very pointer held in datas(), not a copy.
    EXPECT_EQ(tapped.front(), strip->datas()[1]);
}

TEST_F(ExhibitStripTest, AListCellReusedForAnotherExhibitDropsTheOldPicture)
{
    // Only exhibit 1 is slow, so its answer arrives after exhibit 2's and would overwrite it if
    // the reused cell did not drop the old load.
    museum.setFault(QStringLiteral("museum/upload/exhibit/1.jpg"), museumserver::Fault::delay(400));
    auto list = std::make_shared<ExhibitList>(platform::TableViewStyle::Plain, exhibits(1));
    std::vector<ExhibitItemPtr> clicked;
    list->setOnClick([&](ExhibitItemPtr item) { clicked.push_back(item); });
    list->view()->setFrame(QRectF(0, 110, 600, 658));
    root->view()->addSubview(list->view());
    clock.advance(0.1);
    auto cell = list->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0));
    ASSERT_NE(cell, nullptr);
    // Cell subviews are found by the list's tags, not by their position in the cell.
    auto picture = std::dynamic_pointer_cast<QVRemoteImageView>(cell->viewWithTag(ExhibitList::kPictureTag));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->imageURL(), QUrl(DataManager::getImageURLWithPath(QStringLiteral("upload/exhibit/1.jpg"))));

    // The row now shows another exhibit, whose picture is not slow.
    list->setDatas({exhibit(2, QStringLiteral("马门溪龙"))});
    list->tableView()->reloadData();
    clock.advance(0.1);
    auto reused = list->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0));
    ASSERT_EQ(reused, cell);
    // On reuse the picture falls back to the placeholder at once, rather than keeping the previous
    // exhibit's image.
    EXPECT_EQ(picture->image(), platform::Image::named(QStringLiteral("loading150.png")));
    EXPECT_TRUE(testsupport::waitFor([&] { return picture->image() != platform::Image::named(QStringLiteral("loading150.png")); }));
    const platform::Image second = picture->image();
    // The first exhibit's late picture never lands here.
    testsupport::waitFor([] { return false; }, 600);
    // A full second more covers any fade the late picture could have started.
    clock.advance(1.0);
    EXPECT_EQ(picture->image(), second);
    auto name = std::dynamic_pointer_cast<platform::Label>(cell->viewWithTag(ExhibitList::kNameTag));
    EXPECT_EQ(name->text(), QStringLiteral("马门溪龙"));

    // A tap on the reused cell must report the exhibit it shows now.
    testsupport::tap(*cell);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked.front()->name(), QStringLiteral("马门溪龙"));
}

TEST_F(ExhibitStripTest, TheStripInItsPopoverAndTheList)
{
    // As the study detail shows the strip: above a button, arrow down.
    auto strip = std::make_shared<ExhibitViewController>(QString(), exhibits(5));
    auto popover = std::make_shared<platform::PopoverController>(strip);
    popover->setPopoverContentSize(QSizeF(1024, 208));
    // The custom background class is set before presenting, so the popover is drawn with it.
    popover->setPopoverBackgroundViewClass<CustomPopoverBackgroundView>();
    popover->presentPopoverFromRect(QRectF(462, 700, 100, 40), root->view().get(), platform::PopoverArrowDirection::Down,
                                    true);
    // The snapshot waits until every button holds its picture, so it never captures placeholders.
    EXPECT_TRUE(testsupport::waitFor([&] {
        for (const auto& b : strip->exhibitButtons())
            if (b->iconBt()->imageForState(platform::ControlState::Normal).isNull())
                return false;
        return true;
    }));
    snapshot(QStringLiteral("ExhibitViewController.png"));
    popover->dismissPopoverAnimated(false);
    // The popover is dismissed without animation, and the tick lets it leave before the list is
    // added.
    clock.advance(0.5);

    auto list = std::make_shared<ExhibitList>(platform::TableViewStyle::Plain, exhibits(4));
    list->view()->setFrame(QRectF(0, 110, 600, 658));
    root->view()->addSubview(list->view());
    clock.advance(0.1);
    // Every row shows its exhibit's picture, not the one it waits with.
    const platform::Image waiting = platform::Image::named(QStringLiteral("loading150.png"));
    const auto cells = list->tableView()->visibleCells();
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_TRUE(testsupport::waitFor([&] {
        return std::none_of(cells.begin(), cells.end(), [&](const auto& cell) {
            const auto picture = std::dynamic_pointer_cast<platform::ImageView>(cell->viewWithTag(ExhibitList::kPictureTag));
            // A cell without a picture view counts as unfinished, the same as one still on the
            // placeholder.
            return !picture || picture->image() == waiting;
        });
    }));
    clock.advance(0.5); // past the pictures' fade
    snapshot(QStringLiteral("ExhibitList.png"));
}
