/*
 * Builds and runs a full-window panel in one of two layouts, chosen by comparing nibName() with
 * the style's layout names: an exhibit's picture, names, catalogue rows, praise box, comment list
 * and encyclopaedia page behind four tabs, or the web page alone for a search key. viewDidLoad
 * always builds the backdrop, the clipped content view and the web view first, then adds the
 * exhibit parts on top of them. didMoveToParentViewController plays the entrance and
 * willMoveToParentViewController(nullptr) plays the exit; they share leaving_, hostLocked_ and
 * host_, so a close during the entrance stops it and gives the host its touches back. Switching
 * tabs hides every content view, then brings one to the front.
 */
#include "exhibits/ExhibitInfoViewController.h"

#include "exhibits/ExhibitsCommon.h"

#include "community/CommentViewController.h"
#include "community/ComposerPopover.h"
#include "community/PostViewController.h"

#include "app/CustomNavigationController.h"
#include "app/SignIn.h"
#include "service/DataManager.h"
#include "service/TransferWatchdog.h"

#include "platform/Font.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/TextLayout.h"

#include <array>

namespace {

// The panel fills the window; its content lies below the root navigation's
// 110-point top bar, with the four tabs along the window's bottom edge.
struct ExhibitInfoViewControllerStyle {
    // Any other nib name gets only the backdrop, the content view and an empty web view, because
    // viewDidLoad matches neither branch.
    QString exhibitLayout = QStringLiteral("ExhibitInfoViewController");
    QString webLayout = QStringLiteral("WebInfoViewController");
    QColor backdrop = QColor::fromRgbF(0, 0, 0, 0.45);
    // 110 + 658 ends the content at 768, the same edge where the tabs end (724 + 44), so the
    // content's last 44 points lie under the tabs.
    QRectF contentView{0, 110, 1024, 658};
    QColor content{250, 248, 244};
    // Equal to the tab height. It serves as the bottom inset of the info scroll view, the web page
    // and the comment list, and as the distance the tabs slide down out of view.
    double tabsInset = 44;

