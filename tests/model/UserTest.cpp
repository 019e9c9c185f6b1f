/*
 * Exercises User's static form checks, its archiving through the platform keyed archiver, the
 * device id that generateMAC keeps in the shared keychain, and the reader for the sign-in reply.
 * The form tests either pass single strings or start from one known-good form and change a field
 * or two. The device-id tests clear, blank or block the keychain first, because generateMAC reads
 * and writes state that outlives each User. The sign-in tests parse literal JSON and check both
 * what is read and what is left set when a wrong kind throws ReadError.
 */
#include "model/User.h"

#include "platform/Keychain.h"
#include "platform/KeyedArchiver.h"
#include "platform/Storage.h"

#include "ConsoleCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// This form passes confirmUser with passwords required (the "good" case), so in each FormMessages
// case only the fields that case changes can fail.
User goodForm()
{
    User user;
    user.account = QStringLiteral("visitor01");
    user.pwd = QStringLiteral("secret");
    user.pwd2 = QStringLiteral("secret");
    user.nickname = QStringLiteral("游客");
    user.mail = QStringLiteral("v@example.org");
    user.mobile = QStringLiteral("13812345678");
    return user;
}

// An account must start with a Latin letter and hold at least two characters: a single letter, a
// leading digit, a leading space and non-Latin text all fail, while "ab!" and "a.b@c_d-e" show
// that punctuation may follow the first letter.
TEST(UserValidationTest, AccountPattern)
{
    EXPECT_FALSE(User::conformAccount(QString()));
    EXPECT_FALSE(User::conformAccount(QStringLiteral("")));
    EXPECT_FALSE(User::conformAccount(QStringLiteral("a")));
    EXPECT_TRUE(User::conformAccount(QStringLiteral("ab")));
    EXPECT_TRUE(User::conformAccount(QStringLiteral("ab!")));
    EXPECT_FALSE(User::conformAccount(QStringLiteral("1ab")));
    EXPECT_TRUE(User::conformAccount(QStringLiteral("a.b@c_d-e")));
    EXPECT_FALSE(User::conformAccount(QStringLiteral(" ab")));
    EXPECT_FALSE(User::conformAccount(QStringLiteral("游客")));
}

TEST(UserValidationTest, MobilePattern)
{
    // Each accepted prefix is followed by nine digits, eleven in all; the 12 and 16 prefixes, ten
    // and twelve digits, and a null string all fail.
    for (const char* prefix : {"13", "14", "15", "17", "18"}) {
        EXPECT_TRUE(User::confirmMobile(QLatin1String(prefix) + QStringLiteral("912345678"))) << prefix;
    }
    EXPECT_FALSE(User::confirmMobile(QStringLiteral("12912345678")));
    EXPECT_FALSE(User::confirmMobile(QStringLiteral("16912345678")));
    EXPECT_FALSE(User::confirmMobile(QStringLiteral("1391234567")));
    EXPECT_FALSE(User::confirmMobile(QStringLiteral("139123456789")));
    EXPECT_FALSE(User::confirmMobile(QString()));
    // ICU's \d is any decimal digit, full-width ones included.
    EXPECT_TRUE(User::confirmMobile(QStringLiteral("139１２３４５６７８")));
}

// The domain needs a dot with text after it: a bare host and a trailing dot both fail, as do empty
// and null input.
TEST(UserValidationTest, EmailPattern)
{
    EXPECT_TRUE(User::confirmEmail(QStringLiteral("a_b-c@museum.org.cn")));
    EXPECT_FALSE(User::confirmEmail(QStringLiteral("visitor@museum")));
    EXPECT_FALSE(User::confirmEmail(QStringLiteral("")));
    EXPECT_FALSE(User::confirmEmail(QString()));
    EXPECT_FALSE(User::confirmEmail(QStringLiteral("a@b.")));
}

