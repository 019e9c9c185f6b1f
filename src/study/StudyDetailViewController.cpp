/*
 * Builds the study detail screen: a scroll area holding the specimen picture, a hidden comment
 * area, an optional praise box, and four bottom buttons whose handlers switch tabs or open
 * popovers. initializeUI runs once from viewDidLoad and creates the views in an order that later
 * steps rely on: showContentImage needs specimenSV_, and selectTab needs the buttons. It ends by
 * selecting the specimen tab. The picture view is dropped in viewWillDisappear and rebuilt in
 * viewWillAppear, and both data requests are cancelled on disappearance and in the destructor.
 * Callbacks capture only a weak pointer to the controller, and popover_ holds whichever popover
 * was presented last.
 */
#include "study/StudyDetailViewController.h"

#include "community/CommentViewController.h"
#include "community/PostViewController.h"
#include "exhibits/ExhibitInfoViewController.h"
#include "exhibits/ExhibitViewController.h"
#include "exhibits/ExhibitsCommon.h"

#include "app/CustomPopoverBackgroundView.h"
#include "app/Help.h"
#include "app/NoArrowPopoverBackgroundView.h"
#include "app/PublicMethod.h"

#include "platform/Font.h"
#include "platform/NotificationCenter.h"
#include "platform/Window.h"

namespace {

// The detail fills the look-and-study page's 1024 x 658 study panel, over
// its question and answer pictures; the page's look button stays above it
// in the bottom left corner.
struct StudyDetailViewControllerStyle {
    QRectF root{0, 0, 1024, 658};
    QColor background{246, 241, 228};
    // Centred across the 1024-wide root: 200 + 624 + 200 = 1024.
    QRectF specimenSV{200, 16, 624, 566};
    // Extra scroll room below the picture, as tall as one button.
    double specimenBottomInset = 44;
    // Also centred: 40 + 944 + 40 = 1024, with the same top and height as the specimen area.
    QRectF commentView{40, 16, 944, 566};
    double praiseCorner = 5;
    double praiseTop = 16;
    // Subtracted from the root width to give the x handed to makePraiseBox: 1024 − 24 = 1000.
    double praiseRight = 24;

    // The four buttons, left to right, along the bottom.
    QSizeF button{140, 44};
    // Button x positions are 262, 412, 562 and 712, so the row ends at 712 + 140 = 852.
    double buttonsLeft = 262;
    // 598 + 44 = 642, which leaves the row inside the 658-high root.
    double buttonsTop = 598;
    double buttonGap = 10;
    double buttonCorner = 5;
    QColor buttonColour = QColor::fromRgbF(100 / 255.0, 100 / 255.0, 100 / 255.0, 0.8);
    QColor selectedButtonColour = QColor::fromRgbF(50 / 255.0, 50 / 255.0, 50 / 255.0, 0.8);
    platform::Font buttonFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 17);
    std::array<QString, 4> buttonTitles{QStringLiteral("标本"), QStringLiteral("评论"), QStringLiteral("问专家"),
                                        QStringLiteral("相关展品")};
    // The buttons start this far below their place and rise back after buttonsRiseDelay, over
    // `slide` seconds.
    double buttonsRise = 44;
    double buttonsRiseDelay = 0.25;
    double tabFade = 0.25;
    double slide = 0.25;

    QString commentLayout = QStringLiteral("CommentViewController");
    // Written into the info item before the comment controller is built from it.
    int commentType = 0;

    QString composerLayout = QStringLiteral("PostViewController");
    // Passed to PostViewController as its post type.
    int expertPostType = 3;
    QString composerTitle = QStringLiteral("专家来了");
    QSizeF composer{754, 332};
    // The composer popover is presented from this rect, which lies above the view's top edge.
    QRectF composerAnchor{0, -110, 1024, 20};
    QString thanks = QStringLiteral("谢谢您的参与!");
    double thanksDuration = 1.5;
    QString signInFirst = QStringLiteral("请先登入");
    double signInDuration = 2.0;
    // Posted when an action needs a signed-in visitor.
    QString signInRequest = QStringLiteral("SystemManagementLoginNotification");

    QSizeF strip{1024, 208};
    // The strip popover is anchored to the exhibits button's frame, raised by this many points.
    double stripAboveButton = 8;
    QString exhibitLayout = QStringLiteral("ExhibitInfoViewController");
};

// A function-local static, built once on first use and shared by every controller.
const StudyDetailViewControllerStyle& studyDetailViewControllerStyle()
{
    static const StudyDetailViewControllerStyle s;
    return s;
}

} // namespace

