/*
 * Holds the sign-in and registration forms in one scroll view and switches between them.
 * `buildForms` creates the controls of both forms inside `contentView_`, with the registration
 * ones transparent; the switch tables in the style then move one form's controls out and the
 * other's in, and set `viewState_` (0 sign-in, 1 registration) once the incoming rows are
 * scheduled. Sign-in and registration send `DataManager` requests whose answers reach
 * `onLoginSuccess_` through a weak pointer, while the recovery form and the portrait picker open
 * in `popover_`. Keyboard observation, added in `viewWillAppear` and removed in
 * `viewWillDisappear`, shifts the scroll view and sets a bottom inset sized to the current form.
 */
#include "account/LoginViewController.h"

#include "account/AccountForm.h"
#include "account/FindPasswordVC.h"
#include "account/PictureSelectViewController.h"

#include "service/DataManager.h"

#include "app/GuideLook.h"

#include "platform/Clock.h"
#include "platform/KeyboardObservation.h"
#include "platform/TextField.h"

#include <array>

namespace {

// The controls that one form switch moves.
enum class Control { Forget, Check, Login, Regist, Portrait, PortraitLabel, P2, Nick, Email, Mobile, Submit, Cancel };

// One control's part of a switch: where it goes (or comes from) and when.
struct Move {
    Control control;
    // A translation from the control's laid-out frame: the place a leaving control goes to, or an
    // arriving control starts from; an empty offset means the laid-out place itself.
    QPointF offset;
    double delay; // seconds
};

// The panel fills the personal screen's content area, in points.
struct LoginViewControllerStyle {
    // The height equals `slideDistance`, so a panel moved down by that distance starts just below
    // its own frame.
    QRectF view{0, 0, 754, 658};
    QColor background = guidelook::kPanelGrey;

    // Both forms.
    QRectF userView{177, 240, 400, 46};
    // Ten points below the account row: 240 + 46 + 10 = 296.
    QRectF passwordView{177, 296, 400, 46};
    // Sign-in only.
    QRectF checkBt{177, 360, 26, 26};
    QRectF checkLabel{211, 358, 120, 30};
    QRectF forgetBt{457, 358, 120, 30};
    QRectF loginBt{177, 404, 400, 48};
    QRectF registBt{177, 464, 400, 48};
    // Registration only.
    QRectF portraitBt{262, 80, 120, 120};
    QRectF portraitLabel{398, 125, 200, 30};
    QRectF p2{177, 352, 400, 46};
    QRectF nickView{177, 408, 400, 46};
    QRectF emailView{177, 464, 400, 46};
    QRectF mobileView{177, 520, 400, 46};
    // Submit and cancel share one row: 177 + 195 + 10 gap = 382, and 382 + 195 = 577, the right
    // edge of the full-width rows (177 + 400).
    QRectF submitBt{177, 586, 195, 48};
    QRectF cancelBt{382, 586, 195, 48};

    QColor text{102, 102, 102};
    QColor accent = guidelook::kBrand;
    QString placeholderPortrait = QStringLiteral("loading150.png");
    QString boxTicked = QStringLiteral("checkedBox.png");
    QString boxEmpty = QStringLiteral("checkBox.png");
    QString userTitle = QStringLiteral("账号");
    QString userHint = QStringLiteral("字母开头的账号");
    QString passwordTitle = QStringLiteral("密码");
    QString p2Title = QStringLiteral("确认密码");
    QString p2Hint = QStringLiteral("再次输入密码");
    QString nickTitle = QStringLiteral("昵称");
    QString emailTitle = QStringLiteral("Email");
    QString emailHint = QStringLiteral("常用的邮箱");
    QString mobileTitle = QStringLiteral("手机号码");
    QString mobileHint = QStringLiteral("11位手机号码");
    QString checkText = QStringLiteral("自动登录");
    QString forgetTitle = QStringLiteral("忘记密码？");
    QString loginTitle = QStringLiteral("登 录");
    QString registTitle = QStringLiteral("注册新用户");
    QString portraitText = QStringLiteral("点击设置头像");
    QString submitTitle = QStringLiteral("注 册");
    QString cancelTitle = QStringLiteral("返回登录");

