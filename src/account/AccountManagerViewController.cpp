/*
 * Shows and edits the user's account: the portrait, nickname, email and mobile number, with
 * buttons to save, cancel or change the password. viewDidLoad builds the views from a static
 * style, and initializeUI fills them from the user and starts the portrait's download. A picked
 * portrait is only held in chosenPortrait_ until a save, which checks the user and reports through
 * onComplete_. Cancel reports through onComplete_ with null. The picture picker and the password
 * form share popover_, and the callbacks reach the controller through weak pointers, so they do
 * nothing once it is gone.
 */
#include "account/AccountManagerViewController.h"

#include "account/AccountForm.h"
#include "account/PictureSelectViewController.h"
#include "account/UpdatePasswordViewController.h"

#include "app/GuideLook.h"
#include "app/NoArrowPopoverBackgroundView.h"
#include "app/PublicMethod.h"
#include "service/DataManager.h"

#include "platform/KeyboardObservation.h"

#include <utility>

namespace {

// Frames are in points within the 754 by 658 root view. The slide distance equals the view's
// height, so the slide starts and ends just out of sight.
struct AccountManagerViewControllerStyle {
    QRectF view{0, 0, 754, 658};
    QColor background = guidelook::kPanelGrey;
    QRectF title{0, 120, 754, 44};
    QString titleText = QStringLiteral("账户管理");
    QColor accountColour{102, 102, 102};
    double corner = 10.0;
    QRectF portraitView{70, 190, 170, 170};
    QRectF portraitBt{10, 10, 150, 150};
    QRectF passwordBt{70, 384, 170, 46};
    QRectF accountLabel{280, 190, 400, 44};
    QRectF nickView{280, 248, 400, 48};
    QRectF emailView{280, 310, 400, 48};
    QRectF mobileView{280, 372, 400, 48};
    QRectF saveBt{280, 446, 190, 48};
    QRectF cancelBt{490, 446, 190, 48};
    QString accountPrefix = QStringLiteral("账号：");
    QString nickTitle = QStringLiteral("昵称");
    QString emailTitle = QStringLiteral("Email");
    QString mobileTitle = QStringLiteral("手机号码");
    QString saveTitle = QStringLiteral("保存");
    QString cancelTitle = QStringLiteral("取消");
    QString passwordTitle = QStringLiteral("修改密码");
    QString placeholder = QStringLiteral("loading150.png");
    double focusBorder = 2.0;
    QColor focusColour{255, 84, 0};
    QPointF keyboardOffset{0, 208};
    QSizeF pickerSize{205, 142};
    QSizeF passwordSize{400, 280};
    // A thin strip across the top of the view, which the password popover hangs from.
    QRectF passwordAnchor{0, 0, 753, 8};
    QString passwordChanged = QStringLiteral("密码修改成功");
    double slideDistance = 658;
    double slide = 0.25; // seconds
};

const AccountManagerViewControllerStyle& accountManagerViewControllerStyle()
{
    // Built once on the first call and shared by every method here.
    static const AccountManagerViewControllerStyle s;
    return s;
}

// Puts the view one full height below its place. It is the start of the slide in and the end of
// the slide out.
QTransform away() { return QTransform::fromTranslate(0, accountManagerViewControllerStyle().slideDistance); }

} // namespace

AccountManagerViewController::AccountManagerViewController(QString nibName, UserPtr user)
    : platform::ViewController(std::move(nibName))
    , user_(std::move(user))
{}

// The portrait's request ends with the editor: left to run, it would hold
// itself until its picture is decoded, which an ending program never reports.
AccountManagerViewController::~AccountManagerViewController()
{
    if (auto running = std::exchange(requestPortrait_, nullptr))
        running->cancel();
}

void AccountManagerViewController::loadView()
{
    setView(std::make_shared<platform::View>(accountManagerViewControllerStyle().view));
}

