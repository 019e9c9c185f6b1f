/*
 * Lets the visitor choose a picture: it either answers at once with a picture set for scripts, or
 * opens a PictureLibrary on the Pictures folder and shows its thumbnails in a grid (LibraryView).
 * A tapped tile is read by the library; with editing allowed, the picture then goes to EditorView,
 * where it is moved and scaled under a square. The library then cuts that square and makes the
 * picture to send, and finish hands the original, the edited square and the picture to send to the
 * delegate. The controller's choosing_, picking_, editorView_ and library_ tie these steps
 * together. loadView builds the grid, viewDidLoad opens the library, and viewDidAppear starts pick
 * once.
 */
#include "platform/ImagePicker.h"

#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/CollectionView.h"
#include "platform/Font.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/PictureLibrary.h"
#include "platform/ProgressHUD.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace platform {

// The UserDefaults key whose boolean says whether a camera is available, read only when no test
// override is set.
const QString ImagePickerController::kCameraAvailableKey = QStringLiteral("CameraAvailable");

namespace {

// The picture library and its editor, in points.
struct ImagePickerStyle {
    // Every frame below is in these fixed points of a 1024 x 768 screen.
    QRectF screen{0, 0, 1024, 768};
    // The library: a bar, then the grid.
    QRectF bar{0, 0, 1024, 56};
    QColor barColor{247, 247, 247};
    QColor barRule{178, 178, 178};
    QString title = QStringLiteral("照片");
    Font titleFont = Font::boldSystemFontOfSize(17);
    QRectF cancelBt{920, 6, 92, 44};
    QString cancel = QStringLiteral("取消");
    Font buttonFont = Font::systemFontOfSize(17);
    QColor accent{0, 122, 255};
    QRectF grid{0, 56, 1024, 712};
    int columns = 8;
    double spacing = 4;
    // With thumbnailScale this gives the 248-pixel thumbnail side passed to PictureLibrary::open
    // (124 x 2).
    double thumbnailPoints = 124; // about a column's width
    double thumbnailScale = 2;    // pixels a point, sharp on a screen larger than the window
    QColor placeholder{229, 229, 234};
    // A tile that cannot be chosen, and one pressed or being read.
    QColor refusedBackground{246, 246, 248};
    QString refusedTile = QStringLiteral("无法选取");
    Font refusedFont = Font::systemFontOfSize(15);
    QColor refusedText{142, 142, 147};
    QColor pressed = QColor::fromRgbF(0, 0, 0, 0.35);
    // What a tap on such a tile says, in one line.
    QString notAPicture = QStringLiteral("无法选取：这个文件不是图片，或已损坏");
    QString unreadable = QStringLiteral("无法选取：这个文件打不开");
    // %1 is the limit in units of ten thousand pixels, kPictureByteLimit / 4 / 10000; for example,
    // a limit of 400 000 000 bytes at 4 bytes a pixel shows 10000.
    QString tooLarge = QStringLiteral("无法选取：图片超过 %1 万像素，太大了");
    double messageSeconds = 2.0;
    // Where the grid is empty.
    QRectF emptyTitle{0, 330, 1024, 40};
    Font emptyTitleFont = Font::boldSystemFontOfSize(28);
    QRectF emptyDetail{0, 380, 1024, 24};
    Font emptyDetailFont = Font::systemFontOfSize(17);
    QColor emptyColor{142, 142, 147};
    QString noPictures = QStringLiteral("没有照片");
    QString emptyFolder = QStringLiteral("图片文件夹中没有照片");
    QString noFolder = QStringLiteral("这台设备上没有图片文件夹");
    // The editor: the picture moves and scales under a square.
    QRectF square{208, 80, 608, 608};
    // At zoom 4 the square shows a quarter of the picture's shorter side.
    double maximumZoom = 4;
    QColor editorBackground{0, 0, 0};
    QColor dim = QColor::fromRgbF(0, 0, 0, 0.5);
    QColor squareRule = QColor::fromRgbF(1, 1, 1, 0.8);
    QRectF editorTitle{0, 24, 1024, 32};
    QString editorTitleText = QStringLiteral("移动和缩放");
    QRectF editorCancelBt{24, 706, 100, 44};
    QRectF chooseBt{900, 706, 100, 44};
    QString choose = QStringLiteral("选取");
    QColor editorText{255, 255, 255};
};

// One style for the process, built on the first call.
const ImagePickerStyle& imagePickerStyle()
{
    static const ImagePickerStyle s;
    return s;
}

// Process-wide; while set, every picker answers with it and never lists the folder. A set but null
// Image makes the picker cancel.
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

std::optional<QString>& picturesFolderOverride()
{
    static std::optional<QString> folder;
    return folder;
}

// Where the editor leaves a picture that is not moved: its largest centred
// square.
Image centredSquare(const Image& picture)
{
    const QImage q = picture.qimage();
    if (q.isNull())
        return {};
    const int side = std::min(q.width(), q.height());
    const QRect r((q.width() - side) / 2, (q.height() - side) / 2, side, side);
    return Image::fromQImage(q.copy(r), picture.scale());
}

// The title turns lighter (lighter(160)) while the button is pressed.
std::shared_ptr<Button> makePickerButton(const QRectF& frame, const QString& title, const QColor& color)
{
    auto button = std::make_shared<Button>(frame);
    button->setTitle(title);
    button->setTitleColor(color);
    button->setTitleColor(color.lighter(160), ControlState::Highlighted);
    button->titleLabel()->setFont(imagePickerStyle().buttonFont);
    return button;
}

// Centred and not taking touches, so touches fall through to whatever lies below.
std::shared_ptr<Label> makePickerLabel(const QRectF& frame, const QString& text, const Font& font, const QColor& color)
{
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(TextAlignment::Center);
    label->setUserInteractionEnabled(false);
    return label;
}

// One picture of the grid: its thumbnail, the placeholder's grey while it
// is made, or 无法选取 where it cannot be. A finger on it, or the picture
// being read once it is tapped, shows it pressed; while it is read, with the
// busy indicator.
class PictureCell : public CollectionViewCell {
public:
    // Subviews are stacked bottom to top: thumbnail, refused label, pressed overlay. Clipping
    // keeps a ScaleAspectFill thumbnail from spilling over its neighbours.
    PictureCell()
    {
        const ImagePickerStyle& s = imagePickerStyle();
        setClipsToBounds(true);
        contentView()->setBackgroundColor(s.placeholder);
        thumbnail_ = std::make_shared<ImageView>();
        thumbnail_->setContentMode(ContentMode::ScaleAspectFill);
        contentView()->addSubview(thumbnail_);
        refusedLabel_ = makePickerLabel(QRectF(), s.refusedTile, s.refusedFont, s.refusedText);
        refusedLabel_->setHidden(true);
        contentView()->addSubview(refusedLabel_);
        pressedView_ = std::make_shared<View>();
        pressedView_->setBackgroundColor(s.pressed);
        pressedView_->setUserInteractionEnabled(false);
        pressedView_->setHidden(true);
        contentView()->addSubview(pressedView_);
    }
    // All three fill the content view. The busy indicator, a direct subview of the cell, covers
    // the whole cell.
    void layoutSubviews() override
    {
        CollectionViewCell::layoutSubviews();
        for (View* v : std::initializer_list<View*>{thumbnail_.get(), refusedLabel_.get(), pressedView_.get()})
            v->setFrame(contentView()->bounds());
        if (busy_)
            busy_->setFrame(bounds());
    }
    // A refused tile drops its thumbnail. Otherwise the placeholder grey shows behind a thumbnail
    // that is still null.
    void show(const Image& thumbnail, bool refused)
    {
        const ImagePickerStyle& s = imagePickerStyle();
        thumbnail_->setImage(refused ? Image() : thumbnail);
        refusedLabel_->setHidden(!refused);
        contentView()->setBackgroundColor(refused ? s.refusedBackground : s.placeholder);
    }
    Image thumbnail() const { return thumbnail_->image(); }
    bool showsRefused() const { return !refusedLabel_->isHidden(); }
    bool isPressed() const { return !pressedView_->isHidden(); }
    bool isBusy() const { return bool(busy_); }
    // Repeated calls with the same value do nothing. The overlay is updated last because it
    // depends on busy_.
    void setBusy(bool busy)
    {
        if (busy == bool(busy_))
            return;
        if (busy) {
            // Over the tile, letting touches through to the grid.
            busy_ = ProgressHUD::create(this);
            busy_->setUserInteractionEnabled(false);
            addSubview(busy_);
            busy_->show(false);
        } else {
            busy_->removeFromSuperview();
            busy_.reset();
        }
        updatePressed();
    }
    void setHighlighted(bool highlighted) override
    {
        CollectionViewCell::setHighlighted(highlighted);
        updatePressed();
    }
    // A recycled cell starts blank and not busy; cellForItemAtIndexPath then sets both for its new
    // item.
    void prepareForReuse() override
    {
        CollectionViewCell::prepareForReuse();
        show(Image(), false);
        setBusy(false);
    }

private:
    // The overlay shows while a finger is down or while the picture is read.
    void updatePressed() { pressedView_->setHidden(!isHighlighted() && !busy_); }