// A null expected message means the form passed; the loop checks isNull on its own because QString
// equality treats a null and an empty string as the same.
TEST(UserValidationTest, FormMessages)
{
    struct Case {
        const char* name;
        std::function<void(User&)> change;
        bool needPwd;
        QString message;
    };
    // noPassword empties both passwords and gets the enter-password message, while
    // bothPasswordsMissing nulls them and gets the mismatch message, so confirmUser tells null
    // from empty; a null mail and an empty mail likewise give different messages.
    const Case cases[] = {
        {"good", [](User&) {}, true, QString()},
        {"badAccount", [](User& u) { u.account = QStringLiteral("a"); }, true, QStringLiteral("请输入有效的用户名")},
        {"noPassword", [](User& u) { u.pwd = QStringLiteral(""); u.pwd2 = QStringLiteral(""); }, true, QStringLiteral("请输入密码")},
        {"passwordsDiffer", [](User& u) { u.pwd2 = QStringLiteral("other"); }, true, QStringLiteral("两次输入密码不一致")},
        {"bothPasswordsMissing", [](User& u) { u.pwd = QString(); u.pwd2 = QString(); }, true, QStringLiteral("两次输入密码不一致")},
        {"passwordsIgnored", [](User& u) { u.pwd = QString(); u.pwd2 = QStringLiteral("x"); }, false, QString()},
        {"noNickname", [](User& u) { u.nickname = QString(); }, true, QStringLiteral("请输入昵称")},
        {"noMail", [](User& u) { u.mail = QString(); }, true, QStringLiteral("请输入Email")},
        {"emptyMail", [](User& u) { u.mail = QStringLiteral(""); }, true, QStringLiteral("请输入有效的Email")},
        {"noMobile", [](User& u) { u.mobile = QString(); }, true, QStringLiteral("请输入手机号码")},
        {"badMobile", [](User& u) { u.mobile = QStringLiteral("123"); }, true, QStringLiteral("请输入有效手机号码")},
        // The last failing check wins.
        {"badAccountAndMobile",
         [](User& u) {
             // Both the account and the mobile fail here, and only the mobile's message comes
             // back, since it is checked later.
             u.account = QStringLiteral("1");
             u.mobile = QStringLiteral("16912345678");
         },
         true, QStringLiteral("请输入有效手机号码")},
        {"badAccountAndMail",
         [](User& u) {
             // With needPwd false, the null account and the bad mail both fail, and the mail's
             // message wins over the account's.
             u.account = QString();
             u.mail = QStringLiteral("x");
         },
         false, QStringLiteral("请输入有效的Email")},
    };
    // Each case starts from a fresh goodForm, so one case's changes cannot reach the next.
    for (const Case& c : cases) {
        User user = goodForm();
        c.change(user);
        const QString message = User::confirmUser(user, c.needPwd);
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(message.isNull(), c.message.isNull()) << c.name;
    }
}

// A User with every field set is archived and read back: the archive holds no pwd or pwd2 key, so
// both come back null while the other fields survive.
TEST(UserArchiveTest, RoundTripKeepsFieldsButNotPasswords)
{
    User user = goodForm();
    user.sid = model::Value(qint64(42));
    user.portraitPath = QStringLiteral("upload/p.jpg");
    // A 4 by 3 picture lets the size check after unarchiving show that the image itself was
    // stored, not only its path.
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    user.portraitImage.shown = platform::Image::fromQImage(picture);
    user.mac = QStringLiteral("MAC");
    user.score = model::Value(12.5);
    user.isAutoLogin = true;
    user.userType = 3;

    const platform::ArchiveValue archive = platform::ArchiveValue::fromObject(user);
    // The keys are sorted before comparing, so the order objectKeys returns them in does not
    // matter.
    QStringList keys = archive.objectKeys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"account", "isAutoLogin", "mac", "mail", "mobile", "nickname", "portraitImage", "portraitPath",
                                 "score", "sid", "userType"}));

    const auto back = platform::KeyedUnarchiver::unarchiveObjectWithData<User>(
        platform::KeyedArchiver::archivedDataWithRootObject(user));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sid.longLongValue(), 42);
    EXPECT_EQ(back->account, user.account);
    EXPECT_TRUE(back->pwd.isNull());
    EXPECT_TRUE(back->pwd2.isNull());
    EXPECT_EQ(back->nickname, user.nickname);
    EXPECT_EQ(back->portraitPath, user.portraitPath);
    EXPECT_EQ(back->portraitImage.shown.qimage().size(), QSize(4, 3));
    EXPECT_EQ(back->mail, user.mail);
    EXPECT_EQ(back->mobile, user.mobile);
    EXPECT_EQ(back->mac, user.mac);
    EXPECT_DOUBLE_EQ(back->score.doubleValue(), 12.5);
    EXPECT_TRUE(back->isAutoLogin);
    EXPECT_EQ(back->userType, 3);
}

