/*
 * Builds the community home: a left column with the visitor card, the catalog heading and
 * description, the search field and the post button, and beside it a result area hosting
 * DiscussResultViewController inside its own navigation controller. The container reports each
 * catalog tag to changeCatalog, which sets the heading and currentCatalogType_; searches and my
 * posts use that type, and onPostBt matches the heading text to pick a channel. A search shows a
 * SearchList in a second navigation controller that slides up over the result area and is reused
 * until closed. configUser runs on each appearance, and the login observer lives from
 * viewWillAppear to viewWillDisappear.
 */
#include "community/DiscussViewController.h"

#include "account/AccountForm.h"
#include "community/ComposerPopover.h"
#include "community/DiscussResultViewController.h"
#include "community/Forum.h"
#include "community/GroupDetailList.h"
#include "community/PostViewController.h"
#include "community/SearchList.h"
#include "community/WaterfallCollection.h"
#include "service/DataManager.h"

#include "app/CustomNavigationController.h"
#include "app/GuideLook.h"
#include "app/PublicMethod.h"
#include "app/SignIn.h"

#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/TextLayout.h"

#include <algorithm>

namespace {

// The home is 1024 x 768 under the top bar: the visitor card, the heading,
// the search and the post button in a column on the left, the result area
// beside it.
struct DiscussViewControllerStyle {
    // The column spans x 0–270 and y 110–768 (110 + 658). The result area starts at x 270 and is
    // 754 wide, so the two fill 1024.
    QRectF column{0, 110, 270, 658};
    QColor columnColour{246, 248, 249};
    QColor accent = guidelook::kBrand;
    QColor dark{50, 50, 50};
    QColor grey{120, 120, 120};
    // The portrait is centred in the column: 85 + 100 / 2 = 135 = 270 / 2.
    QRectF portraitBt{85, 128, 100, 100};
    QString portraitPlaceholder = QStringLiteral("loading150.png");
    QRectF nickLabel{10, 236, 250, 26};
    platform::Font nickFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 18);
    QRectF scoreLabel{10, 264, 250, 20};
    platform::Font scoreFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 14);
    // Login is centred (75 + 60 = 135) on the same row as the two buttons below. configUser shows
    // either login or that pair by alpha, never both.
    QRectF loginBt{75, 294, 120, 36};
    // Together these two fill 22–130 and 140–248, leaving a 10-point gap.
    QRectF questionBt{22, 294, 108, 36};
    QRectF answerBt{140, 294, 108, 36};
    platform::Font buttonFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 16);
    QString guest = QStringLiteral("游客");
    // %1 is filled with the user's score.
    QString score = QStringLiteral("社区积分:%1");
    QString noScore = QStringLiteral("社区积分:0");
    QString login = QStringLiteral("登录");
    QString question = QStringLiteral("我的帖子");
    QString answer = QStringLiteral("投票");
    QRectF separator{22, 346, 226, 1};
    QColor separatorColour{222, 226, 228};
    QRectF menuTitle{22, 360, 226, 32};
    platform::Font menuTitleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 22);
    // Room for the description. changeCatalog shrinks the height to fit the text, capped at 160.
    QRectF menuDetail{22, 398, 226, 160};
    platform::Font menuDetailFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 14);
    double lineHeightMultiple = 1.5;
    // The box spans 22–200, with the search button at 206–248 beside it.
    QRectF searchBox{22, 570, 178, 40};
    QRectF searchTextField{8, 4, 164, 32}; // in its box
    QString searchPlaceholder = QStringLiteral("搜索帖子");
    QRectF searchBt{206, 570, 42, 40};
    QString searchPicture = QStringLiteral("discuss_search.png");
    QRectF postBt{22, 630, 226, 50};
    QString postTitle = QStringLiteral(" 发帖");
    QString postPicture = QStringLiteral("discuss_post.png");
    // Matches the container's own 754 × 658 size.
    QRectF resultArea{270, 110, 754, 658};
    QString chooseGroup = QStringLiteral("请选择兴趣小组");
    QString thanks = QStringLiteral("谢谢您的参与!");
    double thanksDuration = 1.5;
    QSizeF composer{754, 332};
    QRectF composerAnchor{0, 0, 1024, 20};
    QString snapshotTitle = QStringLiteral("随手拍");
};