    std::shared_ptr<ImageView> thumbnail_;
    std::shared_ptr<Label> refusedLabel_;
    std::shared_ptr<View> pressedView_;
    std::shared_ptr<ProgressHUD> busy_;
};

// Reuse identifier for PictureCell, used both to register and to dequeue.
const QString kPictureCell = QStringLiteral("PictureCell");

} // namespace

// The library's screen: the bar with 取消, the grid, and what the grid says
// when it has nothing.
class ImagePickerController::LibraryView : public View,
                                           public CollectionViewDataSource,
                                           public CollectionViewDelegateFlowLayout {
public:
    // The picker is held weakly: it owns this view through libraryView_, so a strong pointer would
    // keep both alive.
    LibraryView(std::weak_ptr<ImagePickerController> picker)
        : View(imagePickerStyle().screen)
        , picker_(std::move(picker))
    {
        const ImagePickerStyle& s = imagePickerStyle();
        setBackgroundColor(Qt::white);
        // Square cells in rows from the left, the last row as full as it is.
        auto layout = std::make_shared<CollectionViewWaterfallLayout>();
        layout->setColumnCount(s.columns);
        layout->setMinimumColumnSpacing(s.spacing);
        layout->setMinimumInteritemSpacing(s.spacing);
        layout->setSectionInset(EdgeInsets{s.spacing, s.spacing, s.spacing, s.spacing});
        grid_ = std::make_shared<CollectionView>(s.grid, layout);
        grid_->setBackgroundColor(Qt::white);
        grid_->registerClass<PictureCell>(kPictureCell);
        // The casts pick which base class's pointer the grid receives.
        grid_->setDataSource(static_cast<CollectionViewDataSource*>(this));
        grid_->setDelegate(static_cast<CollectionViewDelegate*>(this));
        addSubview(grid_);

        emptyTitle_ = makePickerLabel(s.emptyTitle, s.noPictures, s.emptyTitleFont, s.emptyColor);
        emptyDetail_ = makePickerLabel(s.emptyDetail, QString(), s.emptyDetailFont, s.emptyColor);
        // Both labels stay hidden until listed() finds the library empty.
        for (const auto& label : {emptyTitle_, emptyDetail_}) {
            label->setHidden(true);
            addSubview(label);
        }

        auto bar = std::make_shared<View>(s.bar);
        bar->setBackgroundColor(s.barColor);
        auto rule = std::make_shared<View>(QRectF(0, s.bar.height() - 0.5, s.bar.width(), 0.5));
        rule->setBackgroundColor(s.barRule);
        bar->addSubview(rule);
        bar->addSubview(makePickerLabel(QRectF(QPointF(0, 0), s.bar.size()), s.title, s.titleFont, Qt::black));
        cancelBt_ = makePickerButton(s.cancelBt, s.cancel, s.accent);
        // Captures the weak picker, so a tap after the picker is gone does nothing.
        cancelBt_->addTarget(ControlEvent::TouchUpInside, [picker = picker_](Control&) {
            if (auto self = picker.lock())
                self->cancel();
        });
        bar->addSubview(cancelBt_);
        addSubview(bar);
    }

    // The library's callbacks capture this raw pointer, and the grid holds this as its data source
    // and delegate; both are cleared so neither can call a destroyed view.
    ~LibraryView() override
    {
        if (library_) {
            library_->setOnListed(nullptr);
            library_->setOnThumbnail(nullptr);
        }
        grid_->setDataSource(static_cast<CollectionViewDataSource*>(nullptr));
        grid_->setDelegate(static_cast<CollectionViewDelegate*>(nullptr));
    }

    // The library must not be null. Its callbacks capture this raw pointer, and the destructor
    // clears them.
    void setLibrary(std::shared_ptr<PictureLibrary> library)
    {
        library_ = std::move(library);
        library_->setOnListed([this] { listed(); });
        library_->setOnThumbnail([this](int index) { showPicture(index); });
    }

    // The tile of `index` (when in view) as the library has it now.
    void showPicture(int index)
    {
        // Only a tile now in view is updated; one scrolled into view later gets the same state
        // from cellForItemAtIndexPath.
        if (auto cell = cellAt(index))
            cell->show(library_->thumbnailAt(index), library_->isRefused(index));
    }
    // The picture being read after a tap, if any: its tile shows pressed and
    // busy.
    void setChoosing(std::optional<int> index)
    {
        // The old tile loses its busy state before the new one gains it. A tile not in view picks
        // the state up from choosing_ when its cell is made.
        if (choosing_ == index)
            return;
        if (auto cell = choosing_ ? cellAt(*choosing_) : nullptr)
            cell->setBusy(false);
        choosing_ = index;
        if (auto cell = choosing_ ? cellAt(*choosing_) : nullptr)
            cell->setBusy(true);
    }
    // Why the picture of `index` cannot be chosen, in one line over the grid
    // (touches go on to the grid meanwhile).
    void sayWhyRefused(int index)
    {
        const ImagePickerStyle& s = imagePickerStyle();
        QString text;
        // A picture with no refusal (None) gets no message.
        switch (library_->refusalAt(index)) {
        case PictureLibrary::Refusal::None:
            return;
        case PictureLibrary::Refusal::NotAPicture:
            text = s.notAPicture;
            break;
        case PictureLibrary::Refusal::Unreadable:
            text = s.unreadable;
            break;
        case PictureLibrary::Refusal::TooLarge:
            text = s.tooLarge.arg(kPictureByteLimit / 4 / 10000);
            break;
        }
        // A new message replaces the one still showing, so only one is ever on screen. Each
        // removes itself from the view once hidden, after messageSeconds.
        if (message_)
            message_->removeFromSuperview();
        message_ = ProgressHUD::create(this);
        message_->setMode(ProgressHUD::Text);
        message_->setLabelText(text);
        message_->setUserInteractionEnabled(false);
        message_->setRemoveFromSuperViewOnHide(true);
        addSubview(message_);
        message_->show(true);
        message_->hide(true, s.messageSeconds);
    }
    // The message shown now, or none.
    QString message() const
    {
        // Empty once the message has been hidden or taken off the view.
        return message_ && message_->superview() && message_->isShowing() ? message_->labelText() : QString();
    }
    std::shared_ptr<PictureCell> cellAt(int index) const
    {
        // Every cell of the grid is a PictureCell, because only that class is registered. The
        // result is null for an item not in view.
        return std::static_pointer_cast<PictureCell>(grid_->cellForItemAtIndexPath(IndexPath::forItem(index, 0)));
    }

    CollectionView& grid() const { return *grid_; }
    Button& cancelBt() const { return *cancelBt_; }
    Label& emptyTitle() const { return *emptyTitle_; }
    Label& emptyDetail() const { return *emptyDetail_; }

    // CollectionViewDataSource
    int numberOfItemsInSection(CollectionView&, int) override
    {
        // Zero until the library has listed, so the grid shows nothing before then, and nothing
        // when no library was opened.
        return library_ && library_->isListed() ? library_->count() : 0;
    }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView,
                                                               const IndexPath& indexPath) override
    {
        auto cell = std::static_pointer_cast<PictureCell>(collectionView.dequeueReusableCell(kPictureCell, indexPath));
        const int item = indexPath.item();
        // A missing thumbnail is requested here; the library's onThumbnail callback then calls
        // showPicture for it.
        const Image thumbnail = library_->thumbnailAt(item);
        cell->show(thumbnail, library_->isRefused(item));
        // A recycled cell gets back the busy state of the picture being read, or loses it.
        cell->setBusy(choosing_ == item);
        if (thumbnail.isNull())
            library_->requestThumbnail(item);
        return cell;
    }

    // CollectionViewDelegate
    void didSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) override
    {
        // Deselected at once, so no tile stays selected between taps.
        collectionView.deselectItemAtIndexPath(indexPath, false);
        // A picture whose thumbnail is still being made is read all the
        // same: the reading finds out whether it can be chosen.
        if (library_->isRefused(indexPath.item())) {
            sayWhyRefused(indexPath.item());
            return;
        }
        if (auto picker = picker_.lock())
            picker->choose(indexPath.item());
    }
    void scrollViewDidScroll(ScrollView&) override
    {
        // Pictures scrolled past are not made after all.
        QSet<int> wanted;
        // Whatever is not in view now is passed over by keepOnlyWanted, so the library can drop
        // thumbnails still waiting for tiles scrolled off.
        for (const IndexPath& visible : grid_->indexPathsForVisibleItems())
            wanted.insert(visible.item());
        library_->keepOnlyWanted(wanted);
    }

