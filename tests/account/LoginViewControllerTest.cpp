// The sign-in and registration panel: its messages, the auto sign-in box,
// the keyboard, the two form switches, the popovers, and sign-in and
// registration against the demo museum.
#include "AccountScreenTest.h"
#include "OnScreenKeyboardTestApi.h"

#include "account/FindPasswordVC.h"
#include "account/LoginViewController.h"
#include "account/PictureSelectViewController.h"
#include "personal/SystemManagerViewController.h"

#include "app/Help.h"

#include "platform/OnScreenKeyboard.h"

using KeyboardApi = platform::OnScreenKeyboardTestApi;

namespace {

// The sign-in endpoint; its fields arrive as a GET query.
const QString kLogin = QStringLiteral("museum/app/museum/accounts/login");
// The registration endpoint; its fields arrive as a POST form.
const QString kRegister = QStringLiteral("museum/app/museum/accounts/register");
// The portrait upload endpoint, sent before registration when a portrait was chosen.
const QString kUpload = QStringLiteral("museum/api/museum/addImg/community");

// Each test hosts a LoginViewController as a child panel of a pushed screen, 754×658 at y 110, and
// keeps every user passed to the sign-in callback.
class LoginViewControllerTest : public AccountScreenTest {
protected:
    void SetUp() override
    {
        AccountScreenTest::SetUp();
        panel = std::make_shared<LoginViewController>();
        panel->setOnLoginSuccess([this](UserPtr user) { signedIn.push_back(user); });
        parent = host(panel);
    }

    // Every value here passes each registration check, and the two passwords match.
    // FailedRequestsKeepTheFormFilled relies on the default account "newcomer".
    void fillRegistration(const QString& account = QStringLiteral("newcomer"))
    {
        panel->userTextField()->setText(account);
        panel->passwordTextField()->setText(QStringLiteral("secret1"));
        panel->p2TextField()->setText(QStringLiteral("secret1"));
        panel->nickNameTextField()->setText(QStringLiteral("新游客"));
        panel->emailTextField()->setText(QStringLiteral("new@example.org"));
        panel->mobileTextField()->setText(QStringLiteral("13700001111"));
    }

    // One second covers the whole switch, whose last control settles near 0.95 s; viewState 1 is
    // the registration form.
    void toRegistration()
    {
        testsupport::tap(*panel->registBt());
        clock.advance(1.0);
        ASSERT_EQ(panel->viewState(), 1);
    }

    // Chooses a portrait through the chooser's popover, as a finger would.
    void choosePortrait(std::optional<platform::Image> picked)
    {
        // The scripted pick is what the picker hands back when localBt is tapped. An empty Image
        // stands for a cancelled pick in the recovery test.
        platform::ImagePickerController::setScriptedPick(picked);
        testsupport::tap(*panel->portraitBt());
        clock.advance(0.5);
        // The portrait button opens a popover whose content is the picture chooser.
        auto chooser = std::dynamic_pointer_cast<PictureSelectViewController>(panel->popover()->contentViewController());
        ASSERT_TRUE(chooser);
        testsupport::tap(*chooser->localBt());
        clock.advance(1.0);
    }

    // Reads the translation from the presentation state, which is where a running animation
    // currently shows the view.
    static QPointF shownShift(const platform::View& view)
    {
        return {view.presentation().transform.dx(), view.presentation().transform.dy()};
    }

