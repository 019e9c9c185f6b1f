#include "platform/ImagePicker.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"

#include <QDir>
#include <QFileDialog>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImageReader>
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

bool& dialogWithoutDisplay()
{
    static bool on = false;
    return on;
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

ImagePickerController::~ImagePickerController()
{
    // Its answers find no picker any more.
    if (dialog_) {
        dialog_->close();
    }
}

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

void ImagePickerController::setFileDialogWithoutDisplayForTesting(bool on) { dialogWithoutDisplay() = on; }

QFileDialog* ImagePickerController::fileDialog() const { return dialog_.data(); }

QString ImagePickerController::startFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // A folder that does not exist would end up as the file name.
    if (!pictures.isEmpty() && QDir(pictures).exists()) {
        return pictures;
    }
    return QDir::homePath();
}

QStringList ImagePickerController::pictureNameFilters()
{
    // Exactly what the picture loader decodes on this machine.
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format).toLower());
    }
    patterns.removeDuplicates();
    return {QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

void ImagePickerController::loadView()
{
    // No background: the screen that presented the picker stays drawn under
    // the file dialog, and the picker's view only keeps touches from it.
    setView(std::make_shared<View>(QRectF(0, 0, 1024, 768)));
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
    if (!hasDisplay() && !dialogWithoutDisplay()) {
        finish({});
        return;
    }
    openFileDialog();
}

void ImagePickerController::openFileDialog()
{
    // Not a nested event loop: the guide goes on drawing (and its clock on
    // running) while the visitor looks for a picture.
    Window* key = Window::keyWindow();
    auto* dialog = new QFileDialog(key ? key->graphicsView() : nullptr, QString(), startFolder());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(pictureNameFilters());
    dialog->selectFile(QString());
    dialog_ = dialog;
    const std::weak_ptr<ViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<ImagePickerController>(weak.lock()); };
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [self](const QString& path) {
        if (auto picker = self()) {
            picker->finish(path.isEmpty() ? Image() : Image::imageWithContentsOfFile(path));
        }
    });
    QObject::connect(dialog, &QDialog::rejected, dialog, [self] {
        if (auto picker = self()) {
            picker->finish({});
        }
    });
    dialog->open();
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