void AccountManagerViewController::viewDidLoad()
{
    const AccountManagerViewControllerStyle& s = accountManagerViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(s.background);
    // Everything sits in a scroll view the size of the root, so the keyboard handlers move the
    // whole form by setting its content offset.
    sv_ = std::make_shared<platform::ScrollView>(root->bounds());
    sv_->setContentSize(root->bounds().size());
    root->addSubview(sv_);

    sv_->addSubview(accountform::makeTitle(s.title, s.titleText, 26));

    portraitView_ = std::make_shared<platform::View>(s.portraitView);
    portraitView_->setBackgroundColor(Qt::white);
    portraitBt_ = std::make_shared<PortraitButton>(s.portraitBt);
    portraitBt_->setImage(platform::Image::named(s.placeholder));
    portraitView_->addSubview(portraitBt_);
    sv_->addSubview(portraitView_);

    accountLabel_ = std::make_shared<platform::Label>(s.accountLabel);
    accountLabel_->setFont(accountform::font(20));
    accountLabel_->setTextColor(s.accountColour);
    accountLabel_->setText(s.accountPrefix);
    sv_->addSubview(accountLabel_);

    // Each row's box is stored in the given member, which initializeUI rounds and the focus border
    // outlines. The row's field is returned.
    const auto addRow = [this](const QRectF& frame, const QString& name, std::shared_ptr<platform::View>& rowView) {
        const accountform::Row row = accountform::makeRow(frame, name, QString());
        rowView = row.view;
        sv_->addSubview(row.view);
        return row.field;
    };
    nickTextField_ = addRow(s.nickView, s.nickTitle, nickView_);
    emailTextField_ = addRow(s.emailView, s.emailTitle, emailView_);
    emailTextField_->setKeyboardType(platform::KeyboardType::EmailAddress);
    mobilTextField_ = addRow(s.mobileView, s.mobileTitle, mobileView_);
    mobilTextField_->setKeyboardType(platform::KeyboardType::PhonePad);

    passwordBt_ = accountform::makeButton(s.passwordBt, s.passwordTitle, false);
    saveBt_ = accountform::makeButton(s.saveBt, s.saveTitle, true);
    cancelBt_ = accountform::makeButton(s.cancelBt, s.cancelTitle, false);
    const auto wire = [this](const std::shared_ptr<platform::Button>& button,
                             void (AccountManagerViewController::*action)()) {
        button->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                          [this, action](platform::Control&) { (this->*action)(); });
        sv_->addSubview(button);
    };
    wire(passwordBt_, &AccountManagerViewController::onPasswordBt);
    wire(saveBt_, &AccountManagerViewController::onSaveBt);
    wire(cancelBt_, &AccountManagerViewController::onCancelBt);
    portraitBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                           [this](platform::Control&) { onPortrartBt(); });

    // Runs last, once every member it touches exists.
    initializeUI();
}

void AccountManagerViewController::initializeUI()
{
    const AccountManagerViewControllerStyle& s = accountManagerViewControllerStyle();
    for (const auto& frame : {portraitView_, nickView_, emailView_, mobileView_})
        frame->setCornerRadius(s.corner);
    // Appends the account to the prefix set in viewDidLoad. With no user, the label keeps the bare
    // prefix.
    accountLabel_->setText(accountLabel_->text() + (user_ ? user_->account : QString()));

    if (user_ && !user_->portraitPath.isEmpty()) {
        const std::weak_ptr<AccountManagerViewController> weak = sharedAs<AccountManagerViewController>();
        // The request is kept so that the destructor can cancel it. The callback clears it on
        // arrival and holds the controller only weakly.
        requestPortrait_ =
            DataManager::loadPicWithPath(user_->portraitPath, [weak](platform::Image picture, bool ok) {
                auto self = weak.lock();
                if (!self)
                    return;
                self->requestPortrait_.reset();
                // A portrait chosen meanwhile is the one to show (and to save):
                // the server's, arriving late, does not cover it.
                if (!ok || picture.isNull() || !self->chosenPortrait_.isNull())
                    return;
                self->portraitBt_->setImage(picture);
            });
        // A failed download shows neither an error nor a HUD, and the placeholder stays.
        requestPortrait_->setShowError(false);
        requestPortrait_->setShowHUD(false);
        requestPortrait_->startAsynchronous();
    } else {
        portraitBt_->setImage(platform::Image::named(s.placeholder));
    }

    if (user_) {
        nickTextField_->setText(user_->nickname);
        emailTextField_->setText(user_->mail);
        mobilTextField_->setText(user_->mobile);
    }
    // The same weak delegate goes to all three fields, so the focus border follows whichever field
    // is being edited.
    const std::weak_ptr<platform::TextFieldDelegate> delegate = sharedAs<AccountManagerViewController>();
    for (const auto& field : {nickTextField_, emailTextField_, mobilTextField_})
        field->setDelegate(delegate);
}