// Built once, on the first call, and then shared.
const DiscussViewControllerStyle& discussViewControllerStyle()
{
    static const DiscussViewControllerStyle s;
    return s;
}

// The catalogs, by the container's tag (1 to 4).
struct Catalog {
    const char* title;
    const char* detail; // none for the activity party
};
// Indexed by tag − 1. onPostBt compares the heading against these titles, so the heading text and
// the channel come from the same entries.
constexpr Catalog kCatalogs[] = {
    {"兴趣小组", "组建自己的兴趣小组，寻找志趣相投的小伙伴，一起聊一聊大自然的奇妙变化，追踪小萌物的成长足迹。"},
    {"活动派", nullptr},
    {"专家来了",
     "是不是经常碰到不知名的花花草草或小动物，又不知道该问谁？上传照片，写下你的疑惑，“专家来了”为你解答。"},
    {"随手拍", "参观过程中被哪个标本戳中萌点？哪个展区是你的最爱？拍一拍，传一传，随时随地分享自然体验和感受。"},
};

// A filled button has a white title on the accent colour; an outlined one has an accent title and
// a 1-point accent border.
std::shared_ptr<platform::Button> button(const QRectF& frame, const QString& title, bool filled)
{
    const DiscussViewControllerStyle& s = discussViewControllerStyle();
    auto b = std::make_shared<platform::Button>(frame);
    b->setTitle(title);
    b->setTitleColor(filled ? QColor(Qt::white) : s.accent);
    b->titleLabel()->setFont(s.buttonFont);
    b->setCornerRadius(4);
    if (filled) {
        b->setBackgroundColor(s.accent);
    } else {
        b->setBorderColor(s.accent);
        b->setBorderWidth(1);
    }
    return b;
}

// A user without a sid counts as a guest, the same as no user.
bool signedIn(const UserPtr& user) { return user && !user->sid.isNil(); }

} // namespace

DiscussViewController::DiscussViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

// The heading must exist before the result area. Loading the container's view makes it report
// catalog 1 to changeCatalog, which writes menuTitle_ and menuDetail_.
void DiscussViewController::viewDidLoad()
{
    view()->setBackgroundColor(Qt::white);
    buildCard();
    buildHeading();
    buildResultArea();
}

void DiscussViewController::buildCard()
{
    const DiscussViewControllerStyle& s = discussViewControllerStyle();
    auto root = view();
    auto column = std::make_shared<platform::View>(s.column);
    column->setBackgroundColor(s.columnColour);
    root->addSubview(column);
    const std::weak_ptr<DiscussViewController> weak = sharedAs<DiscussViewController>();
    // Wraps a no-argument member function as a target holding only a weak reference, so buttons
    // never keep the controller alive.
    auto act = [weak](void (DiscussViewController::*action)()) {
        return [weak, action](platform::Control&) {
            if (auto self = weak.lock())
                ((*self).*action)();
        };
    };

    portraitBt_ = std::make_shared<PortraitButton>(s.portraitBt);
    // The placeholder stays until configUser finds a portrait.
    portraitBt_->setImage(platform::Image::named(s.portraitPlaceholder));
    root->addSubview(portraitBt_);
    nickLabel_ = std::make_shared<platform::Label>(s.nickLabel);
    nickLabel_->setFont(s.nickFont);
    nickLabel_->setTextColor(s.dark);
    nickLabel_->setTextAlignment(platform::TextAlignment::Center);
    root->addSubview(nickLabel_);
    scoreLabel_ = std::make_shared<platform::Label>(s.scoreLabel);
    scoreLabel_->setFont(s.scoreFont);
    scoreLabel_->setTextColor(s.accent);
    scoreLabel_->setTextAlignment(platform::TextAlignment::Center);
    root->addSubview(scoreLabel_);
    loginBt_ = button(s.loginBt, s.login, true);
    loginBt_->addTarget(platform::ControlEvent::TouchUpInside, act(&DiscussViewController::onLoginBt));
    root->addSubview(loginBt_);
    questionBt_ = button(s.questionBt, s.question, false);
    questionBt_->addTarget(platform::ControlEvent::TouchUpInside, act(&DiscussViewController::onMyPostBt));
    root->addSubview(questionBt_);
    answerBt_ = button(s.answerBt, s.answer, false);
    answerBt_->addTarget(platform::ControlEvent::TouchUpInside, act(&DiscussViewController::onVoteBt));
    root->addSubview(answerBt_);
    auto separator = std::make_shared<platform::View>(s.separator);
    separator->setBackgroundColor(s.separatorColour);
    root->addSubview(separator);
}