private:
    // Called from the library's onListed callback: the grid reloads, and the empty labels say
    // whether the folder is missing or empty.
    void listed()
    {
        const ImagePickerStyle& s = imagePickerStyle();
        grid_->reloadData();
        const bool empty = library_->count() == 0;
        emptyTitle_->setHidden(!empty);
        emptyDetail_->setHidden(!empty);
        emptyDetail_->setText(library_->hasFolder() ? s.emptyFolder : s.noFolder);
    }

    std::weak_ptr<ImagePickerController> picker_;
    std::shared_ptr<PictureLibrary> library_;
    std::shared_ptr<CollectionView> grid_;
    std::shared_ptr<Button> cancelBt_;
    std::shared_ptr<Label> emptyTitle_;
    std::shared_ptr<Label> emptyDetail_;
    std::optional<int> choosing_;
    std::shared_ptr<ProgressHUD> message_;
};

// The editing step: the chosen picture fills the square at first (its
// largest centred square) and can be moved and scaled up to show any part of
// it there; what lies in the square is the edited picture.
class ImagePickerController::EditorView : public View, public ScrollViewDelegate {
public:
    // The picker is not stored here; only the buttons' callbacks capture it weakly.
    EditorView(std::weak_ptr<ImagePickerController> picker, const Image& picture)
        : View(imagePickerStyle().screen)
        , picture_(picture)
    {
        const ImagePickerStyle& s = imagePickerStyle();
        setBackgroundColor(s.editorBackground);
        const QImage pixels = picture.qimage();
        // Points a pixel where the picture's shorter side fills the square.
        pointsPerPixel_ = s.square.width() / std::max(1, std::min(pixels.width(), pixels.height()));
        const QSizeF fitted(pixels.width() * pointsPerPixel_, pixels.height() * pointsPerPixel_);
        pictureView_ = std::make_shared<ImageView>(QRectF(QPointF(0, 0), fitted));
        pictureView_->setImage(picture);
        pictureView_->setContentMode(ContentMode::ScaleToFill);

        // The scroll view covers the whole screen, so the picture can be dragged from anywhere,
        // including over the dimmed bands.
        scroll_ = std::make_shared<ScrollView>(s.screen);
        scroll_->setShowsHorizontalScrollIndicator(false);
        scroll_->setShowsVerticalScrollIndicator(false);
        scroll_->addSubview(pictureView_);
        scroll_->setContentSize(fitted);
        // The content may go as far as the square's edges, no further.
        scroll_->setContentInset(EdgeInsets{s.square.top(), s.square.left(), s.screen.height() - s.square.bottom(),
                                            s.screen.width() - s.square.right()});
        // At zoom 1 the shorter side exactly fills the square; the picture cannot be made smaller
        // than that.
        scroll_->setMinimumZoomScale(1);
        scroll_->setMaximumZoomScale(s.maximumZoom);
        scroll_->setDelegate(static_cast<ScrollViewDelegate*>(this));
        // Starts centred in the square: for the 810.7-wide example, x = (810.7 − 608) / 2 − 208 ≈
        // −106.7 and y = 0 − 80 = −80.
        scroll_->setContentOffset(QPointF((fitted.width() - s.square.width()) / 2 - s.square.left(),
                                          (fitted.height() - s.square.height()) / 2 - s.square.top()));
        addSubview(scroll_);

        // Around the square the picture is dimmed; touches go through to it.
        const QRectF& q = s.square;
        // The four bands are above, below, left of and right of the square; together they cover
        // everything but the square.
        for (const QRectF& band : {QRectF(0, 0, s.screen.width(), q.top()),
                                   QRectF(0, q.bottom(), s.screen.width(), s.screen.height() - q.bottom()),
                                   QRectF(0, q.top(), q.left(), q.height()),
                                   QRectF(q.right(), q.top(), s.screen.width() - q.right(), q.height())}) {
            auto dim = std::make_shared<View>(band);
            dim->setBackgroundColor(s.dim);
            dim->setUserInteractionEnabled(false);
            addSubview(dim);
        }
        auto rule = std::make_shared<View>(q);
        rule->setBorderWidth(1);
        rule->setBorderColor(s.squareRule);
        rule->setUserInteractionEnabled(false);
        addSubview(rule);
        addSubview(makePickerLabel(s.editorTitle, s.editorTitleText, s.titleFont, s.editorText));

        cancelBt_ = makePickerButton(s.editorCancelBt, s.cancel, s.editorText);
        // Both buttons capture the picker weakly, so a tap after it is gone does nothing.
        cancelBt_->addTarget(ControlEvent::TouchUpInside, [picker](Control&) {
            if (auto self = picker.lock())
                self->closeEditor();
        });
        addSubview(cancelBt_);
        chooseBt_ = makePickerButton(s.chooseBt, s.choose, s.editorText);
        chooseBt_->addTarget(ControlEvent::TouchUpInside, [picker](Control&) {
            if (auto self = picker.lock())
                self->take();
        });
        addSubview(chooseBt_);
    }

