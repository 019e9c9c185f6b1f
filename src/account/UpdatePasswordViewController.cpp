/*
 * Lays out the password change form and checks its three fields before sending the change. The
 * form is built in `viewDidLoad`, the current-password field takes the keyboard on appearing, and
 * the button runs the checks, shows the last failing one, or sends the request. Only a server
 * reply saying the change was made and succeeded reaches `onComplete`.
 */
#include "account/UpdatePasswordViewController.h"

#include "account/AccountForm.h"

#include "service/DataManager.h"

#include "app/GuideLook.h"

#include "platform/Label.h"

namespace {

// Frames stack the title, three rows 54 points apart and the button inside the 400 by 280 panel.
struct UpdatePasswordViewControllerStyle {
    QRectF view{0, 0, 400, 280};
    QColor background = guidelook::kPanelGrey;
    QRectF title{20, 10, 360, 36};
    QString titleText = QStringLiteral("修改密码");
    QRectF oldRow{20, 52, 360, 46};
    QRectF newRow{20, 106, 360, 46};
    QRectF repeatRow{20, 160, 360, 46};
    QRectF updateBt{20, 220, 360, 46};
    QString oldTitle = QStringLiteral("当前密码");
    QString newTitle = QStringLiteral("新密码");
    QString repeatTitle = QStringLiteral("确认密码");
    QString updateTitle = QStringLiteral("确认修改");
    QString noOld = QStringLiteral("请输入当前密码");
    QString noNew = QStringLiteral("请输入新密码");
    QString different = QStringLiteral("两次输入密码不一致");
    // How long a failed check's message stays up, in seconds.
    double messageSeconds = 1.5;
};

const UpdatePasswordViewControllerStyle& updatePasswordViewControllerStyle()
{
    static const UpdatePasswordViewControllerStyle s;
    return s;
}

} // namespace

UpdatePasswordViewController::UpdatePasswordViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

void UpdatePasswordViewController::loadView()
{
    setView(std::make_shared<platform::View>(updatePasswordViewControllerStyle().view));
}

void UpdatePasswordViewController::viewDidLoad()
{
    const UpdatePasswordViewControllerStyle& s = updatePasswordViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(s.background);

    root->addSubview(accountform::makeTitle(s.title, s.titleText, 22));

    // Each row is built with its last flag set to true, and only its field is kept; the row view
    // just joins the panel.
    const auto addRow = [&root](const QRectF& frame, const QString& name) {
        const accountform::Row row = accountform::makeRow(frame, name, QString(), true);
        root->addSubview(row.view);
        return row.field;
    };
    oldTextField_ = addRow(s.oldRow, s.oldTitle);
    password1TextField_ = addRow(s.newRow, s.newTitle);
    password2TextField_ = addRow(s.repeatRow, s.repeatTitle);

    updateBt_ = accountform::makeButton(s.updateBt, s.updateTitle, true);
    updateBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                         [this](platform::Control&) { onUpdatePasswordBt(); });
    root->addSubview(updateBt_);
}

void UpdatePasswordViewController::viewDidAppear(bool animated)
{
    (void)animated;
    // Runs on every appearance, so reopening the form puts the cursor back in the first field.
    oldTextField_->becomeFirstResponder();
}

void UpdatePasswordViewController::onUpdatePasswordBt()
{
    const UpdatePasswordViewControllerStyle& s = updatePasswordViewControllerStyle();
    // Every failing check replaces the message: the last one is shown.
    QString message;
    if (oldTextField_->text().isEmpty())
        message = s.noOld;
    if (password1TextField_->text().isEmpty())
        message = s.noNew;
    // Two empty new fields are equal, so then only the empty-new message remains.
    if (password1TextField_->text() != password2TextField_->text())
        message = s.different;
    // For example an empty current password, new "a" and repeat "b" fail the first and last
    // checks; "different" is written last and is the one shown.
    if (!message.isEmpty()) {
        accountform::showMessage(view(), message, s.messageSeconds);
        return;
    }

    const UserPtr user = DataManager::getUser();
    // Without a signed-in visitor the button does nothing and shows no message.
    if (!user)
        return;
    // The typed password goes only into this copy; the stored visitor stays
    // as it was.
    user->pwd = oldTextField_->text();
    // A weak pointer, so a closed form is not kept alive by the pending request.
    const std::weak_ptr<UpdatePasswordViewController> weak =
        std::static_pointer_cast<UpdatePasswordViewController>(shared_from_this());
    DataManager::changePasswordWithUser(user, password1TextField_->text(), [weak](bool changed, bool ok) {
        auto self = weak.lock();
        // `changed` and `ok` must both be true; any other reply, or a form already gone, ends
        // silently.
        if (!self || !changed || !ok)
            return;
        if (self->onComplete_)
            self->onComplete_();
    })->startAsynchronous();
}