// Only stores the item and picture; no view exists until loadView and viewDidLoad run.
StudyDetailViewController::StudyDetailViewController(QString nibName, InfoItemPtr infoItem,
                                                     DataManager::LoadedPicture content)
    : platform::ViewController(std::move(nibName))
    , infoItem_(std::move(infoItem))
    , contentImage_(std::move(content))
{}

// Stops both requests so neither keeps running after the controller is gone.
StudyDetailViewController::~StudyDetailViewController()
{
    exhibits::cancelRequest(requestPortrait_);
    exhibits::cancelRequest(requestPraise_);
}

void StudyDetailViewController::loadView()
{
    setView(std::make_shared<platform::View>(studyDetailViewControllerStyle().root));
}

void StudyDetailViewController::viewDidLoad() { initializeUI(); }

void StudyDetailViewController::initializeUI()
{
    const StudyDetailViewControllerStyle& s = studyDetailViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(s.background);

    // Clipping is off, so the picture is not cut at the 624 x 566 frame.
    specimenSV_ = std::make_shared<platform::ScrollView>(s.specimenSV);
    specimenSV_->setClipsToBounds(false);
    specimenSV_->setContentInset({0, 0, s.specimenBottomInset, 0});
    root->addSubview(specimenSV_);
    // Must follow the creation of specimenSV_, because showContentImage reads its width.
    showContentImage();

    commentView_ = std::make_shared<platform::View>(s.commentView);
    // Invisible until the comment tab is selected.
    commentView_->setAlpha(0);
    root->addSubview(commentView_);

    // Only an item with a nonzero sid gets a praise box; otherwise praiseView_ and praiseBt_ stay
    // null, and selectTab and onPraiseBt check for that.
    if (infoItem_ && infoItem_->sid()) {
        exhibits::PraiseBox box = exhibits::makePraiseBox(root->bounds().width() - s.praiseRight);
        praiseView_ = box.view;
        praiseBt_ = box.button;
        praiseView_->setFrame(praiseView_->frame().translated(0, s.praiseTop));
        praiseView_->setCornerRadius(s.praiseCorner);
        // The button keeps the closure, so it holds a weak pointer; a tap after the controller is
        // destroyed does nothing.
        const std::weak_ptr<StudyDetailViewController> weak = sharedAs<StudyDetailViewController>();
        praiseBt_->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onPraiseBt();
        });
        root->addSubview(praiseView_);
        exhibits::cancelRequest(requestPraise_);
        // Loads the current praise state into praiseBt_.
        requestPraise_ = exhibits::startPraise(exhibits::PraiseAction::Load, infoItem_, praiseBt_);
    }

    buildButtons();
    // Runs after buildButtons because selectTab colours specimenBt_; it fades in the specimen area
    // and fades out the comments.
    onSpecimenBt();
}

void StudyDetailViewController::buildButtons()
{
    const StudyDetailViewControllerStyle& s = studyDetailViewControllerStyle();
    const std::weak_ptr<StudyDetailViewController> weak = sharedAs<StudyDetailViewController>();
    using Action = void (StudyDetailViewController::*)();
    // Each entry pairs the address of a button member with its handler; the loop creates the
    // button and writes it through that address.
    const std::array<std::pair<std::shared_ptr<platform::Button>*, Action>, 4> buttons{{
        {&specimenBt_, &StudyDetailViewController::onSpecimenBt},
        {&commentBt_, &StudyDetailViewController::onCommentBt},
        {&questionBt_, &StudyDetailViewController::onQuestionBt},
        {&exhibitBt_, &StudyDetailViewController::onExhibitBt},
    }};
    for (size_t i = 0; i < buttons.size(); ++i) {
        // For i = 2: 262 + 2 × (140 + 10) = 562.
        const double x = s.buttonsLeft + double(i) * (s.button.width() + s.buttonGap);
        auto button = std::make_shared<platform::Button>(QRectF(QPointF(x, s.buttonsTop), s.button));
        button->setTitle(s.buttonTitles[i]);
        button->setTitleColor(Qt::white);
        button->titleLabel()->setFont(s.buttonFont);
        button->setCornerRadius(s.buttonCorner);
        const Action action = buttons[i].second;
        // Captures the member-function pointer by value and calls it on the locked controller.
        button->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak, action](platform::Control&) {
            if (auto self = weak.lock())
                ((*self).*action)();
        });
        view()->addSubview(button);
        *buttons[i].first = button;
    }
}