    // The scroll view is given no delegate once this view is gone.
    ~EditorView() override { scroll_->setDelegate(static_cast<ScrollViewDelegate*>(nullptr)); }

    const Image& picture() const { return picture_; }
    ScrollView& scroll() const { return *scroll_; }
    Button& cancelBt() const { return *cancelBt_; }
    Button& chooseBt() const { return *chooseBt_; }

    // The pixels under the square.
    QRect editedRect() const
    {
        const ImagePickerStyle& s = imagePickerStyle();
        const QImage pixels = picture_.qimage();
        // Content offsets are in zoomed points, so dividing by zoom × pointsPerPixel_ gives source
        // pixels.
        const double toPixels = 1.0 / (scroll_->zoomScale() * pointsPerPixel_);
        // The square's top-left corner in content coordinates.
        const QPointF corner = scroll_->contentOffset() + s.square.topLeft();
        // With the starting example: zoom 1, toPixels ≈ 4.934, side = lround(608 × 4.934) = 3000,
        // and corner (101.3, 0) gives x = 500, y = 0 — the same square as centredSquare. The side
        // never exceeds the picture.
        const int side = std::min({int(std::lround(s.square.width() * toPixels)), pixels.width(), pixels.height()});
        // The 1e-6 keeps a corner that should land on a whole pixel from flooring to the one
        // before it. The clamp keeps the square inside the picture.
        const int x = std::clamp(int(std::floor(corner.x() * toPixels + 1e-6)), 0, pixels.width() - side);
        const int y = std::clamp(int(std::floor(corner.y() * toPixels + 1e-6)), 0, pixels.height() - side);
        return QRect(x, y, side, side);
    }
    // The busy indicator over the editor, keeping touches off it, while the
    // square is cut and handed over.
    void setBusy(bool busy)
    {
        if (busy && !busy_) {
            // Added to the shared view, so it covers the whole editor.
            busy_ = ProgressHUD::showHUDAddedTo(sharedView(), false);
        } else if (!busy && busy_) {
            // Hides with animation and then takes itself off the view.
            busy_->setRemoveFromSuperViewOnHide(true);
            busy_->hide(true);
            busy_.reset();
        }
    }
    bool isBusy() const { return bool(busy_); }