    std::shared_ptr<LoginViewController> panel;
    std::shared_ptr<platform::ViewController> parent;
    std::vector<UserPtr> signedIn;
};

TEST_F(LoginViewControllerTest, SignInAsksForAccountThenPasswordAndSendsNothing)
{
    struct Row {
        const char* account;
        const char* password;
        QString message;
    };
    // The password check comes after the account check, and its message replaces the earlier one,
    // so two empty fields show the password message.
    const Row rows[] = {
        {"", "", QStringLiteral("请输入密码")}, // the later check wins
        {"visitor", "", QStringLiteral("请输入密码")},
        {"", "museum123", QStringLiteral("请输入用户名")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        panel->userTextField()->setText(QString::fromUtf8(row.account));
        panel->passwordTextField()->setText(QString::fromUtf8(row.password));
        testsupport::tap(*panel->loginBt());
        EXPECT_EQ(textsOn(panel->view().get()), QStringList{row.message});
        // Each message lasts at least 1.4 s and is gone by 1.6 s; the extra second keeps rows
        // apart.
        clock.advance(1.4);
        EXPECT_EQ(textsOn(panel->view().get()), QStringList{row.message});
        clock.advance(0.2);
        EXPECT_TRUE(textsOn(panel->view().get()).isEmpty());
        clock.advance(1.0);
    }
    settleCalls();
    EXPECT_TRUE(museum.requests().empty());
}

TEST_F(LoginViewControllerTest, RegistrationShowsTheLastFailingCheckAndSendsNothing)
{
    toRegistration();
    struct Row {
        const char* name;
        std::function<void(LoginViewController&)> spoil;
        QString message;
    };
    // Each row spoils one or two fields of a valid form. When several checks fail, the last one's
    // message is shown, so a bad e-mail with a bad mobile number shows the mobile message.
    const Row rows[] = {
        {"one-letter account", [](auto& p) { p.userTextField()->setText(QStringLiteral("a")); },
         QStringLiteral("请输入有效的用户名")},
        {"account starting with a digit", [](auto& p) { p.userTextField()->setText(QStringLiteral("1ab")); },
         QStringLiteral("请输入有效的用户名")},
        {"repeated password differs", [](auto& p) { p.p2TextField()->setText(QStringLiteral("secret2")); },
         QStringLiteral("两次输入密码不一致")},
        {"emptied passwords", [](auto& p) {
             p.passwordTextField()->setText(QStringLiteral(""));
             p.p2TextField()->setText(QStringLiteral(""));
         },
         QStringLiteral("请输入密码")},
        {"emptied nickname", [](auto& p) { p.nickNameTextField()->setText(QStringLiteral("")); },
         QStringLiteral("请输入昵称")},
        {"bad e-mail", [](auto& p) { p.emailTextField()->setText(QStringLiteral("new@")); },
         QStringLiteral("请输入有效的Email")},
        {"bad e-mail and bad mobile", [](auto& p) {
             p.emailTextField()->setText(QStringLiteral("new@"));
             p.mobileTextField()->setText(QStringLiteral("12345"));
         },
         QStringLiteral("请输入有效手机号码")},
        // An emptied field holds an empty text; one never typed in holds none.
        {"emptied form", [](auto& p) {
             // Empty strings, not null ones. The mobile check runs last and reports an invalid
             // number rather than a missing one.
             for (const auto& field : {p.userTextField(), p.passwordTextField(), p.p2TextField(), p.nickNameTextField(),
                                       p.emailTextField(), p.mobileTextField()})
                 field->setText(QStringLiteral(""));
         },
         QStringLiteral("请输入有效手机号码")},
        {"no mobile number", [](auto& p) { p.mobileTextField()->setText(QString()); }, QStringLiteral("请输入手机号码")},
        {"no e-mail", [](auto& p) { p.emailTextField()->setText(QString()); }, QStringLiteral("请输入Email")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fillRegistration();
        row.spoil(*panel);
        testsupport::tap(*panel->submitBt());
        EXPECT_EQ(textsOn(panel->view().get()), QStringList{row.message});
        // Three seconds lets each message vanish before the next row taps.
        clock.advance(3.0);
    }
    settleCalls();
    EXPECT_TRUE(museum.requests().empty());
}

TEST_F(LoginViewControllerTest, MessageRisesWhileTheFormIsPushedUp)
{
    struct Row {
        double offset;
        double yOffset;
    };
    // Scrolled up to 5 points either way, the message stays at yOffset 0. From 5.5 down or −6 up,
    // it is raised by 170.
    const Row rows[] = {{0, 0}, {5, 0}, {-5, 0}, {5.5, -170}, {-6, -170}, {208, -170}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        panel->sv()->setContentOffset(QPointF(0, row.offset));
        testsupport::tap(*panel->loginBt());
        // The fields are empty, so the tap shows a message overlay on the panel.
        const auto hud = platform::ProgressHUD::HUDForView(panel->view().get());
        ASSERT_TRUE(hud);
        EXPECT_EQ(hud->yOffset(), row.yOffset);
        clock.advance(3.0);
    }
}

TEST_F(LoginViewControllerTest, AutoSignInBoxIsTickedAgainAtEveryAppearance)
{
    const auto ticked = platform::Image::named(QStringLiteral("checkedBox.png")).qimage();
    // checkBox.png is the unticked image and checkedBox.png the ticked one. A tap swaps between
    // them along with the selected state.
    const auto empty = platform::Image::named(QStringLiteral("checkBox.png")).qimage();
    EXPECT_TRUE(panel->checkBt()->isSelected());
    EXPECT_EQ(panel->checkBt()->currentImage().qimage(), ticked);
    testsupport::tap(*panel->checkBt());
    EXPECT_FALSE(panel->checkBt()->isSelected());
    EXPECT_EQ(panel->checkBt()->currentImage().qimage(), empty);

    // Covering the panel with a push and revealing it with a pop counts as a new appearance, which
    // ticks the box again.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    clock.advance(1.0);
    navigation->popViewControllerAnimated(false);
    clock.advance(1.0);
    EXPECT_TRUE(panel->checkBt()->isSelected());
    EXPECT_EQ(panel->checkBt()->currentImage().qimage(), ticked);
    // Always a little taller than the panel.
    EXPECT_EQ(panel->sv()->contentSize(), QSizeF(0, panel->sv()->frame().height() + 1));
}

TEST_F(LoginViewControllerTest, SignInWithTheBoxUntickedKeepsNoAutoSignIn)
{
    // The 200 ms delay keeps the waiting overlay up long enough to check it right after the tap.
    museum.setFault(kLogin, museumserver::Fault::delay(200));
    testsupport::tap(*panel->checkBt());
    typeInto(panel->userTextField(), QStringLiteral("visitor"));
    typeInto(panel->passwordTextField(), QStringLiteral("museum123"));
    testsupport::tap(*panel->loginBt());
    // The waiting overlay covers the panel, not the window.
    EXPECT_TRUE(platform::ProgressHUD::HUDForView(panel->view().get()));
    // Tapping sign-in resigns the keyboard from the account field.
    EXPECT_FALSE(panel->userTextField()->isFirstResponder());
    ASSERT_TRUE(waitForSeen(kLogin));
    ASSERT_TRUE(testsupport::waitFor([&] { return !signedIn.empty(); }));

    ASSERT_EQ(signedIn.size(), 1u);
    EXPECT_EQ(signedIn[0]->nickname, QStringLiteral("小游客"));
    const UserPtr stored = DataManager::getUser();
    ASSERT_TRUE(stored);
    // With the box unticked, the stored user has auto sign-in off.
    EXPECT_FALSE(stored->isAutoLogin);
    EXPECT_TRUE(panel->passwordTextField()->isSecureTextEntry());
    EXPECT_TRUE(panel->p2TextField()->isSecureTextEntry());
    const auto request = seen(kLogin);
    EXPECT_EQ(request.query.value("account"), QStringLiteral("visitor"));
    // The password travels as Help::md5 of what was typed. mac is always 36 characters long.
    EXPECT_EQ(request.query.value("pwd"), Help::md5(QStringLiteral("museum123")));
    EXPECT_EQ(request.query.value("mac").size(), 36);
}

TEST_F(LoginViewControllerTest, RegistrationSignsTheNewVisitorInWithOrWithoutAPortrait)
{
    // Each pass builds a fresh panel and removes the stored user, so both passes start signed out
    // on the sign-in form.
    for (const bool withPortrait : {false, true}) {
        SCOPED_TRACE(withPortrait ? "with portrait" : "without portrait");
        panel = std::make_shared<LoginViewController>();
        panel->setOnLoginSuccess([this](UserPtr user) { signedIn.push_back(user); });
        parent = host(panel);
        signedIn.clear();
        museum.clearRequests();
        DataManager::removeStoredUser();
        toRegistration();
        if (withPortrait)
            choosePortrait(portraitPicture(Qt::darkGreen));
        const QString account = withPortrait ? QStringLiteral("painter") : QStringLiteral("plain");
        fillRegistration(account);
        testsupport::tap(*panel->submitBt());
        ASSERT_TRUE(testsupport::waitFor([&] { return !signedIn.empty(); }));
        settleCalls();

        // With a portrait the order is upload, registration, then a sign-in GET; without one, the
        // upload is absent. A registered visitor is stored with auto sign-in on.
        const QStringList expected = withPortrait ? QStringList{"POST " + kUpload, "POST " + kRegister, "GET " + kLogin}
                                                  : QStringList{"POST " + kRegister, "GET " + kLogin};
        EXPECT_EQ(seenRequests(), expected);
        const auto registration = seen(kRegister);
        EXPECT_EQ(registration.form.value("account"), account);
        EXPECT_EQ(registration.form.value("pwd"), Help::md5(QStringLiteral("secret1")));
        EXPECT_EQ(registration.form.contains("portrait"), withPortrait);
        ASSERT_EQ(signedIn.size(), 1u);
        EXPECT_EQ(signedIn[0]->account, account);
        const UserPtr stored = DataManager::getUser();
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->isAutoLogin);
        EXPECT_EQ(stored->portraitPath.isEmpty(), !withPortrait);
        // Popping to root drops this pass's host before the next pass pushes a new one.
        navigation->popToRootViewControllerAnimated(false);
        clock.advance(1.0);
    }
}

TEST_F(LoginViewControllerTest, AnAccountWithUrlCharactersReachesTheServerAsTyped)
{
    const QString account = QStringLiteral("ab/c?d&e#f");
    toRegistration();
    fillRegistration(account);
    testsupport::tap(*panel->submitBt());
    ASSERT_TRUE(testsupport::waitFor([&] { return !signedIn.empty(); }));
    // The registration form and the following sign-in query both carry the account exactly as
    // typed.
    EXPECT_EQ(seen(kRegister).form.value("account"), account);
    EXPECT_EQ(seen(kLogin).query.value("account"), account);
    EXPECT_EQ(signedIn[0]->account, account);
}

TEST_F(LoginViewControllerTest, FailedRequestsKeepTheFormFilled)
{
    struct Fault {
        const char* name;
        museumserver::Fault fault;
    };
    const Fault faults[] = {
        {"refused with a message", museumserver::Fault::withCode(-1, QStringLiteral("用户名或密码错误"))},
        {"code -2", museumserver::Fault::withCode(-2)},
        {"malformed body", museumserver::Fault::malformed()},
        {"dropped connection", museumserver::Fault::drop()},
    };
    // Each form meets each fault. Registration's waiting overlay sits on the window, but sign-in's
    // sits on the panel, so each waits on its own view.
    for (const bool registration : {false, true}) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(registration ? "registration, " : "sign-in, ") + fault.name);
            museum.clearFaults();
            museum.clearRequests();
            museum.setFault(registration ? kRegister : kLogin, fault.fault);
            if (registration) {
                // After a failure the panel stays in registration, so it only switches on the
                // first registration pass.
                if (panel->viewState() == 0)
                    toRegistration();
                fillRegistration();
                testsupport::tap(*panel->submitBt());
                ASSERT_TRUE(waitForSeen(kRegister));
                ASSERT_TRUE(waitForAnswerOn(window.get()));
            } else {
                panel->userTextField()->setText(QStringLiteral("visitor"));
                panel->passwordTextField()->setText(QStringLiteral("museum123"));
                testsupport::tap(*panel->loginBt());
                ASSERT_TRUE(waitForSeen(kLogin));
                ASSERT_TRUE(waitForAnswerOn(panel->view().get()));
            }
            clock.advance(0.1);
            EXPECT_TRUE(signedIn.empty());
            EXPECT_FALSE(DataManager::getUser());
            // The panel stays on its parent with its texts kept, nobody is stored and the callback
            // never fires.
            EXPECT_EQ(panel->userTextField()->text(), registration ? QStringLiteral("newcomer") : QStringLiteral("visitor"));
            EXPECT_FALSE(panel->passwordTextField()->text().isEmpty());
            EXPECT_EQ(panel->parentViewController(), parent.get());
            // A failed registration never goes on to sign in.
            EXPECT_EQ(countSeen(kLogin), registration ? 0 : 1);
            // Only this fault carries a message, and it appears on the window.
            if (fault.fault.code == -1) {
                EXPECT_TRUE(windowTexts().contains(QStringLiteral("用户名或密码错误")));
            }
            clock.advance(3.0);
        }
    }
}

