/*
 * The personal screen. Its layout is fixed by one style record. At load it chooses between the
 * sign-in panel and the visitor's summary, depending on whether the stored user has a session id.
 * A sign-in either runs the one-shot `afterSignIn` and goes back, or swaps the sign-in panel for
 * the summary and the visitor's column. Sign-out reverses that swap and forgets the stored
 * visitor. At most one portrait download is held in `requestPortrait_`. It is cancelled when
 * replaced, when the screen disappears and when it ends. Every callback that reaches back into the
 * screen holds it only weakly.
 */
#include "personal/SystemManagerViewController.h"

#include "account/AccountForm.h"
#include "account/LoginViewController.h"
#include "personal/SystemInfoViewController.h"

#include "app/CustomNavigationController.h"
#include "app/DecodeAhead.h"
#include "app/GuideLook.h"
#include "app/SignIn.h"
#include "service/DataManager.h"

#include "platform/NavigationController.h"
#include "platform/TextLayout.h"

namespace {

// The screen below the root navigation's 110-point top bar: the panels on
// the left, the visitor's column on the right.
struct SystemManagerViewControllerStyle {
    QColor background{236, 236, 236};
    QRectF contentView{0, 110, 754, 658};
    // Shares its frame with the visitor's column. Whichever of the two is in use sits at x 754,
    // and the other is pushed out of sight to the right.
    QRectF alarmView{754, 110, 270, 658};
    QString alarmPicture = QStringLiteral("login_alarm.png");
    QRectF userInfoView{754, 110, 270, 658};
    QColor userInfoBackground = Qt::white;
    QRectF iconView{60, 60, 150, 150};
    QRectF userPortrait{0, 0, 150, 150};
    QString placeholder = QStringLiteral("loading150.png");
    QRectF userName{10, 226, 250, 34};
    QRectF scoreLabel{10, 266, 250, 28};
    QColor nameColour{51, 51, 51};
    QString scoreFormat = QStringLiteral("社区积分：%1");
    // Characters of the title before the full-width colon. For a score of 120 the text is
    // 社区积分：120. The title covers indices 0 to 3, the colon index 4, and the number indices 5 to 7.
    int scoreTitleLength = 4; // "社区积分"
    QColor scoreTitle{102, 102, 102};
    QColor scoreNumber = guidelook::kBrand;
    QRectF manageBt{35, 330, 200, 46};
    QRectF logoutBt{35, 392, 200, 46};
    QRectF clearCacheBt{35, 454, 200, 46};
    QString manageTitle = QStringLiteral("账户管理");
    QString logoutTitle = QStringLiteral("退出登录");
    QString clearCacheTitle = QStringLiteral("清除缓存");
    // Shifted by 270, a panel at x 754 starts at 1024, the right edge that these frames span.
    double alarmShift = 270;
    // The slide-in starts at x 754 + 540 = 1294 and travels 540 points, further than the
    // slide-out's 270.
    double userInfoIn = 540;
    double userInfoOut = 270;
    double slide = 0.25; // seconds, when animated
    double flip = 0.25;  // seconds
};

const SystemManagerViewControllerStyle& systemManagerViewControllerStyle()
{
    // Built once, on first use, and shared by every screen.
    static const SystemManagerViewControllerStyle s;
    return s;
}

QTransform shiftedRight(double points) { return QTransform::fromTranslate(points, 0); }

// A user object alone is not enough; without a session id the visitor counts as signed out.
bool isSignedIn(const UserPtr& user) { return user && !user->sid.isNil(); }

} // namespace

SystemManagerViewController::SystemManagerViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

// The portrait's request ends with the screen: left to run, it would hold
// itself until its picture is decoded, which an ending program never reports.
SystemManagerViewController::~SystemManagerViewController()
{
    if (auto running = std::exchange(requestPortrait_, nullptr))
        running->cancel();
}

void SystemManagerViewController::registerAsSignIn()
{
    // Each request builds a fresh screen carrying the asking screen's hooks. The visitor itself is
    // not handed over; viewDidLoad reads the stored one.
    app::signin::registerScreen([](const app::signin::Request& request) -> std::shared_ptr<platform::ViewController> {
        auto screen = std::make_shared<SystemManagerViewController>();
        screen->setAfterSignIn(request.afterSignIn);
        screen->setMessages(request.messages);
        screen->setAlertItem(request.alertItem);
        screen->setShowInMap(request.showInMap);
        screen->setShowMyRoute(request.showMyRoute);
        screen->setOnLoginOut(request.onSignOut);
        return screen;
    });
}

