/*
 * Builds the exhibit-group page in code when its view loads: a content area holding a scroll view
 * with the group's picture, title, measured description and a praise box. initializeFineExhibit
 * starts up to three requests: the picture, the group's related exhibits and its praise state.
 * Each is cancelled before it is started again, and all three are cancelled when the page
 * disappears. When the related list arrives, showExhibits lays the grid below the description and
 * grows the scroll content. Each button's tag indexes relatedExhibits_, which onExhibitBt reads to
 * open the panel. Request callbacks hold the page weakly, so results that arrive after it is gone
 * are dropped.
 */
#include "exhibits/FineExhibitViewController.h"

#include "exhibits/ExhibitInfoViewController.h"
#include "exhibits/ExhibitsCommon.h"

#include "app/CustomNavigationController.h"
#include "service/DataManager.h"

#include "platform/Font.h"
#include "platform/NavigationController.h"
#include "platform/TextLayout.h"

namespace {

// The page's content area lies below the root navigation's top bar; W is
// its width.
struct FineExhibitViewControllerStyle {
    QRectF contentView{0, 110, 1024, 658};
    QColor background = QColor::fromRgbF(0.925, 0.925, 0.925);
    double margin = 20;
    double pictureHeight = 406;
    double pictureCorner = 10;
    QString pictureHolder = QStringLiteral("loading720.png");
    // The vertical stack: the picture runs from 20 to 426, the title starts 20 points lower at 446
    // and ends at 466, and the description starts 20 points below that at 486.
    double titleTop = 446;
    double titleHeight = 20;
    double detailTop = 486;
    platform::Font font = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 15);
    QColor lightGrey = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
    double lineHeight = 1.5;
    double contentBottom = 20;
    double pictureFade = 0.25; // seconds

    // The grid of three columns.
    double button = 150;
    // With the 1024-point content width, the gap between and around the three 150-point buttons is
    // (1024 - 450) / 4 = 143.5. Rows start 186 apart, which leaves 36 points under each button for
    // the 8-point gap and its name.
    int columns = 3;
    double rowStep = 186;
    double gridTop = 8;
    double border = 4;
    QString buttonHolder = QStringLiteral("loading150.png");
    QSizeF nameLabel{100, 20};
    double nameGap = 8;
    QString panelLayout = QStringLiteral("ExhibitInfoViewController");
};

const FineExhibitViewControllerStyle& fineExhibitViewControllerStyle()
{
    static const FineExhibitViewControllerStyle s;
    return s;
}

// The cross-fade used when a picture comes from the network rather than the cache, lasting the
// style's 0.25 seconds.
platform::Transition fade()
{
    platform::Transition t;
    t.type = platform::TransitionType::Fade;
    t.duration = fineExhibitViewControllerStyle().pictureFade;
    return t;
}

} // namespace

FineExhibitViewController::FineExhibitViewController(QString nibName, ExhibitGroupItemPtr groupItem)
    : platform::ViewController(std::move(nibName))
    , groupItem_(std::move(groupItem))
{}

void FineExhibitViewController::viewDidLoad()
{
    // The content area must exist before initializeFineExhibit runs, because everything there is
    // measured from its width.
    contentView_ = std::make_shared<platform::View>(fineExhibitViewControllerStyle().contentView);
    view()->addSubview(contentView_);
    initializeFineExhibit();
}