    // ScrollViewDelegate
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return pictureView_; }

private:
    Image picture_;
    double pointsPerPixel_ = 1;
    std::shared_ptr<ScrollView> scroll_;
    std::shared_ptr<ImageView> pictureView_;
    std::shared_ptr<Button> cancelBt_;
    std::shared_ptr<Button> chooseBt_;
    std::shared_ptr<ProgressHUD> busy_;
};

ImagePickerController::ImagePickerController()
    : ViewController(QStringLiteral("ImagePickerController"))
{}

ImagePickerController::~ImagePickerController() = default;

// Every source but the camera counts as available. For the camera, a test override comes first,
// then the user default.
bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type)
{
    if (type != ImagePickerSourceType::Camera)
        return true;
    if (cameraOverride())
        return *cameraOverride();
    return UserDefaults::standardUserDefaults().boolForKey(kCameraAvailableKey);
}

// Returns false with no presenter or an unavailable source. Editing is always allowed here.
bool ImagePickerController::presentFrom(ViewController* presenter, ImagePickerSourceType type,
                                        const std::weak_ptr<ImagePickerControllerDelegate>& delegate,
                                        const PictureToSend::Making& toSend)
{
    if (!presenter || !isSourceTypeAvailable(type))
        return false;
    auto picker = std::make_shared<ImagePickerController>();
    picker->setSourceType(type);
    picker->setAllowsEditing(true);
    picker->setPictureToSend(toSend);
    picker->setDelegate(delegate);
    presenter->presentViewController(picker, true);
    return true;
}