    QString noAccount = QStringLiteral("请输入用户名");
    QString noPassword = QStringLiteral("请输入密码");
    double messageSeconds = 1.5;
    // `showMessage` treats an absolute vertical content offset above this as pushed up; after a
    // keyboard shift of 208 the message is lifted by `messageLift`.
    double pushedUpBeyond = 5; // points of content offset
    double messageLift = -170; // points, while the form is pushed up

    QPointF keyboardOffset{0, 208};
    // Bottom insets while the keyboard shows: the registration form reaches lower (its buttons end
    // at 586 + 48 = 634), so it gets the larger one.
    double loginInset = 216;
    double registInset = 360;
    double insetReset = 0.3; // seconds after the keyboard goes

    QSizeF recoverySize{400, 176};
    QSizeF pickerSize{205, 142};

    // Same as the panel height, 658, for the slide in and out on attach and detach.
    double slideDistance = 658;
    double slide = 0.25; // seconds, when animated

    double switchDuration = 0.25;
    // To registration: the sign-in rows leave, then the registration rows
    // come, once `registBt` has left.
    std::array<Move, 4> loginOut{{{Control::Forget, {650, 0}, 0.3},
                                  {Control::Check, {-650, 0}, 0.2},
                                  {Control::Login, {650, 0}, 0.1},
                                  {Control::Regist, {-650, 0}, 0}}};
    // The completion of this control's move starts the incoming rows; with delay 0 it fires after
    // `switchDuration`, 0.25 s, while moves with larger delays may still run.
    Control loginOutLast = Control::Regist;
    // Start positions of the arriving registration controls: portrait and its label come from 200
    // points above, the rows and buttons from 300 below, staggered up to 0.45 s.
    std::array<Move, 8> registIn{{{Control::Portrait, {0, -200}, 0.05},
                                  {Control::PortraitLabel, {0, -200}, 0},
                                  {Control::P2, {0, 300}, 0},
                                  {Control::Nick, {0, 300}, 0.1},
                                  {Control::Email, {0, 300}, 0.2},
                                  {Control::Mobile, {0, 300}, 0.3},
                                  {Control::Submit, {0, 300}, 0.4},
                                  {Control::Cancel, {0, 300}, 0.45}}};
    // Back to sign-in: the registration rows leave, then the sign-in rows
    // come back from where they went, once `cancelBt` has left.
    std::array<Move, 8> registOut{{{Control::Portrait, {0, -200}, 0.3},
                                   {Control::PortraitLabel, {0, -200}, 0.35},
                                   {Control::P2, {0, 300}, 0.4},
                                   {Control::Nick, {0, 300}, 0.3},
                                   {Control::Email, {0, 300}, 0.2},
                                   {Control::Mobile, {0, 300}, 0.1},
                                   {Control::Submit, {0, 300}, 0.05},
                                   {Control::Cancel, {0, 300}, 0}}};
    // The cancel button has delay 0, so the sign-in rows begin to return 0.25 s after the switch
    // starts.
    Control registOutLast = Control::Cancel;
    // Empty offsets bring the sign-in controls back to their laid-out frames, since leaving moved
    // them only by transform.
    std::array<Move, 4> loginIn{
        {{Control::Forget, {}, 0}, {Control::Check, {}, 0.1}, {Control::Login, {}, 0.2}, {Control::Regist, {}, 0.3}}};
};

const LoginViewControllerStyle& loginViewControllerStyle()
{
    // Built once on first call and shared by every method and lambda of this file.
    static const LoginViewControllerStyle s;
    return s;
}

platform::AnimationOptions curve(platform::AnimationCurve c)
{
    // Only the curve is set; every other option keeps its default.
    platform::AnimationOptions options;
    options.curve = c;
    return options;
}

// The views of a control of the switch tables.
std::vector<std::shared_ptr<platform::View>> viewsOf(const LoginViewController& panel, Control control)
{
    // Check maps to two views, so the box and its label always move together.
    switch (control) {
    case Control::Forget:
        return {panel.forgetBt()};
    case Control::Check:
        return {panel.checkBt(), panel.checkLabel()};
    case Control::Login:
        return {panel.loginBt()};
    case Control::Regist:
        return {panel.registBt()};
    case Control::Portrait:
        return {panel.portraitBt()};
    case Control::PortraitLabel:
        return {panel.portraitLabel()};
    case Control::P2:
        return {panel.p2()};
    case Control::Nick:
        return {panel.nickView()};
    case Control::Email:
        return {panel.emailView()};
    case Control::Mobile:
        return {panel.mobileView()};
    case Control::Submit:
        return {panel.submitBt()};
    case Control::Cancel:
        return {panel.cancelBt()};
    }
    // Reached only for a value outside the enum; the empty list makes the callers' loops do
    // nothing.
    return {};
}

// Animates the views to `offset` and `alpha` after `delay`.
void moveViews(const std::vector<std::shared_ptr<platform::View>>& views, QPointF offset, double alpha, double delay,
               platform::AnimationCurve how, std::function<void(bool)> completion = {})
{
    // Every move lasts `switchDuration`; the translation replaces the view's transform instead of
    // adding to it, so an offset of {} returns the view to its frame.
    platform::View::animate(
        loginViewControllerStyle().switchDuration, delay, curve(how),
        [views, offset, alpha] {
            for (const auto& v : views) {
                v->setTransform(QTransform::fromTranslate(offset.x(), offset.y()));
                v->setAlpha(alpha);
            }
        },
        std::move(completion));
}

} // namespace