    // The information. The picture and the names begin below the place
    // where the top bar's area icon hangs over the map (35.5 points into the
    // content's top between x 476.5 and 547.5), which the panel takes the
    // icon away from while it shows.
    QRectF imageView{20, 36, 250, 250};
    double imageCorner = 10;
    QColor imageBackground{232, 228, 220};
    QString imagePlaceholder = QStringLiteral("picture_loading.png");
    // x 290 leaves the same 20-point gap to the right of the 250-wide picture as the picture keeps
    // from the left edge.
    QRectF nameLabel{290, 36, 400, 34};
    platform::Font nameFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 28);
    QColor nameColour{51, 51, 51};
    // Only the top (44) is kept: initializeInfoView sizes the label to its text and moves it to
    // the name's right.
    QRectF latinLabel{0, 44, 300, 22};
    platform::Font latinFont = platform::Font::fontWithName(platform::facenames::kDidotItalic, 18);
    // Used instead of latinFont when the exhibit has no Latin name and its English name is shown.
    platform::Font englishFont = platform::Font::systemFontOfSize(15);
    QColor latinColour{128, 128, 128};
    double latinGap = 5;
    platform::Font rowFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 15);
    double rowLineHeight = 1.5;
    // Added above each row and above the summary, so it is the gap between one label's bottom and
    // the next label's top.
    double rowStep = 20;
    // Starting frames only: rowLabel sizes each label to its text. 68 puts values 8 points right
    // of the 60-wide title column.
    QSizeF rowTitle{60, 15};
    double rowValueX = 68;
    QSizeF rowValue{500, 15};
    QColor rowValueColour{129, 102, 85};
    QString statusTitle = QStringLiteral("分类地位");
    QString ageTitle = QStringLiteral("年代");
    QString gatheringTitle = QStringLiteral("采集信息");
    double summaryWidth = 704;
    double contentBottom = 8;

    // The tabs.
    QSizeF tab{150, 44};
    // Four tabs take 4 × 150 + 3 × 10 = 630 points. In a 1024-wide root, buildTabs starts the
    // first tab at (1024 − 630) / 2 = 197.
    double tabGap = 10;
    double tabTop = 724;
    double tabCorner = 5;
    QColor tabColour = QColor::fromRgbF(100 / 255.0, 100 / 255.0, 100 / 255.0, 0.8);
    QColor selectedTabColour = QColor::fromRgbF(50 / 255.0, 50 / 255.0, 50 / 255.0, 0.8);
    platform::Font tabFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 16);
    platform::EdgeInsets tabTitleInsets{0, 8, 0, 0};
    struct Tab {
        QString title;
        QString picture;
    };
    // The order matches the actions array in buildTabs: index i gives each tab its title, its
    // picture and its handler.
    Tab tabs[4] = {{QStringLiteral("展品信息"), QStringLiteral("exhibit_tab_info.png")},
                   {QStringLiteral("评论"), QStringLiteral("exhibit_tab_comment.png")},
                   {QStringLiteral("问专家"), QStringLiteral("exhibit_tab_question.png")},
                   {QStringLiteral("百科"), QStringLiteral("exhibit_tab_more.png")}};

    // Entrance and exit, seconds.
    double backdropIn = 0.1;
    // The entrance runs backdropIn, then the spring from contentScale, then tabsSlide. The exit
    // runs swell up to swellScale, then shrink back to contentScale, then backdropOut, with the
    // tabs sliding away at the same time.
    double springIn = 0.3;
    double springDamping = 0.7;
    double contentScale = 0.3;
    double tabsSlide = 0.25;
    double swell = 0.1;
    double swellScale = 1.1;
    double shrink = 0.2;
    double backdropOut = 0.1;
    double pictureFade = 0.25;

    // The comments.
    QString commentLayout = QStringLiteral("CommentViewController");

    // Ask the expert.
    QString composerLayout = QStringLiteral("PostViewController");
    // The composer's size and the strip along the content's top that it is presented from.
    QSizeF composer{754, 332};
    QRectF composerAnchor{0, 0, 1024, 20};
    int expertPostType = 3;
    QString composerTitle = QStringLiteral("专家来了");
    QString thanks = QStringLiteral("谢谢您的参与!");
    double thanksDuration = 1.5;
    QString signInFirst = QStringLiteral("请先登入");
    double signInDuration = 2.0;
    // The name is both posted by onQuestionBt and observed in viewWillAppear, so a signed-out tap
    // on the question tab can reach onLogin through this same controller.
    QString signInRequest = QStringLiteral("SystemManagementLoginNotification");
};

// The static local is built once, on first use. Every caller shares the same instance, and
// references to it stay valid for the program's life.
const ExhibitInfoViewControllerStyle& exhibitInfoViewControllerStyle()
{
    static const ExhibitInfoViewControllerStyle s;
    return s;
}

QTransform scaled(double factor) { return QTransform::fromScale(factor, factor); }

// The rows' text style: a light face with one and a half line heights.
platform::AttributedString rowText(const QString& text, const QColor& colour)
{
    // The light row face in the given colour, with lineHeightMultiple set so that each line takes
    // one and a half heights.
    const ExhibitInfoViewControllerStyle& s = exhibitInfoViewControllerStyle();
    platform::TextAttributes attributes(s.rowFont, colour);
    platform::ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = s.rowLineHeight;
    attributes.paragraphStyle = paragraph;
    return platform::AttributedString(text, attributes);
}

// Titles pass 1 line, values and the summary pass 0. After sizeToFit, the frame keeps its origin
// and takes the text's size, so callers read the real bottom from the returned label.
std::shared_ptr<platform::Label> rowLabel(const QRectF& frame, const QString& text, const QColor& colour, int lines)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setNumberOfLines(lines);
    label->setAttributedText(rowText(text, colour));
    label->sizeToFit();
    return label;
}

// A missing user and a user whose sid is nil both count as signed out.
bool isSignedIn(const UserPtr& user) { return user && !user->sid.isNil(); }

} // namespace

// Constructor for the exhibit layout. infoItem_ may be null, and then no praise box is built.
ExhibitInfoViewController::ExhibitInfoViewController(QString nibName, ExhibitItemPtr exhibit, InfoItemPtr infoItem)
    : platform::ViewController(std::move(nibName))
    , exhibitItem_(std::move(exhibit))
    , infoItem_(std::move(infoItem))
{}