// An empty User reads back with nil Values, an empty account, a null portrait and auto-login off,
// so unarchiving fills in no defaults.
TEST(UserArchiveTest, EmptyUserReadsBackEmpty)
{
    const auto back = platform::KeyedUnarchiver::unarchiveObjectWithData<User>(
        platform::KeyedArchiver::archivedDataWithRootObject(User()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->sid.isNil());
    EXPECT_TRUE(back->score.isNil());
    EXPECT_TRUE(back->account.isEmpty());
    EXPECT_TRUE(back->portraitImage.isNull());
    EXPECT_FALSE(back->isAutoLogin);
}

// With the item deleted, the first generateMAC makes a 36-character id; a second User gets that
// same id from the keychain, and a User whose mac is already set keeps it.
TEST(UserDeviceIdTest, MadeOnceAndKept)
{
    platform::Keychain::shared().deleteItem(QStringLiteral("UUID"));
    User first;
    first.generateMAC();
    EXPECT_EQ(first.mac.size(), 36);
    User second;
    second.generateMAC();
    EXPECT_EQ(second.mac, first.mac);
    EXPECT_EQ(platform::Keychain::shared().item(QStringLiteral("UUID"))->account, first.mac);

    User preset;
    preset.mac = QStringLiteral("given");
    preset.generateMAC();
    EXPECT_EQ(preset.mac, QStringLiteral("given"));
}

TEST(UserDeviceIdTest, EmptyItemIsReplaced)
{
    // An item that exists but has an empty account counts as missing, so a new id is made.
    platform::Keychain::shared().setItem({QStringLiteral("UUID"), QString(), QByteArray()});
    User user;
    user.generateMAC();
    EXPECT_EQ(user.mac.size(), 36);
}

// A keychain that cannot be written (here a folder in its file's place; a
// full disk is the same to it) still gives the run one device id, said
// once; the id goes to the file at the first use once the file can be
// written. Each use made an id of its own and said so, and the requests
// carried "(null)".
TEST(UserDeviceIdTest, KeptForTheRunWhenTheKeychainCannotStoreIt)
{
    // A directory at the keychain file's path stops the file from being written;
    // resetSharedForTesting sets the shared keychain up again so it meets that directory.
    const QString path = platform::Storage::dataDir() + "/keychain.cbor";
    ASSERT_TRUE(QDir().mkpath(path));
    platform::Keychain::resetSharedForTesting();
    testsupport::ConsoleCapture console;

    User first;
    first.generateMAC();
    EXPECT_EQ(first.mac.size(), 36);
    for (int use = 0; use < 3; ++use) {
        User again;
        again.generateMAC();
        EXPECT_EQ(again.mac, first.mac);
    }
    // Four generateMAC calls give one line from the user category, one from storage, and nothing
    // else.
    EXPECT_EQ(console.of(QStringLiteral("museum.user")).size(), 1u);
    // The file's own line, said once whether it was read or written.
    EXPECT_EQ(console.of(QStringLiteral("museum.platform.storage")).size(), 1u);
    EXPECT_EQ(console.lines().size(), 2u);
    EXPECT_TRUE(QFileInfo(path).isDir());

    // Once the directory is gone, the next generateMAC stores the run's id; a separate Keychain on
    // the same path reads it back, and no new console line appears.
    ASSERT_TRUE(QDir(path).removeRecursively());
    User later;
    later.generateMAC();
    EXPECT_EQ(later.mac, first.mac);
    const auto stored = platform::Keychain(path).item(QString::fromLatin1(User::kDeviceIdService));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->account, first.mac);
    EXPECT_EQ(console.lines().size(), 2u);
}

TEST(UserSignInReaderTest, ReadsKeysAndFailsOnWrongKinds)
{
    // parse hands readSignIn only the "result" member of each reply.
    const auto parse = [](const char* json) { return QJsonDocument::fromJson(json).object().value("result"); };
    User user;
    User::readSignIn(parse(R"({"result":{"uid":7,"account":"ab","pwd":"h","nickname":"n","portrait":"p.jpg",
                                          "mail":"m@x.y","mobile":"139","type":"2","score":140}})"),
                     user);
    EXPECT_EQ(user.sid.longLongValue(), 7);
    EXPECT_EQ(user.account, QStringLiteral("ab"));
    EXPECT_EQ(user.pwd, QStringLiteral("h"));
    EXPECT_EQ(user.nickname, QStringLiteral("n"));
    EXPECT_EQ(user.portraitPath, QStringLiteral("p.jpg"));
    EXPECT_EQ(user.mail, QStringLiteral("m@x.y"));
    EXPECT_EQ(user.mobile, QStringLiteral("139"));
    EXPECT_EQ(user.userType, 2);
    EXPECT_EQ(user.score.longLongValue(), 140);

    User partial;
    // Reading stops at the first wrong kind: pwd is a list and throws, yet uid and account, read
    // before it, are already set.
    EXPECT_THROW(User::readSignIn(parse(R"({"result":{"uid":8,"account":"cd","pwd":[1]}})"), partial), model::ReadError);
    EXPECT_EQ(partial.sid.longLongValue(), 8);
    EXPECT_EQ(partial.account, QStringLiteral("cd"));

    User listResult;
    // A result that is a list rather than an object throws.
    EXPECT_THROW(User::readSignIn(parse(R"({"result":[1]})"), listResult), model::ReadError);

    // An id that is a list or an object could not go into any address.
    for (const char* reply : {R"({"result":{"uid":[7],"account":"ef"}})", R"({"result":{"uid":{"id":7}}})"}) {
        User wrongId;
        EXPECT_THROW(User::readSignIn(parse(reply), wrongId), model::ReadError) << reply;
        // sid stays nil, so an id of the wrong kind is never stored in part.
        EXPECT_TRUE(wrongId.sid.isNil()) << reply;
    }
    User textId;
    // A uid given as text reads as a number, and an absent score stays nil.
    User::readSignIn(parse(R"({"result":{"uid":"9"}})"), textId);
    EXPECT_EQ(textId.sid.longLongValue(), 9);
    EXPECT_TRUE(textId.score.isNil());
}

} // namespace
