// The password form of the account editor.
#include "AccountScreenTest.h"

#include "account/AccountManagerViewController.h"
#include "account/UpdatePasswordViewController.h"

#include "app/Help.h"
#include "app/NoArrowPopoverBackgroundView.h"

namespace {

// Key under which the fake museum server records password-change requests; seen, countSeen and
// waitForSeen look requests up by it.
const QString kChange = QStringLiteral("museum/app/museum/accounts/1/changePwd");

class UpdatePasswordViewControllerTest : public AccountScreenTest {
protected:
    // Signs the visitor in, hosts a new account editor for that user, taps its password button and
    // lets half a second of virtual time pass so the popover has presented. The form is then read
    // from the popover's content, and the fixture stops if that content is not an
    // UpdatePasswordViewController.
    void SetUp() override
    {
        AccountScreenTest::SetUp();
        ASSERT_TRUE(signInVisitor());
        editor = std::make_shared<AccountManagerViewController>(QStringLiteral("AccountManagerViewController"),
                                                                DataManager::getUser());
        host(editor);
        testsupport::tap(*editor->passwordBt());
        clock.advance(0.5);
        form = std::dynamic_pointer_cast<UpdatePasswordViewController>(editor->popover()->contentViewController());
        ASSERT_TRUE(form);
    }

    // Overwrites all three fields, never appends, so table rows can call it one after another, and
    // then taps update.
    void fill(const char* current, const char* fresh, const char* repeated)
    {
        form->oldTextField()->setText(QString::fromUtf8(current));
        form->password1TextField()->setText(QString::fromUtf8(fresh));
        form->password2TextField()->setText(QString::fromUtf8(repeated));
        testsupport::tap(*form->updateBt());
    }

    std::shared_ptr<AccountManagerViewController> editor;
    std::shared_ptr<UpdatePasswordViewController> form;
};

TEST_F(UpdatePasswordViewControllerTest, OpensArrowlessUnderTheTopWithTheCurrentPasswordFocused)
{
    EXPECT_EQ(editor->popover()->popoverContentSize(), QSizeF(400, 280));
    EXPECT_TRUE(std::dynamic_pointer_cast<NoArrowPopoverBackgroundView>(editor->popover()->backgroundView()));
    EXPECT_TRUE(form->oldTextField()->isFirstResponder());
    for (const auto& field : {form->oldTextField(), form->password1TextField(), form->password2TextField()})
        EXPECT_TRUE(field->isSecureTextEntry());
    form->oldTextField()->setText(QStringLiteral("museum123"));
    snapshot(QStringLiteral("UpdatePasswordViewController.png"));
}

TEST_F(UpdatePasswordViewControllerTest, ChecksShowTheLastFailureAndSendNothing)
{
    struct Row {
        const char* current;
        const char* fresh;
        const char* repeated;
        QString message;
    };
    // Only one message shows when several checks fail: a mismatch outranks an empty new password,
    // which outranks an empty current password. Row four has both current and new empty yet shows
    // the mismatch, and row one shows the new-password message because two empty new passwords
    // still match.
    const Row rows[] = {
        {"", "", "", QStringLiteral("请输入新密码")},
        {"", "new1", "new1", QStringLiteral("请输入当前密码")},
        {"museum123", "new1", "new2", QStringLiteral("两次输入密码不一致")},
        {"", "", "new2", QStringLiteral("两次输入密码不一致")},
        {"museum123", "", "", QStringLiteral("请输入新密码")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        fill(row.current, row.fresh, row.repeated);
        EXPECT_EQ(textsOn(form->view().get()), QStringList{row.message});
        // The message is still up after 1.4 s and gone by 1.6 s; the extra second clears it fully
        // so the next row sees only its own message.
        clock.advance(1.4);
        EXPECT_EQ(textsOn(form->view().get()), QStringList{row.message});
        clock.advance(0.2);
        EXPECT_TRUE(textsOn(form->view().get()).isEmpty());
        clock.advance(1.0);
    }
    EXPECT_TRUE(editor->popover()->isPopoverVisible());
    // Pending calls are let finish first, so a zero count means nothing was sent, not merely that
    // nothing has arrived yet.
    settleCalls();
    EXPECT_EQ(countSeen(kChange), 0);
}

TEST_F(UpdatePasswordViewControllerTest, AcceptedChangeClosesTheFormAndTellsTheEditor)
{
    // Read before the change so the end of the test can show the stored password was not replaced.
    const QString storedPassword = DataManager::getUser()->pwd;
    fill("museum123", "fossil42", "fossil42");
    // The confirmation is looked for on the editor's view, because the form itself is about to
    // close.
    ASSERT_TRUE(testsupport::waitFor([&] { return textsOn(editor->view().get()).contains(QStringLiteral("密码修改成功")); }));
    const auto change = seen(kChange);
    EXPECT_EQ(change.form.value("account"), QStringLiteral("visitor"));
    // Both passwords reach the server only as Help::md5 digests, never as typed text.
    EXPECT_EQ(change.form.value("srcPwd"), Help::md5(QStringLiteral("museum123")));
    EXPECT_EQ(change.form.value("newPwd"), Help::md5(QStringLiteral("fossil42")));
    clock.advance(0.5);
    EXPECT_FALSE(editor->popover()->isPopoverVisible());
    EXPECT_EQ(editor->parentViewController() != nullptr, true); // the editor stays
    // From when waitFor returned, the confirmation is still up at 1.9 s and gone by 2.2 s.
    clock.advance(1.4);
    EXPECT_TRUE(textsOn(editor->view().get()).contains(QStringLiteral("密码修改成功")));
    clock.advance(0.3);
    EXPECT_FALSE(textsOn(editor->view().get()).contains(QStringLiteral("密码修改成功")));
    // The stored visitor is left as it was; the typed password is not kept.
    EXPECT_EQ(DataManager::getUser()->pwd, storedPassword);
}

TEST_F(UpdatePasswordViewControllerTest, RefusedOrFailedChangeLeavesTheFormOpen)
{
    struct Row {
        const char* name;
        const char* current;
        std::optional<museumserver::Fault> fault;
    };
    // The first row sets no fault, so the server itself refuses the wrong current password; the
    // others force an error code, an unreadable body and a dropped connection.
    const Row rows[] = {
        {"wrong current password", "museum124", std::nullopt},
        {"code -2", "museum123", museumserver::Fault::withCode(-2)},
        {"malformed body", "museum123", museumserver::Fault::malformed()},
        {"dropped connection", "museum123", museumserver::Fault::drop()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Faults and recorded requests are cleared each row so an earlier fault cannot carry over
        // and waitForSeen matches only this row's request.
        museum.clearFaults();
        museum.clearRequests();
        if (row.fault)
            museum.setFault(kChange, *row.fault);
        fill(row.current, "fossil42", "fossil42");
        ASSERT_TRUE(waitForSeen(kChange));
        ASSERT_TRUE(waitForAnswerOn(window.get()));
        clock.advance(0.5);
        EXPECT_TRUE(editor->popover()->isPopoverVisible());
        EXPECT_FALSE(textsOn(editor->view().get()).contains(QStringLiteral("密码修改成功")));
        // The typed new password stays in its field after a refusal or failure.
        EXPECT_EQ(form->password1TextField()->text(), QStringLiteral("fossil42"));
        // Three seconds let anything shown by this row go away before the next one types.
        clock.advance(3.0);
    }
}

} // namespace