// Constructor for the web layout. exhibitItem_ and infoItem_ stay null, and only searchKey_ is
// used.
ExhibitInfoViewController::ExhibitInfoViewController(QString nibName, QString searchKey)
    : platform::ViewController(std::move(nibName))
    , searchKey_(std::move(searchKey))
{}

// Drops every observation registered with this as owner, so no sign-in notification reaches a
// destroyed controller.
ExhibitInfoViewController::~ExhibitInfoViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool ExhibitInfoViewController::isExhibitLayout() const
{
    return nibName() == exhibitInfoViewControllerStyle().exhibitLayout;
}

void ExhibitInfoViewController::viewDidLoad()
{
    // Must come first: buildExhibit inserts its views below webView_ and adds them to
    // contentView_.
    buildCommon();
    if (isExhibitLayout())
        buildExhibit();
    else if (nibName() == exhibitInfoViewControllerStyle().webLayout)
        initMoreViewWithSearchKey(searchKey_);
}

void ExhibitInfoViewController::buildCommon()
{
    const ExhibitInfoViewControllerStyle& s = exhibitInfoViewControllerStyle();
    auto root = view();
    // The host shows through while the panel comes and goes.
    root->setBackgroundColor(Qt::transparent);
    // The backdrop covers the whole root. The content and the tabs sit above it, so it dims
    // whatever lies outside them.
    bg_ = std::make_shared<platform::View>(root->bounds());
    bg_->setBackgroundColor(s.backdrop);
    root->addSubview(bg_);
    contentView_ = std::make_shared<platform::View>(s.contentView);
    contentView_->setBackgroundColor(s.content);
    contentView_->setClipsToBounds(true);
    root->addSubview(contentView_);
    const QRectF area(QPointF(0, 0), s.contentView.size());
    webView_ = std::make_shared<platform::WebView>(area);
    webView_->setScalesPageToFit(true);
    webView_->setTimeoutInterval(transferwatchdog::requestTimeout());
    // Requires the controller to be owned by a shared_ptr, because sharedAs hands the web view a
    // shared reference.
    webView_->setDelegate(std::static_pointer_cast<platform::WebViewDelegate>(sharedAs<ExhibitInfoViewController>()));
    contentView_->addSubview(webView_);
}

void ExhibitInfoViewController::buildExhibit()
{
    const ExhibitInfoViewControllerStyle& s = exhibitInfoViewControllerStyle();
    const QRectF area(QPointF(0, 0), s.contentView.size());
    infoView_ = std::make_shared<platform::ScrollView>(area);
    // Makes scrollViewDidScroll run, which keeps the praise box in place.
    infoView_->setDelegate(this);
    infoView_->setAlwaysBounceVertical(true);
    infoView_->setContentInset({0, 0, s.tabsInset, 0});
    // The live page cannot lie under the tabs, so it ends above them.
    webView_->setPageInsets({0, 0, s.tabsInset, 0});
    // Both inserts go below webView_, so the stack from the bottom is infoView_, commentView_,
    // webView_, and the tabs raise one of them with bringSubviewToFront.
    contentView_->insertSubviewBelow(infoView_, webView_.get());
    commentView_ = std::make_shared<platform::View>(area);
    contentView_->insertSubviewBelow(commentView_, webView_.get());
    // The article stays invisible until the last tab shows it.
    webView_->setAlpha(0);

    imageView_ = std::make_shared<platform::ImageView>(s.imageView);
    imageView_->setBackgroundColor(s.imageBackground);
    imageView_->setImage(platform::Image::named(s.imagePlaceholder));
    imageView_->setContentMode(platform::ContentMode::Center);
    imageView_->setClipsToBounds(true);
    infoView_->addSubview(imageView_);
    nameLabel_ = std::make_shared<platform::Label>(s.nameLabel);
    nameLabel_->setFont(s.nameFont);
    nameLabel_->setTextColor(s.nameColour);
    infoView_->addSubview(nameLabel_);
    latinLabel_ = std::make_shared<platform::Label>(s.latinLabel);
    latinLabel_->setFont(s.latinFont);
    latinLabel_->setTextColor(s.latinColour);
    infoView_->addSubview(latinLabel_);
    buildTabs();

    // Every tab is dereferenced here, so this must run after buildTabs has filled all four.
    for (const auto& tab : {specimenBt_, commentBt_, questionBt_, moreBt_})
        tab->setCornerRadius(s.tabCorner);

    // The praise box is added after the labels, so it lies above them in the scroll view.
    if (infoItem_) {
        auto box = exhibits::makePraiseBox(infoView_->bounds().width());
        praiseView_ = box.view;
        praiseBt_ = box.button;
        // Registered with a weak owner, but the lambda holds a raw this, so it must not run once
        // the controller is gone.
        praiseBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                             [this](platform::Control&) { onPraiseBt(); });
        infoView_->addSubview(praiseView_);
        // Cancelling first leaves at most one praise request in flight.
        exhibits::cancelRequest(requestPraise_);
        requestPraise_ = exhibits::startPraise(exhibits::PraiseAction::Load, infoItem_, praiseBt_);
    }

    initializeInfoView();
    // The article loads now, although its tab is hidden.
    initMoreViewWithSearchKey(exhibitItem_ ? exhibitItem_->name() : QString());
    // curentBt_ is still unset here, so the guard passes. This call colours the first tab, and
    // through hideAllViews it hides the web view and the comment list.
    onSpecimenBt();
}

