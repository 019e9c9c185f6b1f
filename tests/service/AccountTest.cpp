// The visitor's account against the demo museum: registration with a
// portrait, sign-in, account change, password change and recovery, and the
// signed-in state kept in the user defaults and the keychain.
#include "ServiceTestSupport.h"
#include "SignInSupport.h"
#include "ConsoleCapture.h"

#include "MuseumServer.h"

#include "service/Transfer.h"
#include "app/Help.h"
#include "model/User.h"
#include "platform/Keychain.h"
#include "platform/Storage.h"
#include "platform/KeyedArchiver.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUuid>

namespace {

// Every test runs against a newly started museum server, with the data manager pointed at it and
// nobody signed in. The helpers turn asynchronous requests into plain return values.
class AccountTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // A server that fails to start ends the test here and prints the server's error.
        ASSERT_TRUE(museum.start()) << museum.error().toStdString();
        DataManager::shareDataManager().setServerAddress(museum.baseUrl());
        // A visitor stored by an earlier test would otherwise already count as signed in.
        signOut();
    }

    void TearDown() override
    {
        signOut();
        // Idle keep-alive connections would hold the server's stop.
        Transfer::closeIdleConnections();
        museum.stop();
        ServiceTest::TearDown();
    }

    static void signOut() { testsupport::signOut(); }

    // Fills every registration field the tests read back, giving both password fields the same
    // text.
    static UserPtr newVisitor(const QString& account, const QString& password)
    {
        auto user = std::make_shared<User>();
        user->account = account;
        user->pwd = password;
        user->pwd2 = password;
        user->nickname = QStringLiteral("新游客");
        user->mail = QStringLiteral("new@example.org");
        user->mobile = QStringLiteral("13700001111");
        return user;
    }

    // A 16 by 16 picture in a single colour, small enough for any upload; the colour only makes
    // one portrait differ from another.
    static platform::PictureToSend portrait(QColor colour)
    {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(colour);
        return testsupport::toSend(platform::Image::fromQImage(image));
    }

    // Runs `start` and waits for the (success, ok) callback.
    std::pair<bool, bool> runSuccess(const std::function<DataRequestPtr(DataManager::SuccessCallback)>& make)
    {
        int calls = 0;
        std::pair<bool, bool> got;
        DataRequestPtr request = make([&](bool success, bool ok) {
            ++calls;
            got = {success, ok};
        });
        request->startAsynchronous();
        EXPECT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
        EXPECT_EQ(calls, 1);
        return got;
    }

    // Same pattern for sign-in; with no callback the result stays a null user and false.
    std::pair<UserPtr, bool> signIn(const UserPtr& user)
    {
        int calls = 0;
        std::pair<UserPtr, bool> got;
        DataManager::loginWithUser(user, [&](UserPtr signedIn, bool ok) {
            ++calls;
            got = {signedIn, ok};
        })->startAsynchronous();
        EXPECT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
        EXPECT_EQ(calls, 1);
        return got;
    }

    // Matches on the path's ending and keeps the server's order, so a short suffix such as
    // "/update" can match more than one endpoint.
    std::vector<museumserver::RecordedRequest> seen(const QString& pathEnd) const
    {
        std::vector<museumserver::RecordedRequest> out;
        for (const auto& r : museum.requests()) {
            if (r.path.endsWith(pathEnd)) {
                out.push_back(r);
            }
        }
        return out;
    }

    museumserver::MuseumServer museum;
};