void ImagePickerController::setScriptedPick(std::optional<Image> image) { scriptedPick() = std::move(image); }

void ImagePickerController::setCameraAvailableForTesting(std::optional<bool> available)
{
    cameraOverride() = available;
}

void ImagePickerController::setPicturesFolderForTesting(std::optional<QString> folder)
{
    picturesFolderOverride() = std::move(folder);
}

QString ImagePickerController::picturesFolder()
{
    // A test override, when set, comes before Qt's Pictures location.
    const QString folder = picturesFolderOverride()
                               ? *picturesFolderOverride()
                               : QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Where the desktop names no Pictures folder, Qt names one that may not
    // exist: then there is none.
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

// sharedAs requires the controller to be owned by a shared_ptr, as presentFrom makes it.
void ImagePickerController::loadView()
{
    libraryView_ = std::make_shared<LibraryView>(sharedAs<ImagePickerController>());
    setView(libraryView_);
}

void ImagePickerController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Then library_ stays null, so the grid stays empty and pick answers at once.
    if (scriptedPick() || !isSourceTypeAvailable(sourceType_))
        return; // answered as soon as it shows, without a look at the folder
    // Listed while the picker slides in.
    const ImagePickerStyle& s = imagePickerStyle();
    library_ = PictureLibrary::open(picturesFolder(), int(std::lround(s.thumbnailPoints * s.thumbnailScale)));
    libraryView_->setLibrary(library_);
}