// The picture at half its size (an animated one by its first frame), centred
// at the top of the specimen area, which scrolls only vertically.
void StudyDetailViewController::showContentImage()
{
    std::shared_ptr<platform::ImageView> picture;
    // Neither branch runs for any other kind of content, and a GIF may yield no view; then
    // contentImageView_ stays null and viewWillAppear tries again.
    if (const auto* still = std::get_if<platform::Image>(&contentImage_)) {
        picture = std::make_shared<platform::ImageView>(*still);
    } else if (const auto* gif = std::get_if<QByteArray>(&contentImage_)) {
        picture = Help::initWithGifData(*gif);
    }
    if (!picture)
        return;
    // Half the picture's frame: an 800 x 1200 picture becomes 400 x 600, placed at x = (624 − 400)
    // / 2 = 112.
    const QSizeF size = picture->frame().size() / 2;
    const double width = specimenSV_->bounds().width();
    picture->setFrame(QRectF((width - size.width()) / 2, 0, size.width(), size.height()));
    specimenSV_->addSubview(picture);
    // The content is as tall as the picture; with the 44-point inset, scrolling reaches 44 points
    // past its bottom.
    specimenSV_->setContentSize(QSizeF(0, size.height()));
    contentImageView_ = picture;
}

void StudyDetailViewController::viewWillAppear(bool animated)
{
    (void)animated;
    // The picture goes at every disappearance; coming back from a screen
    // pushed over the page (the sign-in) shows it again.
    if (!contentImageView_ && specimenSV_)
        showContentImage();
}

void StudyDetailViewController::viewDidAppear(bool animated)
{
    (void)animated;
    const StudyDetailViewControllerStyle& s = studyDetailViewControllerStyle();
    // Copies the four buttons so the animation closure keeps them alive; buildButtons must already
    // have set all four.
    const std::array<std::shared_ptr<platform::Button>, 4> buttons{specimenBt_, commentBt_, questionBt_, exhibitBt_};
    for (const auto& button : buttons)
        button->setTransform(QTransform::fromTranslate(0, s.buttonsRise));
    // A duration of `slide` (0.25 s) after a delay of buttonsRiseDelay (0.25 s); the buttons
    // return to the identity transform.
    platform::View::animate(s.slide, s.buttonsRiseDelay, platform::AnimationOptions{}, [buttons] {
        for (const auto& button : buttons)
            button->setTransform(QTransform());
    });
}

void StudyDetailViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    // Moving out of the member leaves contentImageView_ null, which is what viewWillAppear tests.
    if (auto picture = std::move(contentImageView_))
        picture->removeFromSuperview();
    exhibits::cancelRequest(requestPortrait_);
    exhibits::cancelRequest(requestPraise_);
}

void StudyDetailViewController::resetNavUI()
{
    // The null checks let this public method run before buildButtons.
    for (const auto& button : {specimenBt_, commentBt_, questionBt_, exhibitBt_}) {
        if (button)
            button->setBackgroundColor(studyDetailViewControllerStyle().buttonColour);
    }
}

// specimen = true shows the specimen area and praise box and hides the comments; false does the
// reverse.
void StudyDetailViewController::selectTab(const std::shared_ptr<platform::Button>& tab, bool specimen)
{
    const StudyDetailViewControllerStyle& s = studyDetailViewControllerStyle();
    resetNavUI();
    tab->setBackgroundColor(s.selectedButtonColour);
    // Local copies are captured so the animation closure does not reach through `this`.
    auto area = specimenSV_;
    auto praise = praiseView_;
    auto comments = commentView_;
    platform::View::animate(s.tabFade, [=] {
        area->setAlpha(specimen ? 1 : 0);
        if (praise)
            praise->setAlpha(specimen ? 1 : 0);
        comments->setAlpha(specimen ? 0 : 1);
    });
}

void StudyDetailViewController::onSpecimenBt() { selectTab(specimenBt_, true); }

void StudyDetailViewController::onCommentBt()
{
    const StudyDetailViewControllerStyle& s = studyDetailViewControllerStyle();
    // The comment controller is built on the first tap only; later taps just switch the tab.
    // Without an item, the tab shows an empty area.
    if (!commentVC_ && infoItem_) {
        infoItem_->setType(s.commentType);
        commentVC_ = std::make_shared<CommentViewController>(s.commentLayout, infoItem_);
        // Containment order: add the child, insert its view, then report the move.
        addChildViewController(commentVC_);
        commentVC_->view()->setFrame(commentView_->bounds());
        commentView_->addSubview(commentVC_->view());
        commentVC_->didMoveToParentViewController(this);
    }
    selectTab(commentBt_, false);
}

