#include "model/User.h"

#include "model/RecordReading.h"
#include "platform/Keychain.h"
#include "platform/KeyedArchiver.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

#include <unicode/uregex.h>

#include <memory>

Q_LOGGING_CATEGORY(lcUser, "museum.user", QtWarningMsg)

namespace {

platform::ArchiveValue archiveNumber(const model::Value& v)
{
    return v.isNil() ? platform::ArchiveValue() : platform::ArchiveValue::fromVariant(v.json().toVariant());
}

model::Value unarchiveNumber(const platform::Unarchiver& coder, const QString& key)
{
    const QVariant v = coder.decodeVariant(key);
    if (!v.isValid()) {
        return {};
    }
    const QJsonValue json = QJsonValue::fromVariant(v);
    // Only plain values belong here; anything else reads as absent.
    if (json.isArray() || json.isObject()) {
        return {};
    }
    return model::Value(json);
}

// Whether the ICU expression finds at least one match in the text. The
// account, mobile and e-mail expressions are written in ICU's syntax.
bool icuFind(const char16_t* pattern, const QString& text)
{
    if (text.isNull()) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<URegularExpression, decltype(&uregex_close)> re(
        uregex_open(reinterpret_cast<const UChar*>(pattern), -1, 0, &parseError, &status), &uregex_close);
    if (U_FAILURE(status)) {
        qCWarning(lcUser) << "regular expression does not compile:" << u_errorName(status);
        return false;
    }
    uregex_setText(re.get(), reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status);
    const bool found = U_SUCCESS(status) && uregex_find(re.get(), 0, &status);
    return found && U_SUCCESS(status);
}

} // namespace

void User::generateMAC()
{
    if (!mac.isEmpty()) {
        return;
    }
    platform::Keychain& keychain = platform::Keychain::shared();
    const QString service = QString::fromLatin1(kDeviceIdService);
    const auto item = keychain.item(service);
    if (!item || item->account.isEmpty()) {
        platform::KeychainItem fresh;
        fresh.service = service;
        fresh.account = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // The keychain holds an id it could not store for the run, so the
        // run's requests and sign-ins all carry this one, and no other id is
        // made (nor this line said again) until the next start.
        if (!keychain.setItem(fresh)) {
            qCWarning(lcUser) << "the device id could not be stored in the keychain; this run's id is sent"
                                 " and stored once the keychain can be written";
        }
        mac = fresh.account;
        return;
    }
    // The run's id goes to the file as soon as the file takes it.
    keychain.storeHeldChanges();
    mac = item->account;
}

void User::encodeWithCoder(platform::Archiver& coder) const
{
    coder.encode(QStringLiteral("sid"), archiveNumber(sid));
    coder.encode(QStringLiteral("account"), account);
    coder.encode(QStringLiteral("nickname"), nickname);
    coder.encode(QStringLiteral("portraitPath"), portraitPath);
    coder.encode(QStringLiteral("portraitImage"), portraitImage.shown.qimage());
    coder.encode(QStringLiteral("mail"), mail);
    coder.encode(QStringLiteral("mobile"), mobile);
    coder.encode(QStringLiteral("mac"), mac);
    coder.encode(QStringLiteral("score"), archiveNumber(score));
    coder.encode(QStringLiteral("isAutoLogin"), isAutoLogin);
    coder.encode(QStringLiteral("userType"), userType);
}

void User::initWithCoder(const platform::Unarchiver& coder)
{
    sid = unarchiveNumber(coder, QStringLiteral("sid"));
    account = coder.decodeString(QStringLiteral("account"));
    nickname = coder.decodeString(QStringLiteral("nickname"));
    portraitPath = coder.decodeString(QStringLiteral("portraitPath"));
    const QImage portrait = coder.decodeImage(QStringLiteral("portraitImage"));
    portraitImage = platform::PictureToSend();
    if (!portrait.isNull()) {
        portraitImage.shown = platform::Image::fromQImage(portrait);
    }
    mail = coder.decodeString(QStringLiteral("mail"));
    mobile = coder.decodeString(QStringLiteral("mobile"));
    mac = coder.decodeString(QStringLiteral("mac"));
    score = unarchiveNumber(coder, QStringLiteral("score"));
    isAutoLogin = coder.decodeBool(QStringLiteral("isAutoLogin"));
    userType = coder.decodeInt(QStringLiteral("userType"));
}

bool User::conformAccount(const QString& text) { return icuFind(u"^[a-zA-Z]+[a-zA-Z0-9@\\._-]{1,254}", text); }

bool User::confirmMobile(const QString& text) { return icuFind(u"^(1([34578][0-9]))\\d{8}$", text); }

bool User::confirmEmail(const QString& text)
{
    return icuFind(u"^[a-zA-Z0-9_-]+@[a-zA-Z0-9_-]+(\\.[a-zA-Z0-9_-]+)+$", text);
}

QString User::confirmUser(const User& user, bool needPwd)
{
    QString message;
    if (!conformAccount(user.account)) {
        message = QStringLiteral("请输入有效的用户名");
    }
    if (needPwd && user.pwd.isEmpty()) {
        message = QStringLiteral("请输入密码");
    }
    // Two missing passwords count as different.
    if (needPwd && (user.pwd.isNull() || user.pwd2.isNull() || user.pwd != user.pwd2)) {
        message = QStringLiteral("两次输入密码不一致");
    }
    if (user.nickname.isEmpty()) {
        message = QStringLiteral("请输入昵称");
    }
    if (user.mail.isNull()) {
        message = QStringLiteral("请输入Email");
    } else if (!confirmEmail(user.mail)) {
        message = QStringLiteral("请输入有效的Email");
    }
    if (user.mobile.isNull()) {
        message = QStringLiteral("请输入手机号码");
    } else if (!confirmMobile(user.mobile)) {
        message = QStringLiteral("请输入有效手机号码");
    }
    return message;
}

void User::readSignIn(const QJsonValue& result, User& user)
{
    const QJsonObject object = model::objectOf(result);
    // Other operations write the id into their addresses: a list or an
    // object here is a reading failure, not a signed-in visitor.
    user.sid = model::read::scalar(object, QStringLiteral("uid"));
    user.account = model::value(object, QStringLiteral("account")).stringValue();
    user.pwd = model::value(object, QStringLiteral("pwd")).stringValue();
    user.nickname = model::value(object, QStringLiteral("nickname")).stringValue();
    user.portraitPath = model::value(object, QStringLiteral("portrait")).stringValue();
    user.mail = model::value(object, QStringLiteral("mail")).stringValue();
    user.mobile = model::value(object, QStringLiteral("mobile")).stringValue();
    user.userType = model::value(object, QStringLiteral("type")).intValue();
    // The points shown on the personal screen and checked before an expert
    // question: without them every visitor would show 0 after signing in.
    user.score = model::read::scalar(object, QStringLiteral("score"));
}
