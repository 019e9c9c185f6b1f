// Password recovery: accounts refused on the device, and every answer of the
// server as the visitor sees it.
#include "AccountScreenTest.h"

#include "account/FindPasswordVC.h"

#include "platform/PopoverController.h"

namespace {

// Every recovery path ends in this, so recoveries() counts recovery requests whatever account
// segment stands in front of it.
const QString kRecoveryEnd = QStringLiteral("/getPassword");

// Each test starts with a FindPasswordVC in a 400×176 popover that points right from a rect on the
// root screen, and counts every completion callback.
class FindPasswordVCTest : public AccountScreenTest {
protected:
    void SetUp() override
    {
        AccountScreenTest::SetUp();
        form = std::make_shared<FindPasswordVC>();
        // The table test expects one completion only when the server accepts the account, and none
        // otherwise.
        form->setOnComplete([this] { ++completions; });
        popover = std::make_shared<platform::PopoverController>(form);
        popover->setPopoverContentSize(QSizeF(400, 176));
        popover->presentPopoverFromRect(QRectF(600, 400, 100, 30), root->view().get(),
                                        platform::PopoverArrowDirection::Right, false);
        // Lets the popover presentation finish on the test clock before any tap.
        clock.advance(0.5);
    }

    // Counts every request the museum saw whose path ends in kRecoveryEnd. Unlike seenRequests(),
    // this includes HEAD probes.
    int recoveries() const
    {
        int n = 0;
        for (const auto& r : museum.requests())
            n += r.path.endsWith(kRecoveryEnd) ? 1 : 0;
        return n;
    }

    // Sets the text directly, with no focus or keyboard, then taps submit.
    void submit(const QString& account)
    {
        form->accountTextField()->setText(account);
        testsupport::tap(*form->submitBt());
    }

    std::shared_ptr<FindPasswordVC> form;
    std::shared_ptr<platform::PopoverController> popover;
    int completions = 0;
};

TEST_F(FindPasswordVCTest, AccountsThatCannotBeOneAreRefusedOnTheDevice)
{
    // Each account fails the device check: empty, one letter, a leading digit, a leading
    // underscore, non-Latin letters, and a space.
    for (const char* account : {"", "a", "1visitor", "_visitor", "展品", "a b"}) {
        SCOPED_TRACE(account);
        submit(QString::fromUtf8(account));
        EXPECT_EQ(textsOn(form->view().get()), QStringList{QStringLiteral("请输入有效的账号")});
        // A refused account makes no request object. The message then shows for at least 1.9 s and
        // is gone by 2.1 s.
        EXPECT_FALSE(form->requestFindPassword());
        clock.advance(1.9);
        EXPECT_FALSE(textsOn(form->view().get()).isEmpty());
        clock.advance(0.2);
        EXPECT_TRUE(textsOn(form->view().get()).isEmpty());
    }
    // Drains pending callbacks, so a request sent late would still appear below.
    settleCalls();
    EXPECT_TRUE(museum.requests().empty());
}

TEST_F(FindPasswordVCTest, EveryAnswerButAcceptanceIsAWrongAccount)
{
    const QString sent = QStringLiteral("新的密码已发送到您的注册邮箱，请及时查收");
    const QString wrong = QStringLiteral("用户名错误");
    struct Row {
        const char* name;
        QString account;
        std::optional<museumserver::Fault> fault;
        QString shown;
        int completions;
    };
    // The "ex-!" row passes the device check, since a request is made, yet it gets the same
    // message as an unknown account. A message carried by a fault is not what the visitor sees.
    const Row rows[] = {
        {"known account", QStringLiteral("visitor"), std::nullopt, sent, 1},
        {"two letters then anything", QStringLiteral("ex-!"), std::nullopt, wrong, 0},
        {"unknown account", QStringLiteral("nobody"), std::nullopt, wrong, 0},
        {"refused with a message", QStringLiteral("visitor"), museumserver::Fault::withCode(-1, QStringLiteral("维护中")),
         wrong, 0},
        {"success code other than 1", QStringLiteral("visitor"), museumserver::Fault::withCode(-2), wrong, 0},
        {"malformed body", QStringLiteral("visitor"), museumserver::Fault::malformed(), wrong, 0},
        {"dropped connection", QStringLiteral("visitor"), museumserver::Fault::drop(), wrong, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        completions = 0;
        // Resetting faults and requests for each row makes recoveries() count only this row's
        // request.
        museum.clearFaults();
        museum.clearRequests();
        if (row.fault)
            museum.setFault(QStringLiteral("museum/app/museum/accounts/*"), *row.fault);
        submit(row.account);
        ASSERT_TRUE(form->requestFindPassword());
        // The request is not cached, so each submit reaches the server.
        EXPECT_FALSE(form->requestFindPassword()->cache());
        ASSERT_TRUE(testsupport::waitFor([&] { return windowTexts().contains(row.shown); }));
        settleCalls();
        EXPECT_EQ(completions, row.completions);
        EXPECT_EQ(recoveries(), 1);
        // The field keeps what was typed.
        EXPECT_EQ(form->accountTextField()->text(), row.account);
        // The answer's message lasts at least 1.9 s after it appears and is gone 0.5 s later.
        clock.advance(1.9);
        EXPECT_TRUE(windowTexts().contains(row.shown));
        clock.advance(0.5);
        EXPECT_FALSE(windowTexts().contains(row.shown));
    }
}

TEST_F(FindPasswordVCTest, AnAccountWithUrlCharactersIsOnePathSegment)
{
    const QString account = QStringLiteral("ab/c?d&e#f");
    submit(account);
    // The path the museum sees must hold the account as typed, between accounts/ and /getPassword,
    // in one single request.
    ASSERT_TRUE(waitForSeen(QStringLiteral("museum/app/museum/accounts/") + account + kRecoveryEnd));
    EXPECT_EQ(recoveries(), 1);
}

TEST_F(FindPasswordVCTest, ClosingThePopoverSilencesTheAnswer)
{
    // A 300 ms delay keeps the request in flight while the popover closes.
    museum.setFault(QStringLiteral("museum/app/museum/accounts/*"), museumserver::Fault::delay(300));
    submit(QStringLiteral("visitor"));
    ASSERT_TRUE(form->requestFindPassword());
    popover->dismissPopoverAnimated(false);
    clock.advance(0.5);
    // Closing the popover leaves the form with no request.
    EXPECT_FALSE(form->requestFindPassword());
    // The condition never holds, so this waits the full 600 ms, past the 300 ms delay. A late
    // answer would have had time to show.
    testsupport::waitFor([] { return false; }, 600);
    EXPECT_TRUE(windowTexts().isEmpty());
    EXPECT_EQ(completions, 0);
}

} // namespace