void AccountManagerViewController::viewWillAppear(bool animated)
{
    (void)animated;
    addKeyboard();
}

void AccountManagerViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    removeKeyboard();
}

void AccountManagerViewController::willMoveToParentViewController(platform::ViewController* parent)
{
    // A move under a parent slides in. Leaving (a null parent) is handled once the move is done.
    if (!parent)
        return;
    auto root = view();
    // The view starts one view-height down, and animating back to the identity slides it up into
    // place in 0.25 s.
    root->setTransform(away());
    root->layoutIfNeeded();
    platform::View::animate(accountManagerViewControllerStyle().slide, [root] { root->setTransform(QTransform()); });
}

void AccountManagerViewController::didMoveToParentViewController(platform::ViewController* parent)
{
    // Only leaving animates here. The view is taken off its superview in the completion, so it
    // stays visible while it slides out.
    if (parent)
        return;
    auto root = view();
    root->layoutIfNeeded();
    platform::View::animate(
        accountManagerViewControllerStyle().slide,
        [root] {
            root->setTransform(away());
            root->layoutIfNeeded();
        },
        [root](bool) { root->removeFromSuperview(); });
}

void AccountManagerViewController::textFieldDidBeginEditing(platform::TextField& textField)
{
    // Editing a field closes any open popover. The field's row box gets a 2-point orange border
    // until editing ends.
    dismissPopover(true);
    if (auto* frame = textField.superview()) {
        frame->setBorderWidth(accountManagerViewControllerStyle().focusBorder);
        frame->setBorderColor(accountManagerViewControllerStyle().focusColour);
    }
}

void AccountManagerViewController::textFieldDidEndEditing(platform::TextField& textField)
{
    if (auto* frame = textField.superview())
        frame->setBorderWidth(0);
}

void AccountManagerViewController::addKeyboard()
{
    platform::observeKeyboard(sharedAs<AccountManagerViewController>(), &AccountManagerViewController::onKeyboardShow,
                              &AccountManagerViewController::onKeyboardHide);
}

// Stops by the controller's address, as the observation began with the same controller.
void AccountManagerViewController::removeKeyboard() { platform::stopObservingKeyboard(this); }

void AccountManagerViewController::hideKeyboard()
{
    // Resigns all three fields, so whichever one is editing gives up the keyboard.
    for (const auto& field : {nickTextField_, mobilTextField_, emailTextField_})
        field->resignFirstResponder();
}

void AccountManagerViewController::onKeyboardShow()
{
    // While the keyboard is up, the form is scrolled 208 points. When it hides, the form scrolls
    // back to the top and any popover closes.
    sv_->setContentOffset(accountManagerViewControllerStyle().keyboardOffset, true);
}

void AccountManagerViewController::onKeyboardHide()
{
    sv_->setContentOffset(QPointF(0, 0), true);
    dismissPopover(true);
}

void AccountManagerViewController::dismissPopover(bool animated)
{
    if (popover_ && popover_->isPopoverVisible())
        popover_->dismissPopoverAnimated(animated);
}