TEST_F(AccountTest, RegisterWithPortraitThenSignInKeepsAutoSignIn)
{
    // The space and the ampersand check that the password survives form and query encoding.
    const UserPtr form = newVisitor(QStringLiteral("newcomer"), QStringLiteral("pa ss&1"));
    form->portraitImage = portrait(Qt::blue);
    const auto registered = runSuccess([&](auto cb) { return DataManager::registWithUser(form, cb); });
    EXPECT_EQ(registered, std::make_pair(true, true));

    const auto uploads = seen(QStringLiteral("addImg/community"));
    ASSERT_EQ(uploads.size(), 1u);
    // The portrait goes first as its own multipart upload under the file field imgfile.
    EXPECT_EQ(uploads[0].files, QStringList{QStringLiteral("imgfile")});
    const auto registrations = seen(QStringLiteral("accounts/register"));
    ASSERT_EQ(registrations.size(), 1u);
    // The register form carries the path the upload returned, not the picture itself.
    EXPECT_TRUE(registrations[0].form.value("portrait").startsWith(QStringLiteral("upload/visitor/")));
    // Only the MD5 of the password is sent, never the typed text.
    EXPECT_EQ(registrations[0].form.value("pwd"), Help::md5(QStringLiteral("pa ss&1")));
    EXPECT_EQ(registrations[0].form.value("account"), QStringLiteral("newcomer"));
    EXPECT_EQ(registrations[0].form.value("mobile"), QStringLiteral("13700001111"));

    const UserPtr login = std::make_shared<User>();
    login->account = QStringLiteral("newcomer");
    login->pwd = QStringLiteral("pa ss&1");
    login->isAutoLogin = true;
    const auto [user, ok] = signIn(login);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(user);
    EXPECT_FALSE(user->sid.isNil());
    EXPECT_EQ(user->nickname, QStringLiteral("新游客"));
    EXPECT_TRUE(user->portraitPath.startsWith(QStringLiteral("upload/visitor/")));
    EXPECT_TRUE(user->isAutoLogin);
    // 36 characters is the textual UUID form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(login->mac.size(), 36); // the device id went with the sign-in

    const auto logins = seen(QStringLiteral("accounts/login"));
    ASSERT_EQ(logins.size(), 1u);
    // The login sends the hashed password and the device id as query values.
    EXPECT_EQ(logins[0].query.value("pwd"), Help::md5(QStringLiteral("pa ss&1")));
    EXPECT_EQ(logins[0].query.value("mac"), login->mac);

    const UserPtr stored = DataManager::getUser();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sid, user->sid);
    EXPECT_TRUE(stored->isAutoLogin);
    // The server's password hash comes back from the keychain, not from the
    // user defaults.
    EXPECT_EQ(stored->pwd, Help::md5(QStringLiteral("pa ss&1")));
    // The archived user under "User" holds neither the hash bytes nor a pwd key, so the password
    // can only come from the keychain.
    const QByteArray archive = platform::UserDefaults::standardUserDefaults().dataForKey(QStringLiteral("User"));
    EXPECT_FALSE(archive.isEmpty());
    EXPECT_FALSE(archive.contains(Help::md5(QStringLiteral("pa ss&1")).toLatin1()));
    EXPECT_FALSE(platform::KeyedUnarchiver::unarchiveRootWithData(archive).objectKeys().contains(QStringLiteral("pwd")));
}

TEST_F(AccountTest, RegisterWithoutPortraitGoesOnWithoutPath)
{
    const UserPtr form = newVisitor(QStringLiteral("noportrait"), QStringLiteral("x"));
    const auto registered = runSuccess([&](auto cb) { return DataManager::registWithUser(form, cb); });
    EXPECT_EQ(registered, std::make_pair(true, true));
    const auto registrations = seen(QStringLiteral("accounts/register"));
    ASSERT_EQ(registrations.size(), 1u);
    // Without a portrait the form has no portrait key at all, rather than an empty value.
    EXPECT_FALSE(registrations[0].form.contains(QStringLiteral("portrait")));

    // Registering the same account again is refused with the server's text.
    const auto again = runSuccess([&](auto cb) { return DataManager::registWithUser(form, QString(), cb); });
    EXPECT_EQ(again, std::make_pair(false, false));
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("该用户名已被注册")});
}

