#pragma once

#include "platform/Image.h"
#include "platform/PictureToSend.h"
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
// the edited one (the square the visitor moved and scaled it into); for a
// screen that sends it, what is sent of it (of the edited one where there
// is one), to hold in their place (ImagePickerController::setPictureToSend).
struct ImagePickerInfo {
    Image originalImage;
    Image editedImage;
    PictureToSend toSend;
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
// thread (PictureLibrary): a tapped tile shows pressed, with the busy
// indicator, until its picture is read, and 选取 shows the busy indicator
// until the delegate holds the picture (with what is sent of it, for a
// screen that sends it: made on the library's pool too). A photograph past
// the size limit is read smaller where it can be (PictureLibrary) and is
// chosen as any other. A file that is no picture, cannot be opened, or
// holds a picture over the size limit that cannot be read smaller within
// it shows 无法选取 on its tile, and a tap on it says why in one line.
// The camera counts as unavailable unless the setting "CameraAvailable" or
// the test hook says otherwise; a kiosk has none, so where it is said to be
// there the library is shown too. The delegate dismisses the picker.
class ImagePickerController : public ViewController {
public:
    ImagePickerController();
    ~ImagePickerController() override;

    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    // What every screen that chooses a picture does (each sends it):
    // when the source is available, presents a picker for it from
    // `presenter` (animated), with editing allowed, what is sent of the
    // picture made as `toSend` says and `delegate` told of the outcome.
    // False, and nothing shown, when there is no presenter or no such
    // source.
    static bool presentFrom(ViewController* presenter, ImagePickerSourceType type,
                            const std::weak_ptr<ImagePickerControllerDelegate>& delegate,
                            const PictureToSend::Making& toSend);

    ImagePickerSourceType sourceType() const { return sourceType_; }
    void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }
    // For a screen that sends the picture: what is sent of it is made before
    // the delegate is told (ImagePickerInfo::toSend), off the main thread
    // while the busy indicator shows. None by default.
    const std::optional<PictureToSend::Making>& pictureToSend() const { return toSend_; }
    void setPictureToSend(std::optional<PictureToSend::Making> making) { toSend_ = std::move(making); }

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
    // A tapped tile: its picture is read, then edited or taken.
    void choose(int index);
    // 选取: the editor's square goes to the delegate.
    void take();
    void edit(const Image& picture);
    void closeEditor();
    // A picture taken without editing goes to the delegate, once what is
    // sent of it is made.
    void takeWhole(const Image& picture);
    void finish(const Image& original, const Image& edited, const PictureToSend& toSend);
    void cancel();

    ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
    bool allowsEditing_ = false;
    std::optional<PictureToSend::Making> toSend_;
    bool picking_ = false;
    std::optional<int> choosing_; // the tapped picture being read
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
    // A tapped picture is being read, or the editor's square cut.
    bool isBusy() const;
    // How the tile of `item` (in view) shows: as one that cannot be chosen;
    // pressed (a finger on it, or its picture being read); with the busy
    // indicator.
    bool isTileRefused(int item) const;
    bool isTilePressed(int item) const;
    bool isTileBusy(int item) const;
    // The one-line message over the grid, empty when none shows.
    QString message() const;
    // The editor's busy indicator shows (after 选取).
    bool isEditorBusy() const;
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