void ExhibitInfoViewController::buildTabs()
{
    const ExhibitInfoViewControllerStyle& s = exhibitInfoViewControllerStyle();
    auto root = view();
    // For example, with the values above: 4 × 150 + 3 × 10 = 630.
    const double width = 4 * s.tab.width() + 3 * s.tabGap;
    double x = (root->bounds().width() - width) / 2;
    // Pointers to member handlers, called through this->*action by each tab's target.
    const std::array<void (ExhibitInfoViewController::*)(), 4> actions{
        &ExhibitInfoViewController::onSpecimenBt, &ExhibitInfoViewController::onCommentBt,
        &ExhibitInfoViewController::onQuestionBt, &ExhibitInfoViewController::onMoreBt};
    std::array<std::shared_ptr<platform::Button>, 4> tabs;
    for (int i = 0; i < 4; ++i) {
        auto tab = std::make_shared<platform::Button>(QRectF(QPointF(x, s.tabTop), s.tab));
        tab->setTitle(s.tabs[i].title);
        tab->setTitleColor(Qt::white);
        tab->titleLabel()->setFont(s.tabFont);
        tab->setImage(platform::Image::named(s.tabs[i].picture));
        tab->setTitleEdgeInsets(s.tabTitleInsets);
        tab->setBackgroundColor(s.tabColour);
        const auto action = actions[i];
        tab->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                       [this, action](platform::Control&) { (this->*action)(); });
        // The tabs go on the root, not in contentView_, so the content's scaling and clipping
        // leave them alone and they animate on their own.
        root->addSubview(tab);
        tabs[i] = tab;
        x += s.tab.width() + s.tabGap;
    }
    specimenBt_ = tabs[0];
    commentBt_ = tabs[1];
    questionBt_ = tabs[2];
    moreBt_ = tabs[3];
}

void ExhibitInfoViewController::initializeInfoView()
{
    const ExhibitInfoViewControllerStyle& s = exhibitInfoViewControllerStyle();
    const ExhibitItem empty;
    // A missing exhibit shows the empty item's fields, so every lookup below stays valid.
    const ExhibitItem& exhibit = exhibitItem_ ? *exhibitItem_ : empty;
    imageView_->setCornerRadius(s.imageCorner);
    // Starts the asynchronous load. The placeholder set in buildExhibit shows until it answers.
    loadPicture();

    nameLabel_->setText(exhibit.name());
    nameLabel_->sizeToFit();
    if (!exhibit.latinName().isEmpty()) {
        latinLabel_->setText(exhibit.latinName());
    } else {
        latinLabel_->setFont(s.englishFont);
        latinLabel_->setText(exhibit.englishName());
    }
    latinLabel_->sizeToFit();
    const QRectF name = nameLabel_->frame();
    const QRectF latin = latinLabel_->frame();
    // The label keeps its own top (44) and goes latinGap points to the right of the sized name.
    latinLabel_->setFrame(QRectF(QPointF(name.right() + s.latinGap, latin.top()), latin.size()));

    // The rows line up with the name's left edge (290) and start below its measured bottom.
    layoutRows(name.left(), name.bottom());
}

