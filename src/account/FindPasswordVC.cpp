/*
 * Builds the password-recovery form from a fixed style table and sends the recovery request.
 * `viewDidLoad` lays out a title, one account row and a submit button; `onSubmit` checks the
 * account locally, then starts an uncached request whose answer shows a message and, only when
 * both answer flags are true, calls `onComplete_`. The running request is kept in
 * `requestFindPassword_` so `viewDidDisappear` can take and cancel it, and the answer handler
 * reads that same field to stay silent afterwards.
 */
#include "account/FindPasswordVC.h"

#include "account/AccountForm.h"

#include "app/GuideLook.h"
#include "app/PublicMethod.h"
#include "model/User.h"
#include "service/DataManager.h"

#include "platform/Label.h"

namespace {

struct FindPasswordVCStyle {
    QRectF view{0, 0, 400, 176};
    QColor background = guidelook::kPanelGrey;
    QRectF title{20, 8, 360, 36};
    QString titleText = QStringLiteral("找回密码");
    QRectF accountRow{20, 58, 360, 46};
    QString accountTitle = QStringLiteral("账号");
    QString accountPlaceholder = QStringLiteral("注册时的账号");
    QRectF submitBt{20, 118, 360, 46};
    QString submitTitle = QStringLiteral("提交");
    QString badAccount = QStringLiteral("请输入有效的账号");
    QString sent = QStringLiteral("新的密码已发送到您的注册邮箱，请及时查收");
    QString refused = QStringLiteral("用户名错误");
    double answerSeconds = 2.0;
};

const FindPasswordVCStyle& findPasswordVCStyle()
{
    // Built once on first call and shared by every method; C++ makes the initialisation of a
    // function-local static happen only once.
    static const FindPasswordVCStyle s;
    return s;
}

} // namespace

FindPasswordVC::FindPasswordVC(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

void FindPasswordVC::loadView() { setView(std::make_shared<platform::View>(findPasswordVCStyle().view)); }

void FindPasswordVC::viewDidLoad()
{
    const FindPasswordVCStyle& s = findPasswordVCStyle();
    auto root = view();
    root->setBackgroundColor(s.background);
    root->addSubview(accountform::makeTitle(s.title, s.titleText, 22));

    // The row gives back both its view, which is added to the root, and its field, which is kept
    // for `onSubmit` to read.
    const accountform::Row row = accountform::makeRow(s.accountRow, s.accountTitle, s.accountPlaceholder);
    accountTextField_ = row.field;
    accountTextField_->setKeyboardType(platform::KeyboardType::ASCIICapable);
    root->addSubview(row.view);

    submitBt_ = accountform::makeButton(s.submitBt, s.submitTitle, true);
    // The target is registered with a weak owner, while the lambda itself captures the raw `this`.
    submitBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                         [this](platform::Control&) { onSubmit(); });
    root->addSubview(submitBt_);
}

void FindPasswordVC::viewDidDisappear(bool animated)
{
    (void)animated;
    // The popover closed: nothing is to be said about the request any more.
    if (auto request = std::exchange(requestFindPassword_, nullptr))
        request->cancel();
}

void FindPasswordVC::onSubmit()
{
    const FindPasswordVCStyle& s = findPasswordVCStyle();
    auto user = std::make_shared<User>();
    user->account = accountTextField_->text();
    // A rejected account never reaches the server; the message is shown over this form's own view.
    if (!User::conformAccount(user->account)) {
        PublicMethod::HUDOnlyLabelForView(view(), s.badAccount);
        return;
    }
    // `shared_from_this` needs the controller to be owned by a `shared_ptr`; the answer holds only
    // a weak pointer, so a pending request does not keep a closed form alive.
    const std::weak_ptr<FindPasswordVC> weak = std::static_pointer_cast<FindPasswordVC>(shared_from_this());
    requestFindPassword_ = DataManager::findPasswordWithUser(user, [weak](bool success, bool ok) {
        auto self = weak.lock();
        // A request cancelled as the popover closed answers too: say nothing.
        if (!self || !self->requestFindPassword_ || self->requestFindPassword_->isCancelled())
            return;
        const FindPasswordVCStyle& s = findPasswordVCStyle();
        // Both flags must be true; any other pair, for example success true and ok false, shows
        // the refusal text.
        if (success && ok) {
            DataManager::showMessage(s.sent, s.answerSeconds);
            if (self->onComplete_)
                self->onComplete_();
        } else {
            DataManager::showMessage(s.refused, s.answerSeconds);
        }
    });
    // Caching is switched off and the request started only after it is stored, so a later
    // `viewDidDisappear` can find and cancel it.
    requestFindPassword_->setCache(false);
    requestFindPassword_->startAsynchronous();
}
