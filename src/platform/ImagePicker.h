#pragma once

#include "platform/Image.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"

#include <QString>

#include <memory>
#include <optional>

namespace platform {

class CollectionView;
class ImagePickerController;
class Label;
class PictureLibrary;

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

// What a pick gives: the picture as chosen and, when editing is allowed,
// the edited one (the square the visitor moved and scaled it into).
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

// The picture library: a full-screen grid of the pictures in the visitor's
// Pictures folder, newest first, with 取消 to close it. A tap chooses a
// picture; with editing allowed the visitor then moves and scales it inside
// a square (移动和缩放, 取消 back to the grid, 选取 to take it). Only that one
// folder is shown: there is no way to another folder and nothing to type, as
// befits a public kiosk. Thumbnails and whole pictures are read off the main
// thread (PictureLibrary); a file that is no picture, or a picture over the
// size limit, shows no thumbnail and cannot be chosen.
// The camera counts as unavailable unless the setting "CameraAvailable" or
// the test hook says otherwise; a kiosk has none, so where it is said to be
// there the library is shown too. The delegate dismisses the picker.
class ImagePickerController : public ViewController {
public:
    ImagePickerController();
    ~ImagePickerController() override;

    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    // What every screen that chooses a picture does: when the source is
    // available, presents a picker for it from `presenter` (animated), with
    // editing allowed and `delegate` told of the outcome. False, and nothing
    // shown, when there is no presenter or no such source.
    static bool presentFrom(ViewController* presenter, ImagePickerSourceType type,
                            const std::weak_ptr<ImagePickerControllerDelegate>& delegate);

    ImagePickerSourceType sourceType() const { return sourceType_; }
    void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }

    void setDelegate(ImagePickerControllerDelegate* delegate) { delegate_.set(delegate); }
    void setDelegate(const std::weak_ptr<ImagePickerControllerDelegate>& delegate) { delegate_.set(delegate); }
    ImagePickerControllerDelegate* delegate() const { return delegate_.get(); }

    // The folder the library shows: the visitor's Pictures folder (the XDG
    // pictures folder), empty when there is none.
    static QString picturesFolder();
    // The setting that makes the camera available.
    static const QString kCameraAvailableKey;

    // Test hooks. A scripted picture answers every pick that follows (a
    // null picture answers with a cancel), as if chosen and left where the
    // editor puts it; std::nullopt goes back to the library. The camera
    // override wins over the setting. The folder override stands for the
    // Pictures folder (an empty name: there is none).
    static void setScriptedPick(std::optional<Image> image);
    static void setCameraAvailableForTesting(std::optional<bool> available);
    static void setPicturesFolderForTesting(std::optional<QString> folder);

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    friend class ImagePickerTestApi;
    class LibraryView;
    class EditorView;

    void pick();
    void choose(int index);
    void edit(const Image& picture);
    void closeEditor();
    void finish(const Image& original, const Image& edited);
    void cancel();

    ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
    bool allowsEditing_ = false;
    bool picking_ = false;
    bool choosing_ = false; // a chosen picture is being read
    DelegateRef<ImagePickerControllerDelegate> delegate_;
    std::shared_ptr<PictureLibrary> library_;
    std::shared_ptr<LibraryView> libraryView_;
    std::shared_ptr<EditorView> editorView_;
};

// Reaches into a picker for tests: its library, its grid and its editor.
class ImagePickerTestApi {
public:
    explicit ImagePickerTestApi(ImagePickerController& picker)
        : picker_(picker)
    {}
    // Null before the picker's view loads, and for a scripted pick.
    PictureLibrary* library() const;
    CollectionView& grid() const;
    View& cancelBt() const;
    // What the grid says when it has no pictures (hidden otherwise).
    Label& emptyTitle() const;
    Label& emptyDetail() const;
    bool isEditing() const;
    // The editor's parts (only while editing).
    ScrollView& editorScroll() const;
    View& editorCancelBt() const;
    View& chooseBt() const;
    // The picture's pixels under the square.
    QRect editedRect() const;

private:
    ImagePickerController& picker_;
};

} // namespace platform