// A portrait whose JPEG at full quality would pass what an upload may take
// (one of noise, past a request's body too) is sent smaller, and the
// visitor registers with it. One of which no JPEG within its bound could be
// made (here a bound below any JPEG's headers) is refused before anything
// is sent, with one line, and the registration goes on without it, as
// after any upload that failed.
TEST_F(AccountTest, RegisterWithAPortraitPastTheBound)
{
    struct Case {
        const char* account;
        platform::PictureToSend portrait;
        bool sent;
    };
    const Case cases[] = {
        {"largeportrait", testsupport::toSend(testsupport::noisePicture(4000)), true},
        {"refusedportrait", platform::PictureToSend::make(testsupport::noisePicture(300), {QSize(), 100}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        museum.clearRequests();
        const UserPtr form = newVisitor(QString::fromLatin1(c.account), QStringLiteral("x"));
        form->portraitImage = c.portrait;
        // Built inside the loop, so each case sees only its own warnings.
        testsupport::ConsoleCapture console;
        const auto registered = runSuccess([&](auto cb) { return DataManager::registWithUser(form, cb); });
        // The registration succeeds in both cases, with or without a portrait.
        EXPECT_EQ(registered, std::make_pair(true, true));
        EXPECT_EQ(seen(QStringLiteral("addImg/community")).size(), c.sent ? 1u : 0u);
        const auto registrations = seen(QStringLiteral("accounts/register"));
        ASSERT_EQ(registrations.size(), 1u);
        const auto warnings = console.warnings();
        if (c.sent) {
            EXPECT_TRUE(registrations[0].form.value("portrait").startsWith(QStringLiteral("upload/visitor/")));
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_FALSE(registrations[0].form.contains(QStringLiteral("portrait")));
            ASSERT_EQ(warnings.size(), 1u);
            // Only part of the warning text is matched, and the whole line is printed on failure.
            EXPECT_NE(warnings[0].find("was not uploaded"), std::string::npos) << warnings[0];
        }
    }
}

TEST_F(AccountTest, AccountWithQueryCharactersReachesTheServerUnchanged)
{
    // The account holds '?', '&', '=' and '#', each of which would split or end a query if it were
    // sent unescaped.
    const QString account = QStringLiteral("zq?x&pwd=1#y");
    const UserPtr form = newVisitor(account, QStringLiteral("secret"));
    EXPECT_EQ(runSuccess([&](auto cb) { return DataManager::registWithUser(form, QString(), cb); }), std::make_pair(true, true));

    const UserPtr login = std::make_shared<User>();
    login->account = account;
    login->pwd = QStringLiteral("secret");
    const auto [user, ok] = signIn(login);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->account, account);
    // The login's recorded account query value equals the whole account, so no part of it was read
    // as a separate parameter.
    EXPECT_EQ(seen(QStringLiteral("accounts/login")).back().query.value("account"), account);

    const auto recovered = runSuccess([&](auto cb) { return DataManager::findPasswordWithUser(login, cb); });
    EXPECT_EQ(recovered, std::make_pair(true, true));
    const auto recoveries = seen(QStringLiteral("/getPassword"));
    ASSERT_EQ(recoveries.size(), 1u);
    // The recorded path holds the account verbatim between "accounts/" and "/getPassword", so its
    // '?' and '#' did not start a query or fragment.
    EXPECT_EQ(recoveries[0].path, QStringLiteral("museum/app/museum/accounts/") + account + QStringLiteral("/getPassword"));
}

TEST_F(AccountTest, WrongPasswordSignsNobodyIn)
{
    const UserPtr login = std::make_shared<User>();
    // "visitor" is also signed in with "museum123" elsewhere in this file; here the password is
    // deliberately wrong.
    login->account = QStringLiteral("visitor");
    login->pwd = QStringLiteral("not the password");
    const auto [user, ok] = signIn(login);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(user);
    EXPECT_FALSE(DataManager::getUser());
    // The server's refusal text is shown exactly once.
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("用户名或密码错误")});
}

TEST_F(AccountTest, SignInReplyWithoutIdIsAFailure)
{
    EXPECT_EQ(runSuccess([&](auto cb) {
                  return DataManager::registWithUser(newVisitor(QStringLiteral("nullish"), QStringLiteral("p")), QString(), cb);
              }),
              std::make_pair(true, true));
    // From here the login reply comes back with null values.
    museum.setFault(QStringLiteral("museum/app/museum/accounts/login"), museumserver::Fault::nulls());
    const UserPtr login = newVisitor(QStringLiteral("nullish"), QStringLiteral("p"));
    const auto [user, ok] = signIn(login);
    // The callback still gets a user object, but with a nil sid it counts as a failure, and
    // nothing is stored.
    EXPECT_FALSE(ok);
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->sid.isNil());
    EXPECT_FALSE(DataManager::getUser());
}

