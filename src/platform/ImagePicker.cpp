#include "platform/ImagePicker.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QStandardPaths>

namespace platform {

const QString ImagePickerController::kCameraAvailableKey = QStringLiteral("CameraAvailable");

namespace {

std::optional<Image>& scriptedPick()
{
    static std::optional<Image> image;
    return image;
}

std::optional<bool>& cameraOverride()
{
    static std::optional<bool> available;
    return available;
}

bool hasDisplay()
{
    const QString p = QGuiApplication::platformName();
    return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

// The editor's result: the largest centred square of the picture.
Image squareCut(const Image& picture)
{
    const QImage q = picture.qimage();
    if (q.isNull()) {
        return {};
    }
    const int side = std::min(q.width(), q.height());
    const QRect r((q.width() - side) / 2, (q.height() - side) / 2, side, side);
    return Image::fromQImage(q.copy(r), picture.scale());
}

} // namespace

ImagePickerController::ImagePickerController()
    : ViewController(QStringLiteral("ImagePickerController"))
{
}

ImagePickerController::~ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type)
{
    if (type != ImagePickerSourceType::Camera) {
        return true;
    }
    if (cameraOverride()) {
        return *cameraOverride();
    }
    return UserDefaults::standardUserDefaults().boolForKey(kCameraAvailableKey);
}

void ImagePickerController::setScriptedPick(std::optional<Image> image) { scriptedPick() = std::move(image); }

void ImagePickerController::setCameraAvailableForTesting(std::optional<bool> available)
{
    cameraOverride() = available;
}

void ImagePickerController::loadView()
{
    auto v = std::make_shared<View>(QRectF(0, 0, 1024, 768));
    v->setBackgroundColor(Qt::black);
    setView(v);
}

void ImagePickerController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (picking_) {
        return;
    }
    picking_ = true;
    // Outside the presentation's own calls, so that the delegate may dismiss
    // the picker at once.
    std::weak_ptr<ViewController> weak = weak_from_this();
    performAfterDelay(0, [weak] {
        if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock())) {
            self->pick();
        }
    });
}

void ImagePickerController::pick()
{
    if (!isSourceTypeAvailable(sourceType_)) {
        finish({});
        return;
    }
    if (scriptedPick()) {
        finish(*scriptedPick());
        return;
    }
    if (!hasDisplay()) {
        finish({});
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString path = QFileDialog::getOpenFileName(nullptr, QString(), folder,
                                                      QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp)"));
    finish(path.isEmpty() ? Image() : Image::imageWithContentsOfFile(path));
}

void ImagePickerController::finish(const Image& picture)
{
    auto self = shared_from_this();
    picking_ = false;
    auto hold = delegate_.lock();
    auto* d = delegate();
    if (!d) {
        return;
    }
    if (picture.isNull()) {
        d->imagePickerControllerDidCancel(*this);
        return;
    }
    ImagePickerInfo info;
    info.originalImage = picture;
    if (allowsEditing_) {
        info.editedImage = squareCut(picture);
    }
    d->didFinishPickingMediaWithInfo(*this, info);
}

} // namespace platform