void DiscussViewController::buildHeading()
{
    const DiscussViewControllerStyle& s = discussViewControllerStyle();
    auto root = view();
    const std::weak_ptr<DiscussViewController> weak = sharedAs<DiscussViewController>();
    menuTitle_ = std::make_shared<platform::Label>(s.menuTitle);
    menuTitle_->setFont(s.menuTitleFont);
    menuTitle_->setTextColor(s.accent);
    root->addSubview(menuTitle_);
    menuDetail_ = std::make_shared<platform::Label>(s.menuDetail);
    menuDetail_->setTextColor(s.grey);
    menuDetail_->setNumberOfLines(0);
    root->addSubview(menuDetail_);

    auto searchBox = std::make_shared<platform::View>(s.searchBox);
    searchBox->setBackgroundColor(Qt::white);
    searchBox->setBorderColor(s.separatorColour);
    searchBox->setBorderWidth(1);
    searchBox->setCornerRadius(4);
    root->addSubview(searchBox);
    searchTextField_ = std::make_shared<platform::TextField>(s.searchTextField);
    searchTextField_->setPlaceholder(s.searchPlaceholder);
    searchTextField_->setFont(s.buttonFont);
    searchTextField_->setReturnKeyType(platform::ReturnKeyType::Search);
    // The controller acts as the field's delegate through a weak reference, so the Return key
    // reaches textFieldShouldReturn without the field owning the controller.
    searchTextField_->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(
        std::dynamic_pointer_cast<platform::TextFieldDelegate>(shared_from_this())));
    searchBox->addSubview(searchTextField_);
    searchBt_ = std::make_shared<platform::Button>(s.searchBt);
    searchBt_->setImage(platform::Image::named(s.searchPicture));
    searchBt_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onSearchBt();
    });
    root->addSubview(searchBt_);
    postBt_ = button(s.postBt, s.postTitle, true);
    postBt_->setImage(platform::Image::named(s.postPicture));
    postBt_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onPostBt();
    });
    root->addSubview(postBt_);
}

void DiscussViewController::buildResultArea()
{
    const DiscussViewControllerStyle& s = discussViewControllerStyle();
    // Clipping hides the search panel while it sits below the area, before and after its slide.
    discuccResultView_ = std::make_shared<platform::View>(s.resultArea);
    discuccResultView_->setClipsToBounds(true);
    view()->addSubview(discuccResultView_);

    // The container's view must not load before the handler below is set, or its first report of
    // catalog 1 would be lost.
    resultVC_ = std::make_shared<DiscussResultViewController>(QStringLiteral("DiscussResultViewController"));
    // Set before the container's view loads: it shows catalog 1 while loading.
    const std::weak_ptr<DiscussViewController> weak = sharedAs<DiscussViewController>();
    resultVC_->setOnChangeCatalog([weak](int tag) {
        if (auto self = weak.lock())
            self->changeCatalog(tag);
    });
    // Both views take the area's bounds, with origin 0,0, so the container fills the area.
    const QRectF bounds = discuccResultView_->bounds();
    resultVC_->view()->setFrame(bounds);
    resultNavigation_ = std::make_shared<platform::NavigationController>(resultVC_);
    resultNavigation_->view()->setFrame(bounds);
    discuccResultView_->addSubview(resultNavigation_->view());
    // Adds the view first, then the child, then completes the move, the same order
    // searchWithKeyword uses.
    addChildViewController(resultNavigation_);
    resultNavigation_->didMoveToParentViewController(this);
}