void StudyDetailViewController::onQuestionBt()
{
    const StudyDetailViewControllerStyle& s = studyDetailViewControllerStyle();
    platform::Window* key = platform::Window::keyWindow();
    // The window is held weakly and may be null when there is no key window; lock() then gives
    // null to the HUD.
    const std::weak_ptr<platform::View> window = key ? key->sharedView() : nullptr;
    // Without a signed-in user, a message is shown, the sign-in is requested by notification, and
    // no composer opens.
    if (!DataManager::getUser()) {
        PublicMethod::HUDOnlyLabelForView(window.lock(), s.signInFirst, s.signInDuration);
        platform::NotificationCenter::defaultCenter().post(s.signInRequest);
        return;
    }
    auto composer = std::make_shared<PostViewController>(s.composerLayout, s.expertPostType, nullptr);
    composer->setTitle(s.composerTitle);
    const std::weak_ptr<StudyDetailViewController> weak = sharedAs<StudyDetailViewController>();
    // On submit, thanks are shown over the window, then the popover closes if this controller
    // still exists.
    composer->setOnSubmit([weak, window] {
        PublicMethod::HUDOnlyLabelForView(window.lock(), studyDetailViewControllerStyle().thanks,
                                          studyDetailViewControllerStyle().thanksDuration);
        if (auto self = weak.lock(); self && self->popover_)
            self->popover_->dismissPopoverAnimated(true);
    });
    composer->setOnClose([weak] {
        if (auto self = weak.lock(); self && self->popover_)
            self->popover_->dismissPopoverAnimated(true);
    });
    // Replaces any earlier popover_, whether composer or strip.
    popover_ = std::make_shared<platform::PopoverController>(composer);
    popover_->setPopoverContentSize(s.composer);
    popover_->setPopoverBackgroundViewClass<NoArrowPopoverBackgroundView>();
    // Shown without animation, unlike the exhibit strip.
    popover_->presentPopoverFromRect(s.composerAnchor, view().get(), platform::PopoverArrowDirection::Any, false);
}

void StudyDetailViewController::onExhibitBt()
{
    // Only the latest tap's reply can open a strip.
    exhibits::cancelRequest(requestPortrait_);
    if (!infoItem_)
        return;
    const std::weak_ptr<StudyDetailViewController> weak = sharedAs<StudyDetailViewController>();
    // The item's relationId is what the request uses as the specimen id.
    requestPortrait_ = DataManager::loadSpecimenPortraitsWithSpecimenId(
        infoItem_->relationId(), [weak](QList<ExhibitItemPtr> exhibits, bool ok) {
            auto self = weak.lock();
            // A failed request shows nothing: errors and the HUD are switched off below.
            if (self && ok)
                self->showExhibitLists(exhibits);
        });
    requestPortrait_->setShowHUD(false);
    requestPortrait_->setShowError(false);
    requestPortrait_->setCache(true);
    // Options are set before the start so they apply to this load.
    requestPortrait_->startAsynchronous();
}

void StudyDetailViewController::showExhibitLists(const QList<ExhibitItemPtr>& exhibits)
{
    const StudyDetailViewControllerStyle& s = studyDetailViewControllerStyle();
    auto strip = std::make_shared<ExhibitViewController>(QString(), exhibits);
    const std::weak_ptr<StudyDetailViewController> weak = sharedAs<StudyDetailViewController>();
    strip->setOnExhibitBt([weak](ExhibitItemPtr exhibit) {
        if (auto self = weak.lock())
            self->openExhibit(exhibit);
    });
    popover_ = std::make_shared<platform::PopoverController>(strip);
    popover_->setPopoverContentSize(s.strip);
    popover_->setPopoverBackgroundViewClass<CustomPopoverBackgroundView>();
    // The arrow points down toward the exhibits button, and the popover is animated in.
    popover_->presentPopoverFromRect(exhibitBt_->frame().translated(0, -s.stripAboveButton), view().get(),
                                     platform::PopoverArrowDirection::Down, true);
}

// The exhibit panel opens over the whole look-and-study page, not inside
// the detail.
void StudyDetailViewController::openExhibit(const ExhibitItemPtr& exhibit)
{
    // Without a parent nothing opens, but the popover is still dismissed.
    if (auto* page = parentViewController()) {
        auto panel = std::make_shared<ExhibitInfoViewController>(studyDetailViewControllerStyle().exhibitLayout,
                                                                 exhibit, nullptr);
        page->addChildViewController(panel);
        page->view()->addSubview(panel->view());
        panel->didMoveToParentViewController(page);
    }
    if (popover_)
        popover_->dismissPopoverAnimated(true);
}

void StudyDetailViewController::onPraiseBt()
{
    // Cancels a praise load or post still running; with no praise box, praiseBt_ is null and
    // nothing is posted.
    exhibits::cancelRequest(requestPraise_);
    if (praiseBt_)
        requestPraise_ = exhibits::startPraise(exhibits::PraiseAction::Post, infoItem_, praiseBt_);
}
