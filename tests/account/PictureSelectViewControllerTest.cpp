// The portrait source chooser: when it starts a picker, and what it hands back.
#include "AccountScreenTest.h"

#include "account/PictureSelectViewController.h"

#include "platform/PopoverController.h"

#include <QPainter>

namespace {

// Fixture that shows the chooser in a popover over the root view and collects every picture the
// chooser hands back in answers, so each test can read what came out after the clock moves on.
class PictureSelectViewControllerTest : public AccountScreenTest {
protected:
    std::shared_ptr<PictureSelectViewController> present(const std::shared_ptr<platform::ViewController>& host)
    {
        auto chooser = std::make_shared<PictureSelectViewController>(QStringLiteral("PictureSelectViewController"), host);
        // Every delivered picture is appended, a null one included; answers is never cleared here,
        // so a test that presents more than once clears it itself.
        chooser->setOnComplete([this](platform::PictureToSend picture) { answers.push_back(picture); });
        popover = std::make_shared<platform::PopoverController>(chooser);
        popover->setPopoverContentSize(QSizeF(205, 142));
        popover->presentPopoverFromRect(QRectF(300, 300, 100, 100), root->view().get(),
                                        platform::PopoverArrowDirection::Up, false);
        // Half a second on the test clock lets the popover finish appearing before any button is
        // tapped.
        clock.advance(0.5);
        return chooser;
    }

    // Red, yellow and blue thirds side by side.
    static platform::Image stripes()
    {
        // Each colour fills a 30-pixel column of the 90x30 image, so the centred 30x30 square
        // starts at x = (90 - 30) / 2 = 30 and is entirely yellow, which is what the library and
        // camera rows check.
        QImage image(90, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter painter(&image);
        painter.fillRect(30, 0, 30, 30, Qt::yellow);
        painter.fillRect(60, 0, 30, 30, Qt::blue);
        return platform::Image::fromQImage(image);
    }

    // Kept so the tests can check that the popover is still visible and dismiss it themselves.
    std::shared_ptr<platform::PopoverController> popover;
    std::vector<platform::PictureToSend> answers;
};

TEST_F(PictureSelectViewControllerTest, StartsAPickerOnlyWithAHostAndAnAvailableSource)
{
    struct Row {
        const char* name;
        bool host;
        bool camera;
        platform::ImagePickerSourceType source;
        bool starts;
    };
    // Only the first and last rows expect a picker: one row lacks a host, and the other asks for
    // the camera while none is available.
    const Row rows[] = {
        {"library", true, false, platform::ImagePickerSourceType::PhotoLibrary, true},
        {"no host", false, true, platform::ImagePickerSourceType::PhotoLibrary, false},
        {"no camera", true, false, platform::ImagePickerSourceType::Camera, false},
        {"camera", true, true, platform::ImagePickerSourceType::Camera, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Camera availability and the scripted pick are set before presenting, so each row's
        // chooser sees only that row's settings.
        platform::ImagePickerController::setCameraAvailableForTesting(row.camera);
        platform::ImagePickerController::setScriptedPick(stripes());
        answers.clear();
        // The no-host row passes nullptr, and the chooser must then hand back nothing.
        auto chooser = present(row.host ? root : nullptr);
        auto button = row.source == platform::ImagePickerSourceType::Camera ? chooser->cameraBt() : chooser->localBt();
        testsupport::tap(*button);
        // One second is enough for the scripted picker to answer and go away, so both the answer
        // count and the absence of a presented picker can be checked.
        clock.advance(1.0);
        // The popover stays open; only the host closes it.
        EXPECT_TRUE(popover->isPopoverVisible());
        EXPECT_EQ(answers.size(), row.starts ? 1u : 0u);
        EXPECT_FALSE(chooser->presentedViewController());
        if (row.starts) {
            // The edited picture: the square from the middle of what was
            // picked, with its JPEG to upload.
            EXPECT_EQ(answers[0].shown.qimage().size(), QSize(30, 30));
            EXPECT_EQ(answers[0].shown.qimage().pixelColor(1, 1), QColor(Qt::yellow));
            EXPECT_EQ(QImage::fromData(answers[0].jpeg).size(), QSize(30, 30));
        }
        // Dismissed before the next row, so that row's present builds a fresh popover.
        popover->dismissPopoverAnimated(false);
        clock.advance(0.5);
    }
}

TEST_F(PictureSelectViewControllerTest, CancellingHandsBackNothing)
{
    // An empty scripted image makes the picker end as a cancel.
    platform::ImagePickerController::setScriptedPick(platform::Image());
    auto chooser = present(root);
    // Called directly so its return value shows that a picker was started before the cancel
    // arrives.
    EXPECT_TRUE(chooser->startMediaBrowserFromViewController(root, platform::ImagePickerSourceType::PhotoLibrary));
    ASSERT_TRUE(chooser->presentedViewController());
    auto* picker = dynamic_cast<platform::ImagePickerController*>(chooser->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->allowsEditing());
    clock.advance(1.0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].isNull());
    EXPECT_FALSE(chooser->presentedViewController());
}

} // namespace