// picking_ makes a later appearance do nothing; it is cleared only by cancel or finish.
void ImagePickerController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (picking_)
        return;
    picking_ = true;
    // Outside the presentation's own calls, so that the delegate may dismiss
    // the picker at once.
    std::weak_ptr<ViewController> weak = weak_from_this();
    // A zero delay runs pick later, outside this call; the weak pointer drops it if the picker is
    // gone by then.
    performAfterDelay(0, [weak] {
        if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock()))
            self->pick();
    });
}

void ImagePickerController::pick()
{
    // Checked again because the camera's availability can change between viewDidLoad and this
    // call.
    if (!isSourceTypeAvailable(sourceType_)) {
        cancel();
        return;
    }
    if (scriptedPick()) {
        const Image picture = *scriptedPick();
        if (picture.isNull()) {
            cancel();
            return;
        }
        // The edited picture is the centred square when editing is allowed, and empty otherwise.
        // The picture to send is made from the edited picture when there is one, else from the
        // original.
        const Image edited = allowsEditing_ ? centredSquare(picture) : Image();
        finish(picture, edited,
               toSend_ ? PictureToSend::make(edited.isNull() ? picture : edited, *toSend_) : PictureToSend());
    }
    // Otherwise the library is on screen and the visitor chooses.
}

void ImagePickerController::choose(int index)
{
    // The tile being read shows it; a tap on another one reads that one
    // instead.
    if (editorView_ || choosing_ == index)
        return;
    // A tap on another tile replaces choosing_; the earlier read's callback then finds choosing_
    // different and returns.
    choosing_ = index;
    libraryView_->setChoosing(index);
    const std::weak_ptr<ViewController> weak = weak_from_this();
    library_->readPicture(index, [weak, index](const Image& picture) {
        auto self = std::static_pointer_cast<ImagePickerController>(weak.lock());
        if (!self || self->choosing_ != index)
            return; // closed, or another picture tapped since
        self->choosing_.reset();
        self->libraryView_->setChoosing(std::nullopt);
        // Once cancel or finish has run, a read that arrives late is dropped after the tile's busy
        // state is cleared.
        if (!self->picking_)
            return;
        if (picture.isNull()) {
            // It cannot be read (changed or gone since it was listed): it
            // is shown so, and the tap is answered.
            self->libraryView_->showPicture(index);
            self->libraryView_->sayWhyRefused(index);
            return;
        }
        if (self->allowsEditing_)
            self->edit(picture);
        else
            self->takeWhole(picture);
    });
}

// With no picture to send requested, finish runs at once. Otherwise the whole rectangle is cut, so
// the library makes the picture to send from the whole picture.
void ImagePickerController::takeWhole(const Image& picture)
{
    if (!toSend_) {
        finish(picture, Image(), PictureToSend());
        return;
    }
    const std::weak_ptr<ViewController> weak = weak_from_this();
    library_->cut(picture, picture.qimage().rect(), toSend_,
                  [weak, picture](const Image&, const PictureToSend& toSend) {
                      auto self = std::static_pointer_cast<ImagePickerController>(weak.lock());
                      if (self && self->picking_)
                          self->finish(picture, Image(), toSend);
                  });
}