TEST_F(AccountTest, UpdateKeepsPortraitWithoutNewPictureAndUploadsANewOne)
{
    EXPECT_EQ(runSuccess([&](auto cb) {
                  return DataManager::registWithUser(newVisitor(QStringLiteral("editor"), QStringLiteral("p")), QString(), cb);
              }),
              std::make_pair(true, true));
    const UserPtr login = newVisitor(QStringLiteral("editor"), QStringLiteral("p"));
    auto [signedIn, ok] = signIn(login);
    ASSERT_TRUE(ok);

    // No new picture: no upload, the current path is sent.
    UserPtr user = DataManager::getUser();
    ASSERT_TRUE(user);
    // Sets a path by hand so the update can be checked to send exactly the current path.
    user->portraitPath = QStringLiteral("upload/portrait/1.png");
    user->nickname = QStringLiteral("改名");
    museum.clearRequests();
    EXPECT_EQ(runSuccess([&](auto cb) { return DataManager::updateUserInfo(user, cb); }), std::make_pair(true, true));
    EXPECT_TRUE(seen(QStringLiteral("addImg/community")).empty());
    auto updates = seen(QStringLiteral("/update"));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].form.value("portrait"), QStringLiteral("upload/portrait/1.png"));
    EXPECT_EQ(updates[0].form.value("nickname"), QStringLiteral("改名"));
    // Once the update succeeds, the stored user carries the new nickname.
    EXPECT_EQ(DataManager::getUser()->nickname, QStringLiteral("改名"));

    // A new picture is uploaded first and its path sent.
    user = DataManager::getUser();
    // A new picture on the stored user triggers an upload before the update request.
    user->portraitImage = portrait(Qt::red);
    museum.clearRequests();
    EXPECT_EQ(runSuccess([&](auto cb) { return DataManager::updateUserInfo(user, cb); }), std::make_pair(true, true));
    ASSERT_EQ(seen(QStringLiteral("addImg/community")).size(), 1u);
    updates = seen(QStringLiteral("/update"));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_TRUE(updates[0].form.value("portrait").startsWith(QStringLiteral("upload/visitor/")));
    // The stored user keeps the same path the update sent.
    EXPECT_EQ(DataManager::getUser()->portraitPath, updates[0].form.value("portrait"));

    // A failed upload keeps the path there is.
    user = DataManager::getUser();
    const QString kept = user->portraitPath;
    user->portraitImage = portrait(Qt::green);
    // The fault sits on the upload endpoint under the api prefix, not on the account endpoints.
    museum.setFault(QStringLiteral("museum/api/museum/addImg/community"), museumserver::Fault::withCode(-1, QStringLiteral("满")));
    museum.clearRequests();
    // A failed upload does not fail the update itself; it only keeps the old path.
    EXPECT_EQ(runSuccess([&](auto cb) { return DataManager::updateUserInfo(user, cb); }), std::make_pair(true, true));
    updates = seen(QStringLiteral("/update"));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].form.value("portrait"), kept);
}

TEST_F(AccountTest, UpdateNotAcceptedArchivesNothing)
{
    EXPECT_EQ(runSuccess([&](auto cb) {
                  return DataManager::registWithUser(newVisitor(QStringLiteral("refused"), QStringLiteral("p")), QString(), cb);
              }),
              std::make_pair(true, true));
    ASSERT_TRUE(signIn(newVisitor(QStringLiteral("refused"), QStringLiteral("p"))).second);

    UserPtr user = DataManager::getUser();
    user->nickname = QStringLiteral("不该保存");
    // The wildcard refuses every account request, so the update is answered with the given code.
    museum.setFault(QStringLiteral("museum/app/museum/accounts/*"), museumserver::Fault::withCode(-2, QStringLiteral("稍后")));
    // With this code the pair is (false, true), while the next code gives (false, false); in both
    // cases the stored nickname stays as it was.
    EXPECT_EQ(runSuccess([&](auto cb) { return DataManager::updateUserInfo(user, cb); }), std::make_pair(false, true));
    EXPECT_EQ(DataManager::getUser()->nickname, QStringLiteral("新游客"));

    museum.setFault(QStringLiteral("museum/app/museum/accounts/*"), museumserver::Fault::withCode(-1, QStringLiteral("用户不存在")));
    EXPECT_EQ(runSuccess([&](auto cb) { return DataManager::updateUserInfo(user, cb); }), std::make_pair(false, false));
    EXPECT_EQ(DataManager::getUser()->nickname, QStringLiteral("新游客"));
}