TEST_F(LoginViewControllerTest, FailedPortraitUploadStillRegistersWithoutAPortrait)
{
    // If the upload is refused, registration still goes ahead, just without the portrait field.
    museum.setFault(kUpload, museumserver::Fault::withCode(-1, QStringLiteral("上传失败")));
    toRegistration();
    choosePortrait(portraitPicture(Qt::darkRed));
    fillRegistration();
    testsupport::tap(*panel->submitBt());
    ASSERT_TRUE(testsupport::waitFor([&] { return !signedIn.empty(); }));
    EXPECT_FALSE(seen(kRegister).form.contains("portrait"));
}

TEST_F(LoginViewControllerTest, KeyboardPushesTheFormUpWithTheInsetOfTheFormThatIsUp)
{
    // Focusing a sign-in field scrolls the form up 208 points and adds a 216-point bottom inset.
    typeInto(panel->userTextField(), QStringLiteral("v"));
    clock.advance(0.5);
    EXPECT_EQ(panel->sv()->contentOffset(), QPointF(0, 208));
    EXPECT_EQ(panel->sv()->contentInset().bottom, 216);
    panel->userTextField()->resignFirstResponder();
    // After resigning, the inset holds through 0.29 s and is cleared by 0.31 s, together with the
    // offset.
    clock.advance(0.29);
    EXPECT_EQ(panel->sv()->contentInset().bottom, 216);
    clock.advance(0.02);
    EXPECT_EQ(panel->sv()->contentOffset(), QPointF(0, 0));
    EXPECT_EQ(panel->sv()->contentInset().bottom, 0);

    // During the first 0.25 s of a switch the sign-in form's inset holds.
    testsupport::tap(*panel->registBt());
    // At 0.1 s the switch has not passed 0.25 s, so the sign-in inset of 216 still applies.
    clock.advance(0.1);
    panel->userTextField()->becomeFirstResponder();
    EXPECT_EQ(panel->sv()->contentInset().bottom, 216);
    panel->userTextField()->resignFirstResponder();
    clock.advance(1.0);
    typeInto(panel->nickNameTextField(), QStringLiteral("n"));
    // Once the switch has finished, the registration form uses a 360-point inset.
    EXPECT_EQ(panel->sv()->contentInset().bottom, 360);
}