void DiscussViewController::changeCatalog(int tag)
{
    const DiscussViewControllerStyle& s = discussViewControllerStyle();
    currentCatalogType_ = tag;
    // A tag outside 1 to 4 clears both the heading and the description. Tag 2 has a title but no
    // detail, so only the description is cleared.
    const Catalog* catalog = tag >= 1 && tag <= 4 ? &kCatalogs[tag - 1] : nullptr;
    menuTitle_->setText(catalog ? QString::fromUtf8(catalog->title) : QString());
    if (!catalog || !catalog->detail) {
        menuDetail_->setText(QString());
        return;
    }
    platform::TextAttributes attributes(s.menuDetailFont);
    platform::ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = s.lineHeightMultiple;
    attributes.paragraphStyle = paragraph;
    menuDetail_->setAttributedText(platform::AttributedString(QString::fromUtf8(catalog->detail), attributes));
    // The description starts under the title.
    const QRectF room = s.menuDetail;
    // For example, text needing 100 points gets the frame 22, 398, 226, 100; text needing 200 is
    // capped at 160.
    const double height = std::min(room.height(), menuDetail_->sizeThatFits(room.size()).height());
    menuDetail_->setFrame(QRectF(room.topLeft(), QSizeF(room.width(), height)));
}

void DiscussViewController::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
    configUser();
    const std::weak_ptr<DiscussViewController> weak = sharedAs<DiscussViewController>();
    // The observer is keyed by this and registered on each appearance; viewWillDisappear removes
    // it. A login notification runs onLoginBt.
    platform::NotificationCenter::defaultCenter().addObserver(
        Forum::kLoginNotification,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->onLoginBt();
        },
        this);
}

void DiscussViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    platform::NotificationCenter::defaultCenter().removeObserver(this, Forum::kLoginNotification);
}

void DiscussViewController::configNavigationBar()
{
    // The back button pops this home off the navigation stack through onMenuBt.
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::Back, [this] { onMenuBt(); });
}