LoginViewController::LoginViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

void LoginViewController::loadView() { setView(std::make_shared<platform::View>(loginViewControllerStyle().view)); }

void LoginViewController::viewDidLoad()
{
    view()->setBackgroundColor(loginViewControllerStyle().background);
    // Scroll view and content view both take the panel's bounds; all controls sit in
    // `contentView_`, so changing the content offset moves the whole form at once.
    sv_ = std::make_shared<platform::ScrollView>(view()->bounds());
    view()->addSubview(sv_);
    contentView_ = std::make_shared<platform::View>(view()->bounds());
    sv_->addSubview(contentView_);
    buildForms();
}

void LoginViewController::buildForms()
{
    const LoginViewControllerStyle& s = loginViewControllerStyle();
    // Hands back the field and writes the row's container into `rowView`, so the caller keeps
    // both: the container for the switch animations, the field for reading text.
    const auto addRow = [this](const QRectF& frame, const QString& title, const QString& hint, bool secure,
                               std::shared_ptr<platform::View>& rowView) {
        const accountform::Row row = accountform::makeRow(frame, title, hint, secure);
        rowView = row.view;
        contentView_->addSubview(row.view);
        return row.field;
    };
    userTextField_ = addRow(s.userView, s.userTitle, s.userHint, false, userView_);
    userTextField_->setKeyboardType(platform::KeyboardType::ASCIICapable);
    // An empty hint leaves the password row without a placeholder; `secure` hides the typed text.
    passwordTextField_ = addRow(s.passwordView, s.passwordTitle, QString(), true, passwordView_);

    const auto addButton = [this](const QRectF& frame, const QString& title, bool primary,
                                  void (LoginViewController::*action)()) {
        auto button = accountform::makeButton(frame, title, primary);
        // Each button calls its member function through the captured pointer-to-member; the target
        // is registered with a weak owner.
        button->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                          [this, action](platform::Control&) { (this->*action)(); });
        contentView_->addSubview(button);
        return button;
    };

    // Sign-in form.
    checkBt_ = std::make_shared<platform::Button>(s.checkBt);
    // The empty box is only the starting image; `viewWillAppear` ticks it before the panel is
    // shown.
    checkBt_->setImage(platform::Image::named(s.boxEmpty));
    checkBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                        [this](platform::Control&) { onAutoLoginBt(); });
    contentView_->addSubview(checkBt_);
    checkLabel_ = std::make_shared<platform::Label>(s.checkLabel);
    checkLabel_->setText(s.checkText);
    checkLabel_->setFont(accountform::font(18));
    checkLabel_->setTextColor(s.text);
    contentView_->addSubview(checkLabel_);
    forgetBt_ = std::make_shared<platform::Button>(s.forgetBt);
    forgetBt_->setTitle(s.forgetTitle);
    forgetBt_->setTitleColor(s.accent);
    forgetBt_->titleLabel()->setFont(accountform::font(18));
    forgetBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                         [this](platform::Control&) { onForgetBt(); });
    contentView_->addSubview(forgetBt_);
    loginBt_ = addButton(s.loginBt, s.loginTitle, true, &LoginViewController::onLoginBt);
    registBt_ = addButton(s.registBt, s.registTitle, false, &LoginViewController::onRegistBt);

    // Registration form, transparent until the switch brings it.
    portraitBt_ = std::make_shared<PortraitButton>(s.portraitBt);
    portraitBt_->setImage(platform::Image::named(s.placeholderPortrait));
    portraitBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                           [this](platform::Control& sender) { onPortraitBt(sender); });
    contentView_->addSubview(portraitBt_);
    portraitLabel_ = std::make_shared<platform::Label>(s.portraitLabel);
    portraitLabel_->setText(s.portraitText);
    portraitLabel_->setFont(accountform::font(18));
    portraitLabel_->setTextColor(s.text);
    contentView_->addSubview(portraitLabel_);
    p2TextField_ = addRow(s.p2, s.p2Title, s.p2Hint, true, p2_);
    nickNameTextField_ = addRow(s.nickView, s.nickTitle, QString(), false, nickView_);
    emailTextField_ = addRow(s.emailView, s.emailTitle, s.emailHint, false, emailView_);
    emailTextField_->setKeyboardType(platform::KeyboardType::EmailAddress);
    mobileTextField_ = addRow(s.mobileView, s.mobileTitle, s.mobileHint, false, mobileView_);
    mobileTextField_->setKeyboardType(platform::KeyboardType::PhonePad);
    submitBt_ = addButton(s.submitBt, s.submitTitle, true, &LoginViewController::onSubmitBt);
    cancelBt_ = addButton(s.cancelBt, s.cancelTitle, false, &LoginViewController::onCancelBt);
    // Transparent, not removed: the registration controls keep their frames, and
    // `switchLoginToRegist` first moves them to their start offsets before fading them in.
    for (const std::shared_ptr<platform::View>& v : std::initializer_list<std::shared_ptr<platform::View>>{
             portraitBt_, portraitLabel_, p2_, nickView_, emailView_, mobileView_, submitBt_, cancelBt_})
        v->setAlpha(0);
}