TEST_F(LoginViewControllerTest, FormsSwitchByTheTables)
{
    panel->userTextField()->setText(QStringLiteral("kept"));
    struct Probe {
        double at; // seconds after the switch
        std::function<std::shared_ptr<platform::View>(LoginViewController&)> control;
        const char* name;
        double alpha;
        QPointF shift;
    };
    // Probes in time order, `now` seconds after the switch.
    const auto check = [&](const std::vector<Probe>& probes, double now) {
        // The clock advances by probe.at − now, so probes must be listed in time order; an earlier
        // probe after a later one would ask for a negative step.
        for (const Probe& probe : probes) {
            clock.advance(probe.at - now);
            now = probe.at;
            SCOPED_TRACE(std::string(probe.name) + " at " + std::to_string(probe.at));
            const auto view = probe.control(*panel);
            EXPECT_NEAR(view->presentation().alpha, probe.alpha, 0.01);
            EXPECT_NEAR(shownShift(*view).x(), probe.shift.x(), 0.5);
            EXPECT_NEAR(shownShift(*view).y(), probe.shift.y(), 0.5);
        }
    };
    using P = LoginViewController;
    // Sign-in controls leave sideways by 650 points while the registration controls enter from 200
    // points above or 300 below. The last probe has cancelBt in place near 0.95 s.
    testsupport::tap(*panel->registBt());
    check({
        {0.001, [](P& p) { return p.portraitLabel(); }, "portraitLabel before", 0, {0, 0}},
        {0.249, [](P& p) { return p.forgetBt(); }, "forgetBt waiting", 1, {0, 0}},
        {0.251, [](P& p) { return p.registBt(); }, "registBt gone", 0, {-650, 0}},
        {0.251, [](P& p) { return p.portraitLabel(); }, "portraitLabel placed", 0, {0, -200}},
        {0.251, [](P& p) { return p.p2(); }, "p2 placed", 0, {0, 300}},
        {0.45, [](P& p) { return p.loginBt(); }, "loginBt gone", 0, {650, 0}},
        {0.501, [](P& p) { return p.portraitLabel(); }, "portraitLabel in", 1, {0, 0}},
        {0.501, [](P& p) { return p.checkLabel(); }, "checkLabel gone with its box", 0, {-650, 0}},
        {0.549, [](P& p) { return p.forgetBt(); }, "forgetBt still leaving", 0.0, {650, 0}},
        {0.699, [](P& p) { return p.cancelBt(); }, "cancelBt waiting", 0, {0, 300}},
        {0.951, [](P& p) { return p.cancelBt(); }, "cancelBt in", 1, {0, 0}},
    }, 0);
    EXPECT_EQ(panel->viewState(), 1);
    clock.advance(1.0);

    // Going back, viewState flips to 0 between 0.24 s and 0.26 s after the tap, well before the
    // controls finish moving near 0.81 s.
    testsupport::tap(*panel->cancelBt());
    clock.advance(0.24);
    EXPECT_EQ(panel->viewState(), 1);
    clock.advance(0.02);
    EXPECT_EQ(panel->viewState(), 0);
    // The clock already stands 0.26 s after the cancel tap, so that is the starting time.
    check({
        {0.26, [](P& p) { return p.cancelBt(); }, "cancelBt gone", 0, {0, 300}},
        {0.39, [](P& p) { return p.p2(); }, "p2 waiting", 1, {0, 0}},
        {0.51, [](P& p) { return p.forgetBt(); }, "forgetBt back", 1, {0, 0}},
        {0.54, [](P& p) { return p.registBt(); }, "registBt waiting", 0, {-650, 0}},
        {0.66, [](P& p) { return p.p2(); }, "p2 gone", 0, {0, 300}},
        {0.81, [](P& p) { return p.registBt(); }, "registBt back", 1, {0, 0}},
    }, 0.26);
    // The typed account survives switching forms both ways.
    EXPECT_EQ(panel->userTextField()->text(), QStringLiteral("kept"));
}