void AccountManagerViewController::onPortrartBt()
{
    const AccountManagerViewControllerStyle& s = accountManagerViewControllerStyle();
    auto picker = std::make_shared<PictureSelectViewController>(QStringLiteral("PictureSelectViewController"),
                                                                sharedAs<AccountManagerViewController>());
    const std::weak_ptr<AccountManagerViewController> weak = sharedAs<AccountManagerViewController>();
    // Whatever the picker returns, the keyboard closes and the popover goes away without
    // animation. Only a non-null picture is shown and held.
    picker->setOnComplete([weak](platform::PictureToSend picture) {
        auto self = weak.lock();
        if (!self)
            return;
        self->hideKeyboard();
        if (self->popover_)
            self->popover_->dismissPopoverAnimated(false);
        // Nothing is uploaded before a save.
        if (!picture.isNull()) {
            // Setting chosenPortrait_ also keeps a late server portrait from replacing this one.
            self->chosenPortrait_ = picture;
            self->portraitBt_->setImage(picture.shown);
        }
    });
    popover_ = std::make_shared<platform::PopoverController>(picker);
    popover_->setPopoverContentSize(s.pickerSize);
    popover_->setDelegate(std::weak_ptr<platform::PopoverControllerDelegate>(sharedAs<AccountManagerViewController>()));
    // The button's frame, converted from the portrait box into the root's coordinates, so the
    // popover points at the button.
    const QRectF anchor = portraitView_->convertRect(portraitBt_->frame(), view().get());
    popover_->presentPopoverFromRect(anchor, view().get(), platform::PopoverArrowDirection::Up, true);
}

void AccountManagerViewController::onSaveBt()
{
    if (!user_)
        return;
    // The fields are copied into the shared user before the check, so a rejected save still leaves
    // the edited values on user_.
    user_->nickname = nickTextField_->text();
    user_->mail = emailTextField_->text();
    user_->mobile = mobilTextField_->text();
    user_->portraitImage = chosenPortrait_;
    // confirmUser returns a null string when the user passes. Otherwise its text is shown and
    // nothing is sent.
    const QString message = User::confirmUser(*user_, false);
    if (!message.isNull()) {
        PublicMethod::HUDOnlyLabelForView(view(), message);
        return;
    }
    const std::weak_ptr<AccountManagerViewController> weak = sharedAs<AccountManagerViewController>();
    // Completion is reported only when the request succeeded and the server updated. A failed save
    // keeps the editor open and reports nothing.
    DataManager::updateUserInfo(user_, [weak](bool updated, bool ok) {
        auto self = weak.lock();
        if (!self || !updated || !ok || !self->onComplete_)
            return;
        // The user carries the chosen portrait only when it went up.
        self->onComplete_(self->user_);
    })->startAsynchronous();
}

void AccountManagerViewController::onCancelBt()
{
    // Cancel reports a null user, where a save reports user_.
    if (onComplete_)
        onComplete_(nullptr);
}

void AccountManagerViewController::onPasswordBt()
{
    const AccountManagerViewControllerStyle& s = accountManagerViewControllerStyle();
    auto form = std::make_shared<UpdatePasswordViewController>();
    const std::weak_ptr<AccountManagerViewController> weak = sharedAs<AccountManagerViewController>();
    // Once the password has changed, the keyboard closes, the popover closes with animation and a
    // short confirmation shows over the editor.
    form->setOnComplete([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->hideKeyboard();
        if (self->popover_)
            self->popover_->dismissPopoverAnimated(true);
        PublicMethod::HUDOnlyLabelForView(self->view(), accountManagerViewControllerStyle().passwordChanged);
    });
    popover_ = std::make_shared<platform::PopoverController>(form);
    popover_->setPopoverContentSize(s.passwordSize);
    // No arrow, since the form hangs from a strip at the top rather than from a button.
    popover_->setPopoverBackgroundViewClass<NoArrowPopoverBackgroundView>();
    popover_->setDelegate(std::weak_ptr<platform::PopoverControllerDelegate>(sharedAs<AccountManagerViewController>()));
    popover_->presentPopoverFromRect(s.passwordAnchor, view().get(), platform::PopoverArrowDirection::Up, true);
}