void ExhibitInfoViewController::loadPicture()
{
    // Only the first picture is loaded, and an exhibit without pictures keeps the placeholder.
    if (!exhibitItem_ || exhibitItem_->pics().isEmpty())
        return;
    exhibits::cancelRequest(requestPic_);
    // The callback holds a weak reference, so an answer arriving after the controller is gone does
    // nothing.
    const std::weak_ptr<ExhibitInfoViewController> weak = sharedAs<ExhibitInfoViewController>();
    // A picture that cannot be had shows the request's own message.
    requestPic_ = exhibits::startPictureLoad(exhibitItem_->pics().first(), true,
                                             [weak](const platform::Image& picture, bool cached) {
                                                 if (auto self = weak.lock())
                                                     self->showPicture(picture, cached);
                                             });
}

void ExhibitInfoViewController::showPicture(const platform::Image& picture, bool cached)
{
    // The request has answered, so a later cancelRequest has nothing to stop.
    requestPic_.reset();
    auto image = imageView_;
    // The placeholder is shown centred. The real picture switches to aspect fill so that it covers
    // the 250 × 250 frame.
    const auto show = [image, picture] {
        image->setContentMode(platform::ContentMode::ScaleAspectFill);
        image->setImage(picture);
    };
    // A picture from the cache replaces the placeholder at once. A downloaded one cross-fades over
    // pictureFade seconds.
    if (cached) {
        show();
        return;
    }
    platform::Transition fade;
    fade.type = platform::TransitionType::Fade;
    fade.duration = exhibitInfoViewControllerStyle().pictureFade;
    platform::View::transition(image, fade, show);
}

void ExhibitInfoViewController::layoutRows(double x0, double y)
{
    const ExhibitInfoViewControllerStyle& s = exhibitInfoViewControllerStyle();
    const ExhibitItem empty;
    const ExhibitItem& exhibit = exhibitItem_ ? *exhibitItem_ : empty;
    // Holds references to the member label pointers, so the assignment in the loop sets
    // catalogLabel_, ageLabel_ and gatherLabel_. Title labels are not kept.
    const struct {
        const QString& title;
        const QString& value;
        std::shared_ptr<platform::Label>& label;
    } rows[] = {{s.statusTitle, exhibit.status(), catalogLabel_},
                {s.ageTitle, exhibit.age(), ageLabel_},
                {s.gatheringTitle, exhibit.gathering(), gatherLabel_}};
    for (const auto& row : rows) {
        // A row the exhibit lacks takes no room.
        if (row.value.isEmpty())
            continue;
        // For example, a name bottom of 70 puts the first present row at 90. If its value sizes to
        // 22 high, the next row starts at 112 + 20 = 132.
        y += s.rowStep;
        infoView_->addSubview(rowLabel(QRectF(QPointF(x0, y), s.rowTitle), row.title, Qt::black, 1));
        row.label = rowLabel(QRectF(QPointF(x0 + s.rowValueX, y), s.rowValue), row.value, s.rowValueColour, 0);
        infoView_->addSubview(row.label);
        // Follows the value label, so a value that wraps onto several lines pushes the next row
        // down.
        y = row.label->frame().bottom();
    }
    if (!exhibit.summary().isEmpty()) {
        introduclabel_ = rowLabel(QRectF(x0, y + s.rowStep, s.summaryWidth, s.rowValue.height()), exhibit.summary(),
                                  s.rowValueColour, 0);
        infoView_->addSubview(introduclabel_);
        y = introduclabel_->frame().bottom();
    }
    // For example, a last bottom of 300 gives a content height of 308. Only the height is set, so
    // the width passes 0.
    infoContentHeight_ = y + s.contentBottom;
    infoView_->setContentSize(QSizeF(0, infoContentHeight_));
}

void ExhibitInfoViewController::initMoreViewWithSearchKey(const QString& key)
{
    // The URL comes from exhibits::encyclopaediaURL for the key, and an empty result loads
    // nothing.
    articleURL_ = exhibits::encyclopaediaURL(key);
    // An address that is no web page loads nothing and shows no spinner.
    if (!articleURL_.isEmpty())
        webView_->loadRequest(articleURL_);
    // In the web layout the page shows at once. In the exhibit layout it waits for its tab.
    if (!isExhibitLayout())
        showMoreView();
}