TEST_F(LoginViewControllerTest, PanelSlidesInAndOutByItsHeight)
{
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        auto sliding = std::make_shared<LoginViewController>();
        sliding->setAnimated(animated);
        auto holder = std::make_shared<platform::ViewController>();
        // Loads the holder's view before it is added to the window.
        holder->view();
        window->addSubview(holder->view());
        holder->addChildViewController(sliding);
        holder->view()->addSubview(sliding->view());
        // When animated, the panel starts 658 points down, its own height, is partway at 0.125 s
        // and is home by 0.325 s. Dismissing mirrors this. Unanimated, it is placed and removed at
        // once.
        EXPECT_EQ(shownShift(*sliding->view()).y(), animated ? 658 : 0);
        clock.advance(0.125);
        if (animated) {
            EXPECT_GT(shownShift(*sliding->view()).y(), 0);
            EXPECT_LT(shownShift(*sliding->view()).y(), 658);
        }
        clock.advance(0.2);
        EXPECT_EQ(shownShift(*sliding->view()).y(), 0);

        Help::dismissViewController(sliding);
        clock.advance(0.125);
        EXPECT_EQ(sliding->view()->superview() != nullptr, animated);
        clock.advance(0.2);
        EXPECT_EQ(sliding->view()->superview(), nullptr);
        // Clears the window before the next pass.
        holder->view()->removeFromSuperview();
    }
}