void LoginViewController::viewWillAppear(bool animated)
{
    (void)animated;
    // The box is ticked again at every appearance, whatever the visitor chose before.
    setBoxTicked(true);
    addKeyboard();
}

void LoginViewController::viewDidAppear(bool animated)
{
    (void)animated;
    // Always a little taller than the panel, so that it always scrolls a little.
    sv_->setContentSize(QSizeF(0, sv_->frame().height() + 1));
}

void LoginViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    removeKeyboard();
}

void LoginViewController::willMoveToParentViewController(platform::ViewController* parent)
{
    // Only attaching slides in; detaching is handled in `didMoveToParentViewController`.
    if (!parent)
        return;
    auto root = view();
    // The view is placed 658 points down and laid out before the animation, so the slide starts
    // from below; `animated_` false gives a duration of 0, an immediate jump.
    root->setTransform(QTransform::fromTranslate(0, loginViewControllerStyle().slideDistance));
    root->layoutIfNeeded();
    platform::View::animate(animated_ ? loginViewControllerStyle().slide : 0,
                            [root] { root->setTransform(QTransform()); });
}

void LoginViewController::didMoveToParentViewController(platform::ViewController* parent)
{
    // Only detaching slides out; the view is removed from its superview only in the completion,
    // after the slide.
    if (parent)
        return;
    auto root = view();
    // The panel takes its view away once it is out of sight.
    platform::View::animate(
        animated_ ? loginViewControllerStyle().slide : 0,
        [root] { root->setTransform(QTransform::fromTranslate(0, loginViewControllerStyle().slideDistance)); },
        [root](bool) { root->removeFromSuperview(); });
}