void DiscussViewController::onMenuBt()
{
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void DiscussViewController::configUser()
{
    const DiscussViewControllerStyle& s = discussViewControllerStyle();
    const UserPtr user = DataManager::getUser();
    // A guest sees only the login button; the score and the two post buttons are hidden by alpha.
    if (!signedIn(user)) {
        nickLabel_->setText(s.guest);
        scoreLabel_->setAlpha(0);
        loginBt_->setAlpha(1);
        questionBt_->setAlpha(0);
        answerBt_->setAlpha(0);
        return;
    }
    if (!user->portraitImage.isNull()) {
        portraitBt_->setImage(user->portraitImage.shown);
    } else {
        // Moving the request out leaves requestPortrait_ empty before it is cancelled, so a load
        // started on an earlier appearance is replaced.
        if (auto running = std::move(requestPortrait_))
            running->cancel();
        // A visitor without a portrait keeps the placeholder.
        if (!user->portraitPath.isEmpty()) {
            const std::weak_ptr<DiscussViewController> weak = sharedAs<DiscussViewController>();
            requestPortrait_ =
                DataManager::loadPicWithPath(user->portraitPath, [weak](platform::Image picture, bool ok) {
                    auto self = weak.lock();
                    if (self && ok && !picture.isNull())
                        self->portraitBt_->setImage(picture);
                });
            // The portrait loads in the background with neither a progress HUD nor an error
            // message.
            requestPortrait_->setShowHUD(false);
            requestPortrait_->setShowError(false);
            requestPortrait_->startAsynchronous();
        }
    }
    nickLabel_->setText(user->nickname);
    // A nil score shows the zero text; otherwise the score fills the template.
    scoreLabel_->setText(user->score.isNil() ? s.noScore : s.score.arg(user->score.stringValue()));
    scoreLabel_->setAlpha(1);
    questionBt_->setAlpha(1);
    answerBt_->setAlpha(1);
    loginBt_->setAlpha(0);
}

bool DiscussViewController::textFieldShouldReturn(platform::TextField& textField)
{
    (void)textField;
    // Return runs the same search as the button and always reports true.
    onSearchBt();
    return true;
}

void DiscussViewController::onSearchBt()
{
    const QString keyword = searchTextField_->text();
    // An empty field searches nothing. Otherwise the keyboard is dismissed and the search runs in
    // the current catalog with no poster filter.
    if (keyword.isEmpty())
        return;
    PublicMethod::resignKeyBoardInView(view());
    searchWithKeyword(keyword, nullptr, currentCatalogType_);
}

void DiscussViewController::onMyPostBt()
{
    const UserPtr user = DataManager::getUser();
    // My posts is a search with an empty keyword for the signed-in user; a guest gets nothing.
    if (signedIn(user))
        searchWithKeyword(QString(), user, currentCatalogType_);
}

void DiscussViewController::onVoteBt() {}

void DiscussViewController::searchWithKeyword(const QString& keyword, const UserPtr& postUser, int catalogType)
{
    // An open search is reused: it pops back to the list and is undone to its resting place in
    // case closeSearch is sliding it away, then it searches again.
    if (searchList_) {
        searchNavigation_->popToViewController(searchList_.get(), true);
        // Back up, should it be sliding away.
        platform::View::animate(kSlide, [&] { searchNavigation_->view()->setTransform(QTransform()); });
        searchList_->searchWithKeyword(keyword, postUser, catalogType);
        return;
    }
    const QRectF bounds = discuccResultView_->bounds();
    searchList_ = std::make_shared<SearchList>(QStringLiteral("SearchList"), keyword, postUser, catalogType);
    searchNavigation_ = std::make_shared<platform::NavigationController>(searchList_);
    auto panel = searchNavigation_->view();
    panel->setFrame(bounds);
    searchList_->view()->setFrame(bounds);
    const double height = searchList_->view()->bounds().height();
    // The panel is first shifted down by its own height without animation (658 for the area), then
    // slides up to rest over kSlide.
    platform::View::performWithoutAnimation([&] { panel->setTransform(QTransform::fromTranslate(0, height)); });
    platform::View::animate(kSlide, [&] { panel->setTransform(QTransform()); });

    const std::weak_ptr<DiscussViewController> weak = sharedAs<DiscussViewController>();
    searchList_->setOnClose([weak] {
        if (auto self = weak.lock())
            self->closeSearch();
    });
    // After a search changes posts, the container's current panel is refreshed, whether a post
    // list (the experts page included) or a grid. Other panels are left alone.
    searchList_->setNeedRefresh([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        const auto current = self->resultVC_->currentVC();
        if (auto posts = std::dynamic_pointer_cast<GroupDetailList>(current))
            posts->refresh();
        else if (auto grid = std::dynamic_pointer_cast<WaterfallCollection>(current))
            grid->refresh();
    });
    discuccResultView_->addSubview(panel);
    addChildViewController(searchNavigation_);
    searchNavigation_->didMoveToParentViewController(this);
}

void DiscussViewController::closeSearch()
{
    if (!searchNavigation_)
        return;
    // The local copy lets the completion check that the panel being removed is still the search in
    // use.
    auto navigation = searchNavigation_;
    const double height = searchList_->view()->bounds().height();
    const std::weak_ptr<DiscussViewController> weak = sharedAs<DiscussViewController>();
    platform::View::animate(
        kSlide, [&] { navigation->view()->setTransform(QTransform::fromTranslate(0, height)); },
        [weak, navigation](bool finished) {
            auto self = weak.lock();
            // A search started meanwhile brought the panel back.
            if (!self || !finished || self->searchNavigation_ != navigation)
                return;
            // Tears down in containment order, then drops both references, so the next search
            // builds a new panel.
            navigation->willMoveToParentViewController(nullptr);
            navigation->view()->removeFromSuperview();
            navigation->removeFromParentViewController();
            self->searchNavigation_.reset();
            self->searchList_.reset();
        });
}

void DiscussViewController::onLoginBt() { app::signin::present(*this); }

// The channel comes from the heading text. An empty or unmatched heading does nothing, and the
// snapshot catalog opens the camera.
void DiscussViewController::onPostBt()
{
    const QString title = menuTitle_->text();
    if (title == QString::fromUtf8(kCatalogs[0].title)) {
        const InterestGroupItemPtr group = resultVC_->groupItem();
        // groupItem_ is set only while a group's post list is open, so the visitor must open a
        // group first.
        if (!group) {
            DataManager::showMessage(discussViewControllerStyle().chooseGroup, 2.0);
            return;
        }
        // Only a member posts in a group. The button waits for the answer.
        postBt_->setUserInteractionEnabled(false);
        const std::weak_ptr<DiscussViewController> weak = sharedAs<DiscussViewController>();
        // The membership check runs in the background. The button is enabled again whichever way
        // the check ends, and the composer opens only for a member whose group is still the open
        // one.
        auto check = DataManager::loadInterestGroupIsJoinedWithUser(
            DataManager::getUser(), group, [weak, group](bool member, bool ok) {
                auto self = weak.lock();
                if (!self)
                    return;
                self->postBt_->setUserInteractionEnabled(true);
                // The group may have been left while the museum answered.
                if (member && ok && self->resultVC_->groupItem() == group)
                    self->openComposer(PostItem::InterestGroupChannel);
            });
        check->startAsynchronous();
        return;
    }
    if (title == QString::fromUtf8(kCatalogs[1].title))
        openComposer(PostItem::ActivityPartyChannel);
    else if (title == QString::fromUtf8(kCatalogs[2].title))
        openComposer(PostItem::ExpertChannel);
    else if (title == QString::fromUtf8(kCatalogs[3].title))
        onCameraBt();
}

// Only the interest-group channel carries the group; the other channels pass none.
void DiscussViewController::openComposer(int postType)
{
    auto composer = std::make_shared<PostViewController>(
        QStringLiteral("PostViewController"), postType,
        postType == PostItem::InterestGroupChannel ? resultVC_->groupItem() : nullptr);
    presentComposer(composer, true);
}

void DiscussViewController::presentComposer(const std::shared_ptr<PostViewController>& composer, bool animated)
{
    const DiscussViewControllerStyle& s = discussViewControllerStyle();
    // Passes the style's size and anchor, the animation flag, and the thanks message with its
    // duration. popover_ keeps what present returns.
    const ComposerPopover look{s.composer, s.composerAnchor, animated, s.thanks, s.thanksDuration, true};
    popover_ = look.present(composer, view().get());
}

void DiscussViewController::onCameraBt()
{
    startMediaBrowserFromViewController(this, platform::ImagePickerSourceType::Camera);
}

// The snapshot composer is built lazily and then reused. Its callback presents each composer
// without animation, and the result of start is returned to the caller.
bool DiscussViewController::startMediaBrowserFromViewController(platform::ViewController* controller,
                                                                platform::ImagePickerSourceType type)
{
    if (!snapshotComposer_) {
        const std::weak_ptr<DiscussViewController> weak = sharedAs<DiscussViewController>();
        snapshotComposer_ =
            std::make_shared<SnapshotComposer>(discussViewControllerStyle().snapshotTitle, PostItem::TakePhotoChannel,
                                               [weak](const std::shared_ptr<PostViewController>& composer) {
                                                   if (auto self = weak.lock())
                                                       self->presentComposer(composer, false);
                                               });
    }
    return snapshotComposer_->start(controller, type);
}