void ExhibitInfoViewController::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
    // Does nothing more when the parent is a SignInAnsweringHost.
    if (!observesSignIn())
        return;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing before adding keeps a single observer across repeated appearances.
    center.removeObserver(this, exhibitInfoViewControllerStyle().signInRequest);
    const std::weak_ptr<ExhibitInfoViewController> weak = sharedAs<ExhibitInfoViewController>();
    center.addObserver(
        exhibitInfoViewControllerStyle().signInRequest,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->onLogin();
        },
        this);
}

void ExhibitInfoViewController::viewDidDisappear(bool animated)
{
    (void)animated;
    // Loads cancelled here are not asked for again when the panel reappears.
    exhibits::cancelRequest(requestPic_);
    exhibits::cancelRequest(requestPraise_);
    // Stops observing on the same condition as viewWillAppear, so the add and the remove stay
    // paired.
    if (observesSignIn())
        platform::NotificationCenter::defaultCenter().removeObserver(this,
                                                                     exhibitInfoViewControllerStyle().signInRequest);
}

bool ExhibitInfoViewController::observesSignIn() const
{
    // Also true when there is no parent, because dynamic_cast of a null pointer gives null.
    return !dynamic_cast<SignInAnsweringHost*>(parentViewController());
}

void ExhibitInfoViewController::configNavigationBar()
{
    // The close button runs onMenuBt, which calls onClose_ and then dismisses the panel.
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::CircledClose, [this] { onMenuBt(); });
}

void ExhibitInfoViewController::didMoveToParentViewController(platform::ViewController* parent)
{
    // Removal is handled by willMoveToParentViewController, so only an attach plays the entrance.
    if (!parent)
        return;
    const ExhibitInfoViewControllerStyle& s = exhibitInfoViewControllerStyle();
    host_ = parent->weak_from_this();
    leaving_ = false;
    // The host ignores touches until the spring has settled or the panel closes, whichever comes
    // first.
    hostLocked_ = true;
    parent->view()->setUserInteractionEnabled(false);
    // The area's icon marks the visitor on the floor plan: over the panel it
    // would only hide the panel's top. It is gone before the content shows.
    if (auto* navigation = CustomNavigationController::of(*parent))
        areaIconCover_ = navigation->coverAreaIcon(s.backdropIn);

    const auto tabs = {specimenBt_, commentBt_, questionBt_, moreBt_};
    // Starting state: backdrop clear, content at 0.3 scale and transparent, tabs 44 points lower.
    bg_->setAlpha(0);
    contentView_->setTransform(scaled(s.contentScale));
    contentView_->setAlpha(0);
    for (const auto& tab : tabs) {
        // The tabs are null in the web layout, so each one is checked.
        if (tab)
            tab->setTransform(QTransform::fromTranslate(0, s.tabsInset));
    }

    const std::weak_ptr<ExhibitInfoViewController> weak = sharedAs<ExhibitInfoViewController>();
    auto backdrop = bg_;
    platform::View::animate(
        s.backdropIn, [backdrop] { backdrop->setAlpha(1); },
        [weak](bool) {
            auto self = weak.lock();
            // A close that began during an earlier step stops the rest of the entrance here.
            if (!self || self->leaving_)
                return;
            const ExhibitInfoViewControllerStyle& s = exhibitInfoViewControllerStyle();
            auto content = self->contentView_;
            content->setAlpha(1);
            platform::AnimationOptions easeOut;
            easeOut.curve = platform::AnimationCurve::EaseOut;
            platform::View::animateWithSpring(
                s.springIn, 0, s.springDamping, 0, easeOut, [content] { content->setTransform(QTransform()); },
                [weak](bool) {
                    auto self = weak.lock();
                    if (!self || self->leaving_)
                        return;
                    // hostLocked_ makes sure the host's touches are restored only once, whether by
                    // this step or by the exit.
                    if (auto host = self->host_.lock(); host && self->hostLocked_)
                        host->view()->setUserInteractionEnabled(true);
                    self->hostLocked_ = false;
                    const auto tabs = {self->specimenBt_, self->commentBt_, self->questionBt_, self->moreBt_};
                    platform::View::animate(exhibitInfoViewControllerStyle().tabsSlide, [tabs] {
                        for (const auto& tab : tabs) {
                            if (tab)
                                tab->setTransform(QTransform());
                        }
                    });
                });
        });
}