void FineExhibitViewController::initializeFineExhibit()
{
    const FineExhibitViewControllerStyle& s = fineExhibitViewControllerStyle();
    const ExhibitGroupItem empty;
    // A null group reads as a default-constructed record, so every field read below comes from
    // that record instead.
    const ExhibitGroupItem& group = groupItem_ ? *groupItem_ : empty;
    const double W = contentView_->bounds().width();
    // Callbacks capture this weak reference, so a result arriving after the page is released is
    // dropped instead of touching its views.
    const std::weak_ptr<FineExhibitViewController> weak = sharedAs<FineExhibitViewController>();

    contentView_->setBackgroundColor(s.background);
    scrollView_ = std::make_shared<platform::ScrollView>(contentView_->bounds());
    scrollView_->setBackgroundColor(Qt::transparent);
    scrollView_->setAlwaysBounceVertical(true);
    // The page is the scroll delegate so that scrollViewDidScroll can pin the praise box.
    scrollView_->setDelegate(this);
    contentView_->addSubview(scrollView_);

    imageView_ = std::make_shared<platform::ImageView>(QRectF(s.margin, s.margin, W - 2 * s.margin, s.pictureHeight));
    imageView_->setContentMode(platform::ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    imageView_->setCornerRadius(s.pictureCorner);
    imageView_->setImage(platform::Image::named(s.pictureHolder));
    scrollView_->addSubview(imageView_);
    // Any earlier picture load is cancelled before a new one replaces it in requestImage_.
    exhibits::cancelRequest(requestImage_);
    requestImage_ =
        exhibits::startPictureLoad(group.picPath(), false, [weak](const platform::Image& picture, bool cached) {
            auto self = weak.lock();
            if (!self)
                return;
            auto image = self->imageView_;
            // A cached picture is set at once; a downloaded one fades in over the placeholder.
            if (cached)
                image->setImage(picture);
            else
                platform::View::transition(image, fade(), [image, picture] { image->setImage(picture); });
        });

    titleLabel_ = std::make_shared<platform::Label>(QRectF(s.margin, s.titleTop, W - 2 * s.margin, s.titleHeight));
    titleLabel_->setText(group.title());
    titleLabel_->setFont(s.font);
    titleLabel_->setTextColor(s.lightGrey);
    scrollView_->addSubview(titleLabel_);

    platform::TextAttributes attributes(s.font, s.lightGrey);
    platform::ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = s.lineHeight;
    attributes.paragraphStyle = paragraph;
    // A group without a description gets an empty one of no height.
    const platform::AttributedString detail(group.detail(), attributes);
    // The description's height comes from measuring its styled text at the label's width, 1024
    // minus both 20-point margins, which is 984.
    const QSizeF size = platform::measureText(detail, QSizeF(W - 2 * s.margin, 0)).size;
    detailLabel_ = std::make_shared<platform::Label>(QRectF(QPointF(s.margin, s.detailTop), size));
    detailLabel_->setNumberOfLines(0);
    detailLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
    detailLabel_->setAttributedText(detail);
    scrollView_->addSubview(detailLabel_);
    // So far the content ends 20 points below the description; showExhibits extends it when the
    // grid arrives.
    scrollView_->setContentSize(QSizeF(0, detailLabel_->frame().bottom() + s.contentBottom));

    // The praise box spans the scroll view's width and is added after the labels.
    auto box = exhibits::makePraiseBox(scrollView_->bounds().width());
    praiseView_ = box.view;
    praiseBt_ = box.button;
    praiseBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                         [this](platform::Control&) { onPraiseBt(); });
    scrollView_->addSubview(praiseView_);

    // The group's point says which exhibits and whose praise.
    if (!group.infoItem())
        return;
    // This is reached only with an info item. The related list is cached and shows its progress in
    // the content area.
    exhibits::cancelRequest(requestRelation_);
    requestRelation_ =
        DataManager::loadExhibitsWithInfoItem(group.infoItem(), [weak](QList<ExhibitItemPtr> exhibits, bool ok) {
            auto self = weak.lock();
            // The request has said what went wrong; no grid.
            if (self && ok)
                self->showExhibits(exhibits);
        });
    requestRelation_->setCache(true);
    requestRelation_->setHudSuperView(contentView_);
    requestRelation_->startAsynchronous();

    exhibits::cancelRequest(requestPraise_);
    // The praise state is loaded for the same point, independently of the list.
    requestPraise_ = exhibits::startPraise(exhibits::PraiseAction::Load, group.infoItem(), praiseBt_);
}