void LoginViewController::setBoxTicked(bool ticked)
{
    // The selected state is what `onLoginBt` reads as the auto-login choice; the image only
    // mirrors it.
    checkBt_->setSelected(ticked);
    checkBt_->setImage(
        platform::Image::named(ticked ? loginViewControllerStyle().boxTicked : loginViewControllerStyle().boxEmpty));
}

void LoginViewController::onAutoLoginBt() { setBoxTicked(!checkBt_->isSelected()); }

void LoginViewController::showMessage(const QString& text)
{
    const LoginViewControllerStyle& s = loginViewControllerStyle();
    // Example: with the keyboard up the offset is 208, and 208 > 5 lifts the message by -170; at
    // rest the offset is 0 and the message stays in place.
    const bool pushedUp = std::abs(sv_->contentOffset().y()) > s.pushedUpBeyond;
    accountform::showMessage(view(), text, s.messageSeconds, pushedUp ? s.messageLift : 0);
}

void LoginViewController::onLoginBt()
{
    const LoginViewControllerStyle& s = loginViewControllerStyle();
    // Every missing field replaces the message: the password's wins.
    QString message;
    if (userTextField_->text().isEmpty())
        message = s.noAccount;
    if (passwordTextField_->text().isEmpty())
        message = s.noPassword;
    if (!message.isEmpty()) {
        showMessage(message);
        return;
    }

    hideKeyboard();
    // A fresh user object on each attempt, kept in `user_`; the checkbox state decides auto-login.
    user_ = std::make_shared<User>();
    user_->generateMAC();
    user_->account = userTextField_->text();
    user_->pwd = passwordTextField_->text();
    user_->isAutoLogin = checkBt_->isSelected();
    const std::weak_ptr<LoginViewController> weak = sharedAs<LoginViewController>();
    // Only an answer with `ok` true and a set `onLoginSuccess_` goes further; the keyboard is
    // hidden after the host was told.
    DataRequestPtr request = DataManager::loginWithUser(user_, [weak](UserPtr user, bool ok) {
        auto self = weak.lock();
        if (!self || !ok || !self->onLoginSuccess_)
            return;
        self->onLoginSuccess_(user);
        self->hideKeyboard();
    });
    // The request shows its progress over this panel's view.
    request->setHudSuperView(view());
    request->startAsynchronous();
}