void ExhibitInfoViewController::willMoveToParentViewController(platform::ViewController* parent)
{
    // Reacts only to removal, and only once the view exists, since the exit animates that view.
    if (parent || !isViewLoaded())
        return;
    const ExhibitInfoViewControllerStyle& s = exhibitInfoViewControllerStyle();
    // Stops any entrance steps still pending.
    leaving_ = true;
    // A panel closed during its entrance gives the host its touches back.
    if (auto host = host_.lock(); host && hostLocked_)
        host->view()->setUserInteractionEnabled(true);
    hostLocked_ = false;

    // Starts the exit from the finished entrance state, even if the entrance was cut short.
    bg_->setAlpha(1);
    contentView_->setTransform(QTransform());
    contentView_->setAlpha(1);

    auto root = view();
    auto backdrop = bg_;
    auto content = contentView_;
    platform::AnimationOptions easeOut;
    easeOut.curve = platform::AnimationCurve::EaseOut;
    platform::AnimationOptions easeIn;
    easeIn.curve = platform::AnimationCurve::EaseIn;
    // The view stays until the chain has played, whatever interrupts it, and
    // the area's icon stays away as long.
    auto cover = std::make_shared<std::shared_ptr<void>>(std::move(areaIconCover_));
    platform::View::animate(
        s.swell, 0, easeOut, [content, &s] { content->setTransform(scaled(s.swellScale)); },
        [root, backdrop, content, easeIn, cover](bool) {
            const ExhibitInfoViewControllerStyle& s = exhibitInfoViewControllerStyle();
            platform::View::animate(
                s.shrink, 0, easeIn,
                [content, &s] {
                    content->setTransform(scaled(s.contentScale));
                    content->setAlpha(0);
                },
                [root, backdrop, cover](bool) {
                    platform::View::animate(
                        exhibitInfoViewControllerStyle().backdropOut, [backdrop] { backdrop->setAlpha(0); },
                        [root, cover](bool) {
                            // The captured root keeps the view alive until it is removed, about
                            // 0.4 seconds after the exit starts.
                            root->removeFromSuperview();
                            cover->reset();
                        });
                });
        });
    const auto tabs = {specimenBt_, commentBt_, questionBt_, moreBt_};
    // Runs alongside the content's swell and shrink, not after them.
    platform::View::animate(s.tabsSlide, [tabs, &s] {
        for (const auto& tab : tabs) {
            if (tab)
                tab->setTransform(QTransform::fromTranslate(0, s.tabsInset));
        }
    });
}

void ExhibitInfoViewController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    // The praise box is a subview of the scroll view, so moving it by the content offset keeps it
    // fixed within the visible area.
    if (praiseView_)
        praiseView_->setTransform(QTransform::fromTranslate(0, scrollView.contentOffset().y()));
}

void ExhibitInfoViewController::onMenuBt()
{
    // onClose_ is called before the dismissal starts.
    if (onClose_)
        onClose_();
    Help::dismissViewController(sharedAs<ExhibitInfoViewController>());
}

void ExhibitInfoViewController::onCloseBt()
{
    // Once the panel has left its parent, a further close does nothing.
    if (parentViewController())
        onMenuBt();
}

void ExhibitInfoViewController::selectTab(const std::shared_ptr<platform::Button>& tab)
{
    const ExhibitInfoViewControllerStyle& s = exhibitInfoViewControllerStyle();
    // Set before the views are hidden, so each tab handler's guard sees the new tab.
    curentBt_ = tab;
    for (const auto& each : {specimenBt_, commentBt_, questionBt_, moreBt_})
        each->setBackgroundColor(s.tabColour);
    tab->setBackgroundColor(s.selectedTabColour);
    hideAllViews();
}

void ExhibitInfoViewController::onSpecimenBt()
{
    // Guards against the tabs missing in the web layout and against reselecting the current tab.
    if (!specimenBt_ || curentBt() == specimenBt_)
        return;
    selectTab(specimenBt_);
    showInfoView();
}

void ExhibitInfoViewController::onCommentBt()
{
    if (!commentBt_ || curentBt() == commentBt_)
        return;
    selectTab(commentBt_);
    showCommentView();
}

void ExhibitInfoViewController::onMoreBt()
{
    if (!moreBt_ || curentBt() == moreBt_)
        return;
    selectTab(moreBt_);
    showMoreView();
}