TEST_F(AccountTest, ChangePasswordThenSignInWithTheNewOne)
{
    EXPECT_EQ(runSuccess([&](auto cb) {
                  return DataManager::registWithUser(newVisitor(QStringLiteral("changer"), QStringLiteral("old")), QString(), cb);
              }),
              std::make_pair(true, true));
    const auto signedIn = signIn(newVisitor(QStringLiteral("changer"), QStringLiteral("old")));
    ASSERT_TRUE(signedIn.second);
    const UserPtr user = signedIn.first;

    // The form carries the old password as typed.
    user->pwd = QStringLiteral("old");
    EXPECT_EQ(runSuccess([&](auto cb) { return DataManager::changePasswordWithUser(user, QStringLiteral("new"), cb); }),
              std::make_pair(true, true));
    const auto changes = seen(QStringLiteral("/changePwd"));
    ASSERT_EQ(changes.size(), 1u);
    // The change is addressed by the session id's text, not by the account name.
    EXPECT_EQ(changes[0].path, QStringLiteral("museum/app/museum/accounts/") + user->sid.description() + QStringLiteral("/changePwd"));
    // Both the old and the new password are sent as MD5 hashes.
    EXPECT_EQ(changes[0].form.value("srcPwd"), Help::md5(QStringLiteral("old")));
    EXPECT_EQ(changes[0].form.value("newPwd"), Help::md5(QStringLiteral("new")));

    // Afterwards only the new password signs in.
    EXPECT_FALSE(signIn(newVisitor(QStringLiteral("changer"), QStringLiteral("old"))).second);
    EXPECT_TRUE(signIn(newVisitor(QStringLiteral("changer"), QStringLiteral("new"))).second);
}

TEST_F(AccountTest, RecoveryOfAnUnknownAccountIsRefused)
{
    const UserPtr user = newVisitor(QStringLiteral("nobody-here"), QString());
    EXPECT_EQ(runSuccess([&](auto cb) { return DataManager::findPasswordWithUser(user, cb); }), std::make_pair(false, false));
    // The server's message for an unknown account is shown once.
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("该用户不存在")});
}

TEST_F(AccountTest, UnreadableArchiveOrKeychainLosesOnlyThatItem)
{
    EXPECT_EQ(runSuccess([&](auto cb) {
                  return DataManager::registWithUser(newVisitor(QStringLiteral("keeper"), QStringLiteral("p")), QString(), cb);
              }),
              std::make_pair(true, true));
    ASSERT_TRUE(signIn(newVisitor(QStringLiteral("keeper"), QStringLiteral("p"))).second);

    // A keychain file that cannot be read: still signed in, without password.
    const QString keychainFile = platform::Keychain::shared().filePath();
    {
        QFile file(keychainFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Overwrites the keychain file with bytes that are not a keychain.
        file.write("\x01\x02 not a keychain");
    }
    // Makes the shared keychain load again from the damaged file instead of its cached contents.
    platform::Keychain::resetSharedForTesting();
    const UserPtr user = DataManager::getUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->account, QStringLiteral("keeper"));
    // The account still comes from the user defaults archive; only the password from the keychain
    // is lost.
    EXPECT_TRUE(user->pwd.isEmpty());

    // An archive that cannot be read: nobody is signed in, nothing crashes.
    platform::UserDefaults::standardUserDefaults().setObject(QByteArray("garbage"), QStringLiteral("User"));
    EXPECT_FALSE(DataManager::getUser());
    platform::Keychain::resetSharedForTesting();
}

TEST_F(AccountTest, TheSignedInVisitorReachesTheFileWithItsPasswordAtOnce)
{
    // What a guide started afresh would read, without any time passing for
    // the defaults' delayed write.
    const auto onDisk = [] {
        platform::UserDefaults file(platform::UserDefaults::standardUserDefaults().filePath());
        // A second UserDefaults on the same file sees only what has already been written to disk,
        // not the shared object's memory.
        return file.objectForKey(QString::fromLatin1(DataManager::kUserKey)).isValid();
    };
    // Flushes the fixture's sign-out, so the first check starts from a file with no user.
    platform::UserDefaults::standardUserDefaults().synchronize(); // signed out by the fixture
    ASSERT_FALSE(onDisk());
    ASSERT_TRUE(signIn(newVisitor(QStringLiteral("visitor"), QStringLiteral("museum123"))).second);
    EXPECT_TRUE(onDisk());
    EXPECT_TRUE(platform::Keychain::shared().item(QStringLiteral("User")));

    // Removal clears both the file entry and the keychain item at once, again without waiting for
    // a delayed write.
    DataManager::removeStoredUser();
    EXPECT_FALSE(onDisk());
    EXPECT_FALSE(platform::Keychain::shared().item(QStringLiteral("User")));
}