TEST_F(LoginViewControllerTest, RecoveryOpensLeftOfItsButtonAndThePortraitChooserBelowIt)
{
    testsupport::tap(*panel->forgetBt());
    clock.advance(0.5);
    ASSERT_TRUE(panel->popover());
    EXPECT_TRUE(std::dynamic_pointer_cast<FindPasswordVC>(panel->popover()->contentViewController()));
    EXPECT_EQ(panel->popover()->popoverContentSize(), QSizeF(400, 176));
    EXPECT_EQ(panel->popover()->popoverArrowDirection(), platform::PopoverArrowDirection::Right);
    // The popover's right edge lies no more than 1 point past the forget button's left edge in
    // window coordinates, so it opens to the left of the button.
    EXPECT_LT(panel->popover()->popoverFrame().right(), panel->forgetBt()->convertRect(panel->forgetBt()->bounds(), nullptr).left() + 1);
    snapshot(QStringLiteral("FindPasswordVC.png"));
    panel->popover()->dismissPopoverAnimated(false);

    toRegistration();
    choosePortrait(portraitPicture(Qt::blue));
    // The portrait shows the picked colour, and the chooser's popover has closed.
    EXPECT_EQ(panel->portraitImage().shown.qimage().pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_FALSE(panel->popover()->isPopoverVisible());
    // A cancelled chooser leaves the earlier portrait.
    platform::ImagePickerController::setScriptedPick(platform::Image());
    testsupport::tap(*panel->portraitBt());
    clock.advance(0.5);
    // The chooser's popover is 205×142 with its arrow up, so it opens below the portrait button.
    EXPECT_EQ(panel->popover()->popoverContentSize(), QSizeF(205, 142));
    EXPECT_EQ(panel->popover()->popoverArrowDirection(), platform::PopoverArrowDirection::Up);
    snapshot(QStringLiteral("PictureSelectViewController.png"));
    auto chooser = std::dynamic_pointer_cast<PictureSelectViewController>(panel->popover()->contentViewController());
    ASSERT_TRUE(chooser);
    testsupport::tap(*chooser->localBt());
    clock.advance(1.0);
    // After the empty pick, both the portrait and the button keep the earlier blue picture.
    EXPECT_EQ(panel->portraitImage().shown.qimage().pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(panel->portraitBt()->currentImage().qimage().pixelColor(5, 5), QColor(Qt::blue));
}

TEST_F(LoginViewControllerTest, SnapshotsOfBothForms)
{
    // Pops the fixture's host so that SystemManagerViewController, with its own login panel, fills
    // the screen.
    navigation->popToRootViewControllerAnimated(false);
    auto screen = std::make_shared<SystemManagerViewController>();
    navigation->pushViewController(screen, false);
    clock.advance(1.0);
    snapshot(QStringLiteral("SystemManagerViewController-signed-out.png"));
    testsupport::tap(*screen->loginVC()->registBt());
    clock.advance(1.5);
    screen->loginVC()->userTextField()->setText(QStringLiteral("newcomer"));
    snapshot(QStringLiteral("LoginViewController-registration.png"));
}

} // namespace

TEST_F(LoginViewControllerTest, OnAKioskTheKeyboardNeverCoversTheFieldBeingTyped)
{
    const testsupport::OnScreenKeyboardOn kiosk;
    // A nullptr target makes convertRect give window coordinates.
    const auto inWindow = [](const platform::View& v) { return v.convertRect(v.bounds(), nullptr); };
    const QRectF panelArea = inWindow(*panel->view());
    // The panel's views where they stand with no keyboard.
    std::vector<std::pair<std::shared_ptr<platform::View>, QRectF>> places;
    // Records the window rect of every content-view subview with no keyboard showing; allBack
    // checks that each has returned and that the offset is zero.
    const auto remember = [&] {
        places.clear();
        for (const auto& v : panel->contentView()->subviews())
            places.emplace_back(v, inWindow(*v));
    };
    const auto allBack = [&] {
        EXPECT_EQ(panel->sv()->contentOffset(), QPointF(0, 0));
        for (const auto& [v, at] : places)
            EXPECT_EQ(inWindow(*v), at);
    };
    // Taps the field and returns whatever keyboard is then current, which is empty if none showed.
    const auto focus = [&](const std::shared_ptr<platform::TextField>& field) {
        testsupport::tap(*field);
        clock.advance(0.5);
        EXPECT_TRUE(field->isFirstResponder());
        return KeyboardApi::current();
    };
    const auto hide = [&](const platform::OnScreenKeyboard& keyboard) {
        testsupport::tap(*KeyboardApi(keyboard).key(platform::OnScreenKeyboard::Key::Hide));
        clock.advance(0.5);
        EXPECT_FALSE(KeyboardApi::current());
    };
    // The view must end at or above the keyboard's top and lie within the window's top and width.
    const auto clearOf = [&](const platform::OnScreenKeyboard& keyboard, const platform::View& v) {
        const QRectF at = inWindow(v);
        EXPECT_LE(at.bottom(), keyboard.frame().top());
        EXPECT_GE(at.top(), 0);
        EXPECT_LE(at.right(), platform::Window::kWidth);
    };

    // The sign-in form moves itself up 208 points and stays wholly visible.
    remember();
    {
        auto keyboard = focus(panel->passwordTextField());
        ASSERT_TRUE(keyboard);
        EXPECT_EQ(panel->sv()->contentOffset(), QPointF(0, 208));
        for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>>{
                 panel->userTextField(), panel->passwordTextField(), panel->checkBt(), panel->checkLabel(),
                 panel->forgetBt(), panel->loginBt(), panel->registBt()}) {
            clearOf(*keyboard, *v);
            EXPECT_TRUE(panelArea.contains(inWindow(*v)));
        }
        hide(*keyboard);
        allBack();
    }

    // The recovery popover goes up with its button, its field and 提交
    // above the keys.
    {
        testsupport::tap(*panel->forgetBt());
        clock.advance(0.5);
        ASSERT_TRUE(panel->popover() && panel->popover()->isPopoverVisible());
        auto form = std::dynamic_pointer_cast<FindPasswordVC>(panel->popover()->contentViewController());
        ASSERT_TRUE(form);
        const QRectF popoverAt = panel->popover()->popoverFrame();
        const QRectF forgetAt = inWindow(*panel->forgetBt());
        auto keyboard = focus(form->accountTextField());
        ASSERT_TRUE(keyboard);
        clearOf(*keyboard, *form->accountTextField());
        clearOf(*keyboard, *form->submitBt());
        EXPECT_LE(panel->popover()->popoverFrame().bottom(), keyboard->frame().top());
        // The forget button and the popover both move up 208 points, and the arrow still points
        // right.
        EXPECT_EQ(inWindow(*panel->forgetBt()), forgetAt.translated(0, -208));
        EXPECT_EQ(panel->popover()->popoverFrame(), popoverAt.translated(0, -208));
        EXPECT_EQ(panel->popover()->popoverArrowDirection(), platform::PopoverArrowDirection::Right);
        hide(*keyboard);
        allBack();
        EXPECT_EQ(panel->popover()->popoverFrame(), popoverAt);
        panel->popover()->dismissPopoverAnimated(false);
    }

    // The registration form: the field being typed, 注册 and 返回登录 above
    // the keys, with the keys alone or the candidate bar over them too. Its
    // lower rows scroll a little further than the form's own 208 points; from
    // the account row down to 注册 is more than the panel shows above the
    // keys, so there the screen goes up.
    toRegistration();
    remember();
    struct Row {
        const char* name;
        std::shared_ptr<QVTextField> field;
        bool screenGoesUp;
    };
    // Only for the account row does the field leave the panel's own area, and only then does the
    // navigation view get a non-identity transform.
    const Row rows[] = {
        {"手机号码", panel->mobileTextField(), false},
        {"昵称", panel->nickNameTextField(), false},
        {"账号", panel->userTextField(), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto keyboard = focus(row.field);
        ASSERT_TRUE(keyboard);
        const auto everyPartClear = [&] {
            for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>>{row.field, panel->submitBt(),
                                                                                        panel->cancelBt()})
                clearOf(*keyboard, *v);
            EXPECT_EQ(panelArea.contains(inWindow(*row.field)), !row.screenGoesUp);
            // Every row scrolls at least the form's 208 points.
            EXPECT_GE(panel->sv()->contentOffset().y(), 208);
            EXPECT_EQ(navigation->view()->transform().isIdentity(), !row.screenGoesUp);
        };
        everyPartClear();
        // With the Chinese layout, typing "n" starts a composition. Everything must still clear
        // the keys with the extra bar showing.
        if (KeyboardApi(*keyboard).isChinese()) {
            testsupport::tap(*KeyboardApi(*keyboard).keyForCharacter(QStringLiteral("n")));
            clock.advance(0.3);
            EXPECT_EQ(KeyboardApi(*keyboard).composition(), QStringLiteral("n"));
            everyPartClear();
        }
        hide(*keyboard);
        allBack();
        // Hiding the keyboard returns the screen to an identity transform.
        EXPECT_TRUE(navigation->view()->transform().isIdentity());
    }
}