void ExhibitInfoViewController::hideAllViews()
{
    infoView_->setAlpha(0);
    // The comment list is detached as a child instead of being faded out.
    detachCommentList();
    webView_->setAlpha(0);
}

void ExhibitInfoViewController::showInfoView()
{
    infoView_->setAlpha(1);
    contentView_->bringSubviewToFront(infoView_.get());
}

void ExhibitInfoViewController::showCommentView()
{
    const ExhibitInfoViewControllerStyle& s = exhibitInfoViewControllerStyle();
    // Made once: every later visit shows the same list, scrolled as it was left.
    if (!commentVC_) {
        // The list is keyed by the exhibit's sid as an exhibit-type relation. Without an exhibit,
        // no relation id is set.
        auto point = std::make_shared<InfoItem>();
        point->setType(InfoItem::ExhibitType);
        if (exhibitItem_)
            point->setRelationId(exhibitItem_->sid());
        commentVC_ = std::make_shared<CommentViewController>(s.commentLayout, point);
        commentVC_->view()->setFrame(commentView_->bounds());
        commentVC_->collectionView()->setContentInset({0, 0, s.tabsInset, 0});
    }
    // Standard containment order: add the child, add its view, then tell it about its parent.
    addChildViewController(commentVC_);
    commentView_->addSubview(commentVC_->view());
    commentVC_->didMoveToParentViewController(this);
    contentView_->bringSubviewToFront(commentView_.get());
}

void ExhibitInfoViewController::detachCommentList()
{
    // Returns early when the list is not attached, so hideAllViews may call this on every tab
    // switch.
    if (!commentVC_ || commentVC_->parentViewController() != this)
        return;
    commentVC_->willMoveToParentViewController(nullptr);
    commentVC_->view()->removeFromSuperview();
    // Also tells the list it has no parent now.
    commentVC_->removeFromParentViewController();
}

void ExhibitInfoViewController::showMoreView()
{
    contentView_->bringSubviewToFront(webView_.get());
    webView_->setAlpha(1);
}

void ExhibitInfoViewController::webViewDidStartLoad(platform::WebView& webView)
{
    (void)webView;
    // Shows one HUD at a time. The HUD removes itself when hidden, so the weak pointer then
    // expires and the next load shows a new one.
    if (hud_.lock())
        return;
    auto hud = platform::ProgressHUD::showHUDAddedTo(webView_, true);
    hud->setRemoveFromSuperViewOnHide(true);
    hud_ = hud;
}

void ExhibitInfoViewController::webViewDidFinishLoad(platform::WebView& webView)
{
    (void)webView;
    if (auto hud = hud_.lock())
        hud->hide(true);
}

void ExhibitInfoViewController::webViewDidFailLoad(platform::WebView& webView)
{
    // A page that cannot be had shows no message.
    webViewDidFinishLoad(webView);
}

void ExhibitInfoViewController::onPraiseBt()
{
    // Needs the praise box, which buildExhibit makes only when infoItem_ is present.
    if (!infoItem_ || !praiseBt_)
        return;
    exhibits::cancelRequest(requestPraise_);
    // Posts the praise, cancelling any load or post still running.
    requestPraise_ = exhibits::startPraise(exhibits::PraiseAction::Post, infoItem_, praiseBt_);
}

void ExhibitInfoViewController::onQuestionBt()
{
    const ExhibitInfoViewControllerStyle& s = exhibitInfoViewControllerStyle();
    // A signed-out user gets a message for 2 seconds and the sign-in notification, and no tab
    // changes.
    if (!isSignedIn(DataManager::getUser())) {
        DataManager::showMessage(s.signInFirst, s.signInDuration);
        platform::NotificationCenter::defaultCenter().post(s.signInRequest);
        return;
    }
    // This tab never calls selectTab: the current content stays, and the composer is presented
    // over it.
    auto composer = std::make_shared<PostViewController>(s.composerLayout, s.expertPostType, nullptr);
    composer->setTitle(s.composerTitle);
    const ComposerPopover look{s.composer, s.composerAnchor, false, s.thanks, s.thanksDuration};
    // popover_ keeps the presented composer's popover.
    popover_ = look.present(composer, view().get());
}

void ExhibitInfoViewController::onLogin() { app::signin::present(*this); }