TEST_F(AccountTest, RemovingTheStoredUserTakesItsPasswordButKeepsTheDeviceId)
{
    ASSERT_TRUE(signIn(newVisitor(QStringLiteral("visitor"), QStringLiteral("museum123"))).second);
    ASSERT_TRUE(platform::Keychain::shared().item(QStringLiteral("User")));
    const auto deviceId = platform::Keychain::shared().item(QString::fromLatin1(User::kDeviceIdService));
    ASSERT_TRUE(deviceId);
    // Request count before removal, used to prove that removal sends nothing.
    const size_t sent = museum.requests().size();

    DataManager::removeStoredUser();
    EXPECT_FALSE(DataManager::getUser());
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("User")).isValid());
    EXPECT_FALSE(platform::Keychain::shared().item(QStringLiteral("User")));
    // Read back from the file, not only from memory.
    platform::Keychain::resetSharedForTesting();
    EXPECT_FALSE(platform::Keychain::shared().item(QStringLiteral("User")));
    ASSERT_TRUE(platform::Keychain::shared().item(QString::fromLatin1(User::kDeviceIdService)));
    // The device id item keeps the same account value after removal and reload.
    EXPECT_EQ(platform::Keychain::shared().item(QString::fromLatin1(User::kDeviceIdService))->account, deviceId->account);

    // Twice is harmless; nothing ever goes to the server.
    DataManager::removeStoredUser();
    // Runs any queued events so that a send, if removal started one, would already have been
    // recorded.
    drainEvents();
    EXPECT_EQ(museum.requests().size(), sent);
}

// With a folder where the keychain's file belongs, the run still has one
// real device id: the floor's points asked for before and after the sign-in
// and the sign-in itself carry it (all three sent "(null)", and the id's
// line came with each), and the run says once that the file cannot be used
// and once that the id could not be stored.
TEST_F(AccountTest, AKeychainThatCannotBeWrittenStillGivesTheRunOneDeviceId)
{
    ASSERT_EQ(runSuccess([&](auto cb) {
                  return DataManager::registWithUser(newVisitor(QStringLiteral("holder"), QStringLiteral("p")), QString(),
                                                     cb);
              }),
              std::make_pair(true, true));
    const QString keychainFile = platform::Storage::dataDir() + "/keychain.cbor";
    // Replaces the keychain file with a directory of the same name, so it can be neither read nor
    // written.
    QFile::remove(keychainFile);
    ASSERT_TRUE(QDir().mkpath(keychainFile));
    // Makes the shared keychain open its file again and hit the directory.
    platform::Keychain::resetSharedForTesting();

    testsupport::ConsoleCapture console;
    // Loads floor 2's points with no user. The ASSERT inside the lambda returns only from the
    // lambda, not from the test.
    const auto floorPoints = [&] {
        int calls = 0;
        DataManager::loadPointInfoWithUser(nullptr, 2, [&](QList<InfoItemPtr>, bool) { ++calls; })
            ->startAsynchronous();
        ASSERT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
    };
    floorPoints();
    ASSERT_TRUE(signIn(newVisitor(QStringLiteral("holder"), QStringLiteral("p"))).second);
    floorPoints();

    QStringList sent;
    // Two point loads and one login give three device ids in the order the server saw them.
    for (const auto& request : seen(QStringLiteral("/pointinfos")))
        sent << request.query.value(QStringLiteral("mac"));
    for (const auto& request : seen(QStringLiteral("/login")))
        sent << request.query.value(QStringLiteral("mac"));
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].size(), 36) << sent[0].toStdString();
    // The id must be a random (version 4) UUID, and the same value must appear in all three
    // requests.
    EXPECT_TRUE(QUuid::fromString(sent[0]).version() == QUuid::Random) << sent[0].toStdString();
    EXPECT_EQ(sent.count(sent[0]), 3) << sent.join(' ').toStdString();

    // One line each from the storage and user categories, however many times the id was needed.
    EXPECT_EQ(console.of(QStringLiteral("museum.platform.storage")).size(), 1u);
    EXPECT_EQ(console.of(QStringLiteral("museum.user")).size(), 1u);
    EXPECT_TRUE(QFileInfo(keychainFile).isDir());
}

} // namespace