void SystemManagerViewController::viewDidLoad()
{
    const SystemManagerViewControllerStyle& s = systemManagerViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(s.background);

    contentView_ = std::make_shared<platform::View>(s.contentView);
    // Panels slid out of place are cut off here instead of drawing over the visitor's column.
    contentView_->setClipsToBounds(true);
    root->addSubview(contentView_);

    alarmView_ = std::make_shared<platform::ImageView>(s.alarmView);
    alarmView_->setImage(platform::Image::named(s.alarmPicture));
    root->addSubview(alarmView_);
    // It comes into sight as the screen slides in: decoded meanwhile on a
    // thread of its own, rather than in that frame (15 ms of it).
    decodeAhead({alarmView_->image()}, {});

    buildUserInfoView();
    root->addSubview(userInfoView_);

    const UserPtr user = DataManager::getUser();
    // Signed out, the sign-in panel and the side picture appear at once. With no summary attached,
    // only the column moves 270 points right, out of sight.
    if (!isSignedIn(user)) {
        showLoginWithAnimation(false);
        // No summary yet: this only takes the visitor's column away.
        hideSystemInfoWithAnimation(false);
    } else {
        showSystemInfo(user, false);
    }
}

void SystemManagerViewController::buildUserInfoView()
{
    const SystemManagerViewControllerStyle& s = systemManagerViewControllerStyle();
    userInfoView_ = std::make_shared<platform::View>(s.userInfoView);
    userInfoView_->setBackgroundColor(s.userInfoBackground);

    iconView_ = std::make_shared<platform::View>(s.iconView);
    userPortrait_ = std::make_shared<PortraitButton>(s.userPortrait);
    userPortrait_->setImage(platform::Image::named(s.placeholder));
    iconView_->addSubview(userPortrait_);
    userInfoView_->addSubview(iconView_);

    userName_ = std::make_shared<platform::Label>(s.userName);
    userName_->setFont(accountform::font(24));
    userName_->setTextColor(s.nameColour);
    userName_->setTextAlignment(platform::TextAlignment::Center);
    userInfoView_->addSubview(userName_);

    scoreLabel_ = std::make_shared<platform::Label>(s.scoreLabel);
    scoreLabel_->setFont(accountform::font(18));
    scoreLabel_->setTextColor(s.nameColour);
    scoreLabel_->setTextAlignment(platform::TextAlignment::Center);
    userInfoView_->addSubview(scoreLabel_);

    // Each button calls its member action on this screen when touched up inside.
    const auto addButton = [this](const QRectF& frame, const QString& title, bool primary,
                                  void (SystemManagerViewController::*action)()) {
        auto button = accountform::makeButton(frame, title, primary);
        button->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                          [this, action](platform::Control&) { (this->*action)(); });
        userInfoView_->addSubview(button);
        return button;
    };
    manageBt_ = addButton(s.manageBt, s.manageTitle, true, &SystemManagerViewController::onManageBt);
    logoutBt_ = addButton(s.logoutBt, s.logoutTitle, false, &SystemManagerViewController::onLogoutBt);
    clearCacheBt_ = addButton(s.clearCacheBt, s.clearCacheTitle, false, &SystemManagerViewController::onClearCache);
}

void SystemManagerViewController::viewWillAppear(bool animated)
{
    (void)animated;
    // The back button is installed again each time the screen appears, and again after a sign-out.
    configNavigationBar();
}

void SystemManagerViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    if (auto request = std::exchange(requestPortrait_, nullptr))
        request->cancel();
}

void SystemManagerViewController::configNavigationBar()
{
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::Back, [this] { onMenuBt(); });
}