void ImagePickerController::take()
{
    // isBusy keeps a second tap from starting a second cut.
    if (!editorView_ || editorView_->isBusy() || !library_)
        return;
    // A large picture's square takes a while to cut, and its JPEG to make:
    // the busy indicator shows at once, and stays until the delegate holds
    // the picture.
    editorView_->setBusy(true);
    const Image original = editorView_->picture();
    const std::weak_ptr<ViewController> weak = weak_from_this();
    library_->cut(original, editorView_->editedRect(), toSend_,
                  [weak, original](const Image& edited, const PictureToSend& toSend) {
                      auto self = std::static_pointer_cast<ImagePickerController>(weak.lock());
                      // Dropped if the picker is gone, has already answered, or the editor was
                      // closed meanwhile.
                      if (!self || !self->picking_ || !self->editorView_)
                          return;
                      // Held here because finish calls the delegate, which may close the editor
                      // and reset editorView_ before setBusy(false) runs.
                      const auto editor = self->editorView_;
                      self->finish(original, edited, toSend);
                      editor->setBusy(false);
                  });
}

void ImagePickerController::edit(const Image& picture)
{
    // Laid over the library view; the grid stays beneath it.
    editorView_ = std::make_shared<EditorView>(sharedAs<ImagePickerController>(), picture);
    view()->addSubview(editorView_);
}

// Back to the grid. A cut already started then finds no editor and is dropped.
void ImagePickerController::closeEditor()
{
    if (editorView_)
        editorView_->removeFromSuperview();
    editorView_.reset();
}

void ImagePickerController::cancel()
{
    // The delegate may release the picker during the call, so self keeps it alive until return.
    // picking_ is cleared first so that reads and cuts still pending are dropped.
    auto self = shared_from_this();
    picking_ = false;
    auto hold = delegate_.lock();
    if (auto* d = delegate())
        d->imagePickerControllerDidCancel(*this);
}

void ImagePickerController::finish(const Image& original, const Image& edited, const PictureToSend& toSend)
{
    // Same order as cancel. Without a delegate, picking still ends and nothing is handed over.
    auto self = shared_from_this();
    picking_ = false;
    auto hold = delegate_.lock();
    auto* d = delegate();
    if (!d)
        return;
    ImagePickerInfo info;
    info.originalImage = original;
    info.editedImage = edited;
    info.toSend = toSend;
    d->didFinishPickingMediaWithInfo(*this, info);
}

// ---- ImagePickerTestApi ----

PictureLibrary* ImagePickerTestApi::library() const { return picker_.library_.get(); }
CollectionView& ImagePickerTestApi::grid() const { return picker_.libraryView_->grid(); }
View& ImagePickerTestApi::cancelBt() const { return picker_.libraryView_->cancelBt(); }
Label& ImagePickerTestApi::emptyTitle() const { return picker_.libraryView_->emptyTitle(); }
Label& ImagePickerTestApi::emptyDetail() const { return picker_.libraryView_->emptyDetail(); }
bool ImagePickerTestApi::isEditing() const { return bool(picker_.editorView_); }
bool ImagePickerTestApi::isBusy() const
{
    // Busy while a tapped picture is being read, or while the editor's square is being cut.
    return picker_.choosing_ || (picker_.editorView_ && picker_.editorView_->isBusy());
}
bool ImagePickerTestApi::isTileRefused(int item) const
{
    auto cell = picker_.libraryView_->cellAt(item);
    return cell && cell->showsRefused();
}
bool ImagePickerTestApi::isTilePressed(int item) const
{
    auto cell = picker_.libraryView_->cellAt(item);
    return cell && cell->isPressed();
}
bool ImagePickerTestApi::isTileBusy(int item) const
{
    auto cell = picker_.libraryView_->cellAt(item);
    return cell && cell->isBusy();
}
QString ImagePickerTestApi::message() const { return picker_.libraryView_->message(); }
bool ImagePickerTestApi::isEditorBusy() const { return picker_.editorView_ && picker_.editorView_->isBusy(); }
ScrollView& ImagePickerTestApi::editorScroll() const { return picker_.editorView_->scroll(); }
View& ImagePickerTestApi::editorCancelBt() const { return picker_.editorView_->cancelBt(); }
View& ImagePickerTestApi::chooseBt() const { return picker_.editorView_->chooseBt(); }
QRect ImagePickerTestApi::editedRect() const { return picker_.editorView_->editedRect(); }

} // namespace platform