void LoginViewController::onSubmitBt()
{
    auto user = std::make_shared<User>();
    user->account = userTextField_->text();
    user->pwd = passwordTextField_->text();
    user->pwd2 = p2TextField_->text();
    user->portraitImage = portraitImage_;
    user->nickname = nickNameTextField_->text();
    user->mail = emailTextField_->text();
    user->mobile = mobileTextField_->text();
    // Only a null string lets registration go on; any other returned message, even an empty one,
    // is shown and stops it.
    const QString message = User::confirmUser(*user, true);
    if (!message.isNull()) {
        showMessage(message);
        return;
    }

    hideKeyboard();
    user->generateMAC();
    // A registered visitor is always set to auto-login, whatever the checkbox shows.
    user->isAutoLogin = true;
    const std::weak_ptr<LoginViewController> weak = sharedAs<LoginViewController>();
    // After a successful registration the same user object, with its account and password, is sent
    // to sign in; that answer reaches `onLoginSuccess_` exactly as in `onLoginBt`.
    auto registered = [weak, user](bool success, bool ok) {
        if (!success || !ok || weak.expired())
            return;
        // A registration signs the new visitor in at once.
        DataManager::loginWithUser(user, [weak](UserPtr signedIn, bool ok) {
            auto self = weak.lock();
            if (self && ok && self->onLoginSuccess_)
                self->onLoginSuccess_(signedIn);
        })->startAsynchronous();
    };
    // Without a chosen portrait nothing is uploaded: the registration goes
    // out at once, without a path.
    DataRequestPtr request = portraitImage_.isNull() ? DataManager::registWithUser(user, QString(), registered)
                                                     : DataManager::registWithUser(user, registered);
    request->startAsynchronous();
}

void LoginViewController::onForgetBt()
{
    auto form = std::make_shared<FindPasswordVC>();
    const std::weak_ptr<LoginViewController> weak = sharedAs<LoginViewController>();
    // The recovery form calls this only after the server accepted, so the popover closes with
    // animation just then.
    form->setOnComplete([weak] {
        auto self = weak.lock();
        if (self && self->popover_)
            self->popover_->dismissPopoverAnimated(true);
    });
    popover_ = std::make_shared<platform::PopoverController>(form);
    popover_->setPopoverContentSize(loginViewControllerStyle().recoverySize);
    popover_->setDelegate(std::weak_ptr<platform::PopoverControllerDelegate>(sharedAs<LoginViewController>()));
    // The button's frame is in `contentView_` coordinates, which scroll with the keyboard offset;
    // converting it to the panel's view keeps the arrow on the button.
    const QRectF anchor = contentView_->convertRect(forgetBt_->frame(), view().get());
    popover_->presentPopoverFromRect(anchor, view().get(), platform::PopoverArrowDirection::Right, true);
}

void LoginViewController::onPortraitBt(platform::Control& sender)
{
    auto picker = std::make_shared<PictureSelectViewController>(QStringLiteral("PictureSelectViewController"),
                                                                sharedAs<LoginViewController>());
    const std::weak_ptr<LoginViewController> weak = sharedAs<LoginViewController>();
    // The picker's answer closes the popover without animation; a null picture keeps whatever
    // portrait was chosen before.
    picker->setOnComplete([weak](platform::PictureToSend picture) {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->popover_)
            self->popover_->dismissPopoverAnimated(false);
        if (!picture.isNull()) {
            // The whole picture is kept for `onSubmitBt` to upload; the button shows only its
            // `shown` image.
            self->portraitImage_ = picture;
            self->portraitBt_->setImage(picture.shown);
        }
    });
    popover_ = std::make_shared<platform::PopoverController>(picker);
    popover_->setPopoverContentSize(loginViewControllerStyle().pickerSize);
    popover_->setDelegate(std::weak_ptr<platform::PopoverControllerDelegate>(sharedAs<LoginViewController>()));
    const QRectF anchor = contentView_->convertRect(sender.frame(), view().get());
    popover_->presentPopoverFromRect(anchor, view().get(), platform::PopoverArrowDirection::Up, true);
}

void LoginViewController::addKeyboard()
{
    // Show and hide go to the two handlers below; `removeKeyboard` stops the observation by the
    // raw pointer.
    platform::observeKeyboard(sharedAs<LoginViewController>(), &LoginViewController::onKeyboardShow,
                              &LoginViewController::onKeyboardHide);
}

void LoginViewController::removeKeyboard() { platform::stopObservingKeyboard(this); }