void FineExhibitViewController::showExhibits(const QList<ExhibitItemPtr>& exhibits)
{
    const FineExhibitViewControllerStyle& s = fineExhibitViewControllerStyle();
    // Kept so that a button's tag can be mapped back to its exhibit in onExhibitBt.
    relatedExhibits_ = exhibits;
    const double W = contentView_->bounds().width();
    // Example: W = 1024 gives a gap of 143.5. Item 4 falls in row 1, column 1, at x = 150 + 2 ×
    // 143.5 = 437 and y = top + 8 + 186.
    const double gap = (W - s.columns * s.button) / (s.columns + 1);
    const double top = detailLabel_->frame().bottom();
    // The placeholder is converted once and shared by every button.
    const QImage holder = platform::Image::named(s.buttonHolder).qimage();
    for (int i = 0; i < exhibits.size(); ++i) {
        const int row = i / s.columns;
        const int column = i % s.columns;
        auto button = std::make_shared<platform::Button>(
            QRectF(column * s.button + gap * (column + 1), top + s.gridTop + row * s.rowStep, s.button, s.button));
        button->imageView()->setContentMode(platform::ContentMode::ScaleAspectFill);
        button->setContents(holder);
        button->setClipsToBounds(true);
        // The tag is the list index that onExhibitBt reads back.
        button->setTag(i);
        // A radius of half the 150-point side makes the button a circle with a 4-point white ring.
        button->setCornerRadius(s.button / 2);
        button->setBorderColor(Qt::white);
        button->setBorderWidth(s.border);
        button->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                          [this](platform::Control& sender) { onExhibitBt(sender); });
        scrollView_->addSubview(button);
        exhibitButtons_.push_back(button);
        loadExhibitPicture(button, exhibits[i]->iconPath());

        const QRectF b = button->frame();
        auto label = std::make_shared<platform::Label>(QRectF(QPointF(b.left(), b.bottom() + s.nameGap), s.nameLabel));
        label->setText(exhibits[i]->name());
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setFont(s.font);
        label->setTextColor(Qt::black);
        label->sizeToFit();
        // sizeToFit shrinks the label to its text, so it is recentred under the button's middle
        // while keeping its vertical place.
        label->setCenter(QPointF(b.center().x(), label->center().y()));
        scrollView_->addSubview(label);
        exhibitLabels_.push_back(label);
        // This is set on every pass, so the content ends 20 points below the last name label.
        scrollView_->setContentSize(QSizeF(0, label->frame().bottom() + s.contentBottom));
    }
}

void FineExhibitViewController::loadExhibitPicture(const std::shared_ptr<platform::Button>& button, const QString& path)
{
    // Only a weak reference reaches the callback, so a button that is gone before its picture
    // arrives is left alone.
    const std::weak_ptr<platform::Button> weak = button;
    // A picture that cannot be had leaves the placeholder, silently.
    exhibits::startPictureLoad(path, false, [weak](const platform::Image& picture, bool cached) {
        auto shown = weak.lock();
        if (!shown)
            return;
        if (cached) {
            // Both branches shape the picture to the button's bounds: a cached picture is set at
            // once, while a fresh one is cropped to that aspect and faded in.
            shown->setImage(exhibits::aspectFilled(picture, shown->bounds().size()));
            return;
        }
        const QImage middle = exhibits::croppedToAspect(picture.qimage(), shown->bounds().size());
        platform::View::transition(shown, fade(), [shown, middle] { shown->setContents(middle); });
    });
}

void FineExhibitViewController::viewWillAppear(bool animated)
{
    (void)animated;
    // The back button is installed again on each appearance.
    configNavigationBar();
}

void FineExhibitViewController::viewDidDisappear(bool animated)
{
    (void)animated;
    // Not started again when the page reappears.
    exhibits::cancelRequest(requestImage_);
    exhibits::cancelRequest(requestRelation_);
    exhibits::cancelRequest(requestPraise_);
}

void FineExhibitViewController::configNavigationBar()
{
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::Back, [this] { onMenuBt(); });
}

void FineExhibitViewController::onMenuBt()
{
    // Does nothing when the page is not inside a navigation controller.
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void FineExhibitViewController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    // Moving the praise box down by the scroll offset cancels out the scroll, so it holds one spot
    // on screen. At an offset of 300, for example, it shifts 300 points down within the content.
    if (praiseView_)
        praiseView_->setTransform(QTransform::fromTranslate(0, scrollView.contentOffset().y()));
}

void FineExhibitViewController::onExhibitBt(platform::Control& sender)
{
    const int index = sender.tag();
    // A tag outside the current list is ignored.
    if (index < 0 || index >= relatedExhibits_.size())
        return;
    // The list record goes as it came: no detail load, no map point.
    auto panel = std::make_shared<ExhibitInfoViewController>(fineExhibitViewControllerStyle().panelLayout,
                                                             relatedExhibits_[index], nullptr);
    // Child containment order: add the child, lay its view over the whole page view, then report
    // the move.
    addChildViewController(panel);
    view()->addSubview(panel->view());
    panel->didMoveToParentViewController(this);
}

void FineExhibitViewController::onPraiseBt()
{
    // Praise needs the group's info item; without one, the tap does nothing.
    if (!groupItem_ || !groupItem_->infoItem())
        return;
    // Any running praise request, whether the first load or an earlier post, is cancelled first.
    exhibits::cancelRequest(requestPraise_);
    requestPraise_ = exhibits::startPraise(exhibits::PraiseAction::Post, groupItem_->infoItem(), praiseBt_);
}