void SystemManagerViewController::onMenuBt()
{
    // Outside a navigation controller this does nothing.
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void SystemManagerViewController::showLoginWithAnimation(bool animated)
{
    const SystemManagerViewControllerStyle& s = systemManagerViewControllerStyle();
    // A panel is made only when none is held, and hideLoginWithAnimation drops it, so each sign-in
    // after a sign-out gets a new one. Its hook holds the screen weakly.
    if (!loginVC_) {
        loginVC_ = std::make_shared<LoginViewController>(QStringLiteral("LoginViewController"));
        const std::weak_ptr<SystemManagerViewController> weak = sharedAs<SystemManagerViewController>();
        loginVC_->setOnLoginSuccess([weak](UserPtr user) {
            if (auto self = weak.lock())
                self->loginDidSucceed(user);
        });
    }
    loginVC_->setAnimated(animated);
    addChildViewController(loginVC_);
    contentView_->addSubview(loginVC_->view());

    // The picture is first moved 270 points right and laid out there, so the animation has a
    // start. With `animated` false the duration is 0 and it lands at once.
    alarmView_->setTransform(shiftedRight(s.alarmShift));
    alarmView_->layoutIfNeeded();
    auto alarm = alarmView_;
    platform::View::animate(animated ? s.slide : 0, [alarm] { alarm->setTransform(QTransform()); });
}

void SystemManagerViewController::hideLoginWithAnimation(bool animated)
{
    const SystemManagerViewControllerStyle& s = systemManagerViewControllerStyle();
    // Taking the panel out of `loginVC_` first leaves the member null even if detaching calls
    // back.
    if (auto login = std::exchange(loginVC_, nullptr)) {
        login->willMoveToParentViewController(nullptr);
        login->removeFromParentViewController();
    }
    auto alarm = alarmView_;
    platform::View::animate(animated ? s.slide : 0, [alarm, &s] { alarm->setTransform(shiftedRight(s.alarmShift)); });
}

void SystemManagerViewController::loginDidSucceed(const UserPtr& user)
{
    // The reminders are asked for before anybody hears of the sign-in.
    DataManager::initOrderLocalNotification();
    // `std::exchange` makes `afterSignIn` one-shot. After running it the screen pops, and the
    // summary is never shown.
    if (auto after = std::exchange(afterSignIn_, nullptr)) {
        after();
        onMenuBt();
        return;
    }
    hideLoginWithAnimation(true);
    showSystemInfo(user, true);
}

void SystemManagerViewController::showSystemInfo(const UserPtr& user, bool animated)
{
    const SystemManagerViewControllerStyle& s = systemManagerViewControllerStyle();
    // The summary is created only when none is held. Its hooks read this screen's hooks when
    // called, so hooks set later still apply.
    if (!systemInfoVC_) {
        systemInfoVC_ =
            std::make_shared<SystemInfoViewController>(QStringLiteral("SystemInfoViewController"), user, alertItem_);
        systemInfoVC_->setMessages(messages_);
        const std::weak_ptr<SystemManagerViewController> weak = sharedAs<SystemManagerViewController>();
        systemInfoVC_->setShowInMap([weak](InfoItemPtr place) {
            auto self = weak.lock();
            if (self && self->showInMap_)
                self->showInMap_(place);
        });
        systemInfoVC_->setShowMyRoute([weak](QString title, QList<InfoItemPtr> stops) {
            auto self = weak.lock();
            if (self && self->showMyRoute_)
                self->showMyRoute_(title, stops);
        });
        systemInfoVC_->setOnUpdate([weak](UserPtr saved) {
            if (auto self = weak.lock())
                self->initializeUserInfo(saved);
        });
    }
    // Set before attaching, so the summary's own slide follows this call's choice.
    systemInfoVC_->setAnimated(animated);
    contentView_->addSubview(systemInfoVC_->view());
    addChildViewController(systemInfoVC_);
    systemInfoVC_->didMoveToParentViewController(this);

    // The summary and the column both receive the user passed in.
    initializeUserInfo(user);

    // Back to its place from out of sight, also after a sign-out moved it away.
    userInfoView_->removeAnimation(QStringLiteral("transform"));
    // The previous slide-out is removed first, or it would keep playing over this. The column then
    // starts 540 points right and returns to its place.
    userInfoView_->setTransform(shiftedRight(s.userInfoIn));
    userInfoView_->layoutIfNeeded();
    auto panel = userInfoView_;
    platform::View::animate(animated ? s.slide : 0, [panel] { panel->setTransform(QTransform()); });
}

void SystemManagerViewController::hideSystemInfoWithAnimation(bool animated)
{
    const SystemManagerViewControllerStyle& s = systemManagerViewControllerStyle();
    // The summary is told of `animated` before it learns it is leaving, so its detaching slides
    // too.
    if (auto summary = std::exchange(systemInfoVC_, nullptr)) {
        summary->setAnimated(animated);
        summary->willMoveToParentViewController(nullptr);
        summary->removeFromParentViewController();
    }
    const QTransform away = shiftedRight(s.userInfoOut);
    // The column's final place is set directly. The explicit animation then only plays the move
    // from its place to 270 points right, and where it ends does not depend on the animation.
    userInfoView_->setTransform(away);
    if (animated) {
        platform::BasicAnimation slide(QStringLiteral("transform"));
        slide.setFromValue(QTransform());
        slide.setToValue(away);
        slide.setDuration(s.slide);
        userInfoView_->addAnimation(QStringLiteral("transform"), slide);
    }
}

void SystemManagerViewController::initializeUserInfo(const UserPtr& user)
{
    const SystemManagerViewControllerStyle& s = systemManagerViewControllerStyle();
    // A null user changes nothing, not even a running download.
    if (!user)
        return;
    // A download still running for an earlier portrait must not replace this one.
    if (auto running = std::exchange(requestPortrait_, nullptr))
        running->cancel();
    if (!user->portraitImage.isNull()) {
        userPortrait_->setImage(user->portraitImage.shown);
    } else {
        userPortrait_->setImage(platform::Image::named(s.placeholder));
        // No path, no picture: the placeholder stays without asking.
        if (!user->portraitPath.isEmpty()) {
            const std::weak_ptr<SystemManagerViewController> weak = sharedAs<SystemManagerViewController>();
            requestPortrait_ =
                DataManager::loadPicWithPath(user->portraitPath, [weak](platform::Image picture, bool ok) {
                    auto self = weak.lock();
                    // Failures, a screen already gone and a request cleared meanwhile (by
                    // disappearing or replacement) are all ignored, and the placeholder stays.
                    if (!self || !ok || picture.isNull() || !self->requestPortrait_)
                        return;
                    // Whether the reply came from the cache decides between an instant swap and a
                    // flip.
                    self->showPortrait(picture, self->requestPortrait_->didUseCachedResponse());
                });
            // No progress display and no error message, so a failed portrait stays silent.
            requestPortrait_->setShowHUD(false);
            requestPortrait_->setShowError(false);
            requestPortrait_->startAsynchronous();
        }
    }

    userName_->setText(user->nickname);

    // Only the whole part of the score is shown.
    const QString number = QString::number(user->score.integerValue());
    platform::AttributedString points(s.scoreFormat.arg(number),
                                      platform::TextAttributes(accountform::font(18), s.nameColour));
    // The title takes the grey colour. The number starts after the title and colon, at index 5.
    points.addAttributes(platform::TextAttributes(std::nullopt, s.scoreTitle), 0, s.scoreTitleLength);
    // The full-width colon keeps the label's own colour.
    points.addAttributes(platform::TextAttributes(std::nullopt, s.scoreNumber), s.scoreTitleLength + 1,
                         int(number.size()));
    scoreLabel_->setAttributedText(points);
}

void SystemManagerViewController::showPortrait(const platform::Image& picture, bool cached)
{
    // A cached picture replaces the image on the current button without a flip.
    if (cached) {
        userPortrait_->setImage(picture);
        return;
    }
    // A downloaded portrait turns over onto a new button.
    auto fresh = std::make_shared<PortraitButton>(userPortrait_->frame());
    fresh->setImage(picture);
    auto old = userPortrait_;
    auto icon = iconView_;
    const std::weak_ptr<SystemManagerViewController> weak = sharedAs<SystemManagerViewController>();
    platform::Transition flip;
    flip.type = platform::TransitionType::FlipFromLeft;
    flip.duration = systemManagerViewControllerStyle().flip;
    flip.completion = [weak, fresh](bool) {
        if (auto self = weak.lock())
            self->userPortrait_ = fresh;
    };
    // The old button is removed and the new one added inside the flip of the icon view.
    platform::View::transition(icon, flip, [old, fresh, icon] {
        old->removeFromSuperview();
        icon->addSubview(fresh);
    });
}

// The summary goes before the sign-in panel is shown. The stored user is removed before
// `onLoginOut` runs, so the hook already finds nobody signed in.
void SystemManagerViewController::onLogoutBt()
{
    hideSystemInfoWithAnimation(true);
    showLoginWithAnimation(true);
    DataManager::removeStoredUser();
    if (onLoginOut_)
        onLoginOut_();
    // The booking reminders asked for at sign-in are cancelled with the visitor.
    DataManager::cancelAllOrderNotifications();
    configNavigationBar();
}

void SystemManagerViewController::onManageBt()
{
    // Without an attached summary, for instance while signed out, the button does nothing.
    if (systemInfoVC_)
        systemInfoVC_->showAccountManager();
}

// Clearing the cache leaves the portrait and labels on screen as they are.
void SystemManagerViewController::onClearCache() { DataManager::clearCache(); }