void LoginViewController::hideKeyboard()
{
    // Every field of both forms resigns, including transparent ones, so no keyboard stays up
    // across a switch or a request.
    for (const auto& field :
         {userTextField_, passwordTextField_, p2TextField_, nickNameTextField_, emailTextField_, mobileTextField_})
        field->resignFirstResponder();
}

void LoginViewController::onKeyboardShow()
{
    const LoginViewControllerStyle& s = loginViewControllerStyle();
    sv_->setContentOffset(s.keyboardOffset, true);
    // Example: in registration (`viewState_` 1) the inset is 360, otherwise 216; the offset of 208
    // is animated.
    sv_->setContentInset({0, 0, viewState_ == 1 ? s.registInset : s.loginInset, 0});
}

void LoginViewController::onKeyboardHide()
{
    sv_->setContentOffset(QPointF(0, 0), true);
    const std::weak_ptr<LoginViewController> weak = sharedAs<LoginViewController>();
    // The inset is cleared 0.3 s later, after the offset animation back to 0; the weak pointer
    // lets a released panel skip it.
    platform::performAfterDelay(loginViewControllerStyle().insetReset, weak, [weak] {
        if (auto self = weak.lock())
            self->cleanSVInsert();
    });
}

void LoginViewController::cleanSVInsert() { sv_->setContentInset({}); }

void LoginViewController::onRegistBt() { switchLoginToRegist(); }

void LoginViewController::onCancelBt() { switchRegistToLogin(); }

void LoginViewController::switchLoginToRegist()
{
    const LoginViewControllerStyle& s = loginViewControllerStyle();
    hideKeyboard();
    const std::weak_ptr<LoginViewController> weak = sharedAs<LoginViewController>();
    // The registration rows come once the last sign-in row has left.
    const auto comeIn = [weak](bool) {
        auto self = weak.lock();
        if (!self)
            return;
        for (const Move& move : loginViewControllerStyle().registIn) {
            const auto views = viewsOf(*self, move.control);
            for (const auto& v : views) {
                v->setTransform(QTransform::fromTranslate(move.offset.x(), move.offset.y()));
                v->setAlpha(0);
            }
            moveViews(views, {}, 1, move.delay, platform::AnimationCurve::EaseIn);
        }
        // Set right after the animations are scheduled, so a keyboard opened while the rows arrive
        // already gets the registration inset.
        self->viewState_ = 1;
    };
    for (const Move& move : s.loginOut) {
        const auto views = viewsOf(*this, move.control);
        for (const auto& v : views) {
            // The transform is reset and the view laid out first, so each sign-in control leaves
            // from its laid-out frame.
            v->setTransform(QTransform());
            v->layoutIfNeeded();
        }
        moveViews(views, move.offset, 0, move.delay, platform::AnimationCurve::EaseOut,
                  move.control == s.loginOutLast ? std::function<void(bool)>(comeIn) : nullptr);
    }
}

void LoginViewController::switchRegistToLogin()
{
    const LoginViewControllerStyle& s = loginViewControllerStyle();
    hideKeyboard();
    const std::weak_ptr<LoginViewController> weak = sharedAs<LoginViewController>();
    // The sign-in rows come back from where they went once the last
    // registration row has left.
    const auto comeBack = [weak](bool) {
        auto self = weak.lock();
        if (!self)
            return;
        for (const Move& move : loginViewControllerStyle().loginIn)
            moveViews(viewsOf(*self, move.control), {}, 1, move.delay, platform::AnimationCurve::EaseIn);
        self->viewState_ = 0;
    };
    // The registration controls leave from their current transforms, with no reset first, and fade
    // to alpha 0.
    for (const Move& move : s.registOut) {
        moveViews(viewsOf(*this, move.control), move.offset, 0, move.delay, platform::AnimationCurve::EaseOut,
                  move.control == s.registOutLast ? std::function<void(bool)>(comeBack) : nullptr);
    }
}
