#pragma once

#include "platform/Image.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QFileDialog;

namespace platform {

class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

// What a pick gives: the picture as chosen and, when editing is allowed,
// the edited one (a centred square cut of it).
struct ImagePickerInfo {
    Image originalImage;
    Image editedImage;
    QString mediaType = QStringLiteral("public.image");
};

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void didFinishPickingMediaWithInfo(ImagePickerController& picker, const ImagePickerInfo& info)
    {
        (void)picker;
        (void)info;
    }
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) { (void)picker; }
};

// Picks a picture for the application. Presented (full screen, but
// transparent: the presenting screen stays drawn) on a display it opens a
// file dialog for the picture types the application reads, in the visitor's
// Pictures folder (else the home folder); in tests it answers with a
// scripted picture. The camera counts as unavailable unless the setting
// "CameraAvailable" or the test hook says otherwise; on a machine it too
// picks a picture file. The delegate dismisses the picker.
class ImagePickerController : public ViewController {
public:
    ImagePickerController();
    ~ImagePickerController() override;

    static bool isSourceTypeAvailable(ImagePickerSourceType type);

    ImagePickerSourceType sourceType() const { return sourceType_; }
    void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }

    void setDelegate(ImagePickerControllerDelegate* delegate) { delegate_.set(delegate); }
    void setDelegate(const std::weak_ptr<ImagePickerControllerDelegate>& delegate) { delegate_.set(delegate); }
    ImagePickerControllerDelegate* delegate() const { return delegate_.get(); }

    // Test hooks. A scripted picture answers every pick that follows (a
    // null picture answers with a cancel); std::nullopt goes back to the
    // file dialog. The camera override wins over the setting.
    static void setScriptedPick(std::optional<Image> image);
    static void setCameraAvailableForTesting(std::optional<bool> available);
    // Opens the file dialog even where there is no display (offscreen
    // tests), so that a test can look at it and close it.
    static void setFileDialogWithoutDisplayForTesting(bool on);
    // The file dialog while it is open.
    QFileDialog* fileDialog() const;
    // Where the dialog starts, and what it offers.
    static QString startFolder();
    static QStringList pictureNameFilters();
    // The setting that makes the camera available.
    static const QString kCameraAvailableKey;

    void loadView() override;
    void viewDidAppear(bool animated) override;

private:
    void pick();
    void openFileDialog();
    void finish(const Image& picture);

    ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
    bool allowsEditing_ = false;
    bool picking_ = false;
    DelegateRef<ImagePickerControllerDelegate> delegate_;
    QPointer<QFileDialog> dialog_;
};

} // namespace platform
