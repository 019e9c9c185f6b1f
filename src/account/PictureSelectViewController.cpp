/*
 * Builds the two-button portrait source chooser and runs the picture picker for it. Each button
 * starts a picker of its own source from the chooser, but only while the screen that opened it
 * still exists. Whichever way the picker ends, the chooser dismisses what it presented and then
 * reports once through `onComplete`, with the picture or with a null one.
 */
#include "account/PictureSelectViewController.h"

#include "account/AccountForm.h"

#include "app/GuideLook.h"
#include "service/DataManager.h"

namespace {

struct PictureSelectViewControllerStyle {
    QRectF view{0, 0, 205, 142};
    QColor background = guidelook::kPanelGrey;
    QRectF localBt{15, 14, 175, 50};
    QRectF cameraBt{15, 78, 175, 50};
    // The two titles mean the photo library and the camera.
    QString localTitle = QStringLiteral("从相册选取");
    QString cameraTitle = QStringLiteral("拍照");
    // The largest a portrait shows (the account editor's and the personal
    // screen's, 150 points), at two pixels a point: what a form holds of the
    // chosen picture besides its JPEG.
    QSize shownPixels{300, 300};
};

// One style for every chooser, built on first use and shared afterwards.
const PictureSelectViewControllerStyle& pictureSelectViewControllerStyle()
{
    static const PictureSelectViewControllerStyle s;
    return s;
}

} // namespace

PictureSelectViewController::PictureSelectViewController(QString nibName,
                                                         const std::shared_ptr<platform::ViewController>& contentVC)
    : platform::ViewController(std::move(nibName))
    , contentVC_(contentVC)
{}

void PictureSelectViewController::loadView()
{
    setView(std::make_shared<platform::View>(pictureSelectViewControllerStyle().view));
}

void PictureSelectViewController::viewDidLoad()
{
    const PictureSelectViewControllerStyle& s = pictureSelectViewControllerStyle();
    view()->setBackgroundColor(s.background);
    localBt_ = accountform::makeButton(s.localBt, s.localTitle, true);
    localBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                        [this](platform::Control&) { onLocalBt(); });
    view()->addSubview(localBt_);
    cameraBt_ = accountform::makeButton(s.cameraBt, s.cameraTitle, false);
    cameraBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                         [this](platform::Control&) { onCameraBt(); });
    view()->addSubview(cameraBt_);
}

void PictureSelectViewController::onLocalBt()
{
    // `contentVC()` locks a weak pointer, so once the opening screen is gone it yields null and
    // nothing starts.
    startMediaBrowserFromViewController(contentVC(), platform::ImagePickerSourceType::PhotoLibrary);
}

void PictureSelectViewController::onCameraBt()
{
    startMediaBrowserFromViewController(contentVC(), platform::ImagePickerSourceType::Camera);
}

bool PictureSelectViewController::startMediaBrowserFromViewController(
    const std::shared_ptr<platform::ViewController>& controller, platform::ImagePickerSourceType type)
{
    // A null controller is only a gate here: the picker is presented from this chooser either way.
    if (!controller)
        return false;
    // Presented by the chooser itself, not by the host.
    return platform::ImagePickerController::presentFrom(
        this, type,
        std::weak_ptr<platform::ImagePickerControllerDelegate>(
            std::static_pointer_cast<PictureSelectViewController>(shared_from_this())),
        DataManager::uploadMaking(pictureSelectViewControllerStyle().shownPixels));
}

void PictureSelectViewController::didFinishPickingMediaWithInfo(platform::ImagePickerController& picker,
                                                                const platform::ImagePickerInfo& info)
{
    (void)picker;
    // The picture is taken out of `info` before anything is dismissed.
    const platform::PictureToSend picture = info.toSend;
    // The host may close the chooser's popover from the block.
    auto hold = shared_from_this();
    // Dismissal comes first, so the host's block runs with the picker already on its way out.
    dismissViewController(true);
    if (onComplete_)
        onComplete_(picture);
}

void PictureSelectViewController::imagePickerControllerDidCancel(platform::ImagePickerController& picker)
{
    (void)picker;
    // Kept alive for the same reason as on success: the host may close the popover from the block.
    auto hold = shared_from_this();
    dismissViewController(true);
    if (onComplete_)
        onComplete_(platform::PictureToSend());
}
