// Visitor account: sign-in, registration, account change, passwords and the
// signed-in visitor.
#include "service/DataManager.h"

#include "model/User.h"
#include "platform/Keychain.h"
#include "platform/KeyedArchiver.h"
#include "platform/UserDefaults.h"
#include "service/Digest.h"
#include "service/Endpoint.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAccount, "museum.account", QtWarningMsg)

namespace {

const QString kAccountsPath = QStringLiteral("museum/app/museum/accounts");

// The signed-in visitor's password stays out of the user defaults: it is
// kept in the keychain under this service, with the account as attribute.
const QString kPasswordService = QStringLiteral("User");

QString currentServer() { return DataManager::shareDataManager().serverAddress(); }

// Writes `user` as the signed-in visitor: the archive in the user defaults,
// the password in the keychain. The keychain writes at once, so the defaults
// are written out with it: a guide ended a moment later must not start signed
// out beside an orphaned password.
void storeSignedInUser(const User& user)
{
    // A user without a password (its keychain item was unreadable) leaves
    // the item as it is; getUser only takes an item of the same account.
    if (!user.pwd.isEmpty() &&
        !platform::Keychain::shared().setItem({kPasswordService, user.account, user.pwd.toUtf8()})) {
        qCWarning(lcAccount) << "the visitor's password could not be stored in the keychain";
    }
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(platform::KeyedArchiver::archivedDataWithRootObject(user),
                       QString::fromLatin1(DataManager::kUserKey));
    defaults.synchronize();
}

// Success flag of a request that passed the general wrapper; (NO, NO) when
// the wrapper failed it.
QVDataManager::RequestCallback thenSuccess(DataManager::SuccessCallback callback)
{
    return [callback](const DataRequestPtr& request, bool ok) {
        if (!ok) {
            if (callback) {
                callback(false, false);
            }
            return;
        }
        DataManager::convertToSuccessWithRequest(request, callback);
    };
}

} // namespace

std::shared_ptr<User> DataManager::getUser()
{
    const QVariant stored = platform::UserDefaults::standardUserDefaults().objectForKey(QString::fromLatin1(kUserKey));
    if (!stored.isValid()) {
        return nullptr;
    }
    auto user = platform::KeyedUnarchiver::unarchiveObjectWithData<User>(stored.toByteArray());
    if (!user) {
        qCWarning(lcAccount) << "the signed-in visitor's archive cannot be read; nobody is signed in";
        return nullptr;
    }
    const auto password = platform::Keychain::shared().item(kPasswordService);
    if (password && password->account == user->account) {
        user->pwd = QString::fromUtf8(password->value);
    } else if (!password) {
        qCInfo(lcAccount) << "no stored password for the signed-in visitor";
    }
    return user;
}

void DataManager::removeStoredUser()
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(QString::fromLatin1(kUserKey));
    defaults.synchronize();
    platform::Keychain::shared().deleteItem(kPasswordService);
}

DataRequestPtr DataManager::loginWithUser(const std::shared_ptr<User>& user, UserCallback callback)
{
    if (!user) {
        return endpoint::nothingToAskFor(std::move(callback));
    }
    User& given = *user;
    given.generateMAC();
    // The account is typed by the visitor: it travels as one query value.
    const QString text = endpoint::format(QStringLiteral("%@%@?account=%@&pwd=%@&mac=%@"),
                                          {currentServer(), kAccountsPath + QStringLiteral("/login"),
                                           endpoint::queryValue(given.account), digest::md5(given.pwd),
                                           endpoint::queryValue(given.mac)});
    return requestWithURL(endpoint::makeURL(text), [callback, user](const DataRequestPtr& request, bool ok) {
        if (!ok) {
            if (callback) {
                callback(nullptr, false);
            }
            return;
        }
        convertToUserWithRequest(request, [callback, user](std::shared_ptr<User> signedIn, bool parsed) {
            if (parsed && signedIn) {
                signedIn->isAutoLogin = user->isAutoLogin;
                storeSignedInUser(*signedIn);
            }
            if (callback) {
                callback(std::move(signedIn), parsed);
            }
        });
    });
}

void DataManager::convertToUserWithRequest(const DataRequestPtr& request, UserCallback callback)
{
    convertToJsonWithRequest(request, [&](const QJsonObject& json, const QString& error, bool ok) {
        auto user = std::make_shared<User>();
        if (!ok) {
            endpoint::reportFailure(request.get(), error);
        } else {
            ok = endpoint::parseGuard(request.get(),
                                      [&] { User::readSignIn(json.value(QStringLiteral("result")), *user); });
        }
        // Without an id nobody can be signed in.
        if (ok && user->sid.isNil()) {
            qCInfo(lcAccount) << "sign-in reply without a user id";
            ok = false;
        }
        if (callback) {
            callback(user, ok);
        }
    });
}

DataRequestPtr DataManager::registWithUser(const std::shared_ptr<User>& user, SuccessCallback callback)
{
    if (!user) {
        return endpoint::nothingToAskFor(std::move(callback));
    }
    return postPic(user->portraitImage, [user, callback](QString path, bool ok) {
        registWithUser(user, ok ? path : QString(), callback)->startAsynchronous();
    });
}

DataRequestPtr DataManager::registWithUser(const std::shared_ptr<User>& user, const QString& portraitPath,
                                           SuccessCallback callback)
{
    if (!user) {
        return endpoint::nothingToAskFor(std::move(callback));
    }
    const QString text =
        endpoint::format(QStringLiteral("%@%@"), {currentServer(), kAccountsPath + QStringLiteral("/register")});
    DataRequestPtr request = requestWithURL(endpoint::makeURL(text), thenSuccess(std::move(callback)));
    QList<QPair<QString, QString>> form;
    if (!portraitPath.isEmpty()) {
        form.append({QStringLiteral("portrait"), portraitPath});
    }
    form.append({QStringLiteral("account"), user->account});
    form.append({QStringLiteral("pwd"), digest::md5(user->pwd)});
    form.append({QStringLiteral("nickname"), user->nickname});
    form.append({QStringLiteral("mail"), user->mail});
    form.append({QStringLiteral("mobile"), user->mobile});
    endpoint::setFormPost(request, form);
    return request;
}

namespace {

DataRequestPtr makeUpdateRequest(const std::shared_ptr<User>& user, DataManager::SuccessCallback callback)
{
    const QString text =
        endpoint::format(QStringLiteral("%@%@/%li/update"), {currentServer(), kAccountsPath, user->sid});
    DataRequestPtr request =
        DataManager::requestWithURL(endpoint::makeURL(text), [user, callback](const DataRequestPtr& request, bool ok) {
            if (!ok) {
                if (callback) {
                    callback(false, false);
                }
                return;
            }
            DataManager::convertToSuccessWithRequest(request, [user, callback](bool success, bool parsed) {
                // Only an accepted change becomes the signed-in visitor.
                if (success && parsed) {
                    storeSignedInUser(*user);
                }
                if (callback) {
                    callback(success, parsed);
                }
            });
        });
    QList<QPair<QString, QString>> form = {
        {QStringLiteral("mail"), user->mail},
        {QStringLiteral("mobile"), user->mobile},
        {QStringLiteral("nickname"), user->nickname},
    };
    // An empty portrait would wipe the stored one.
    if (!user->portraitPath.isEmpty()) {
        form.append({QStringLiteral("portrait"), user->portraitPath});
    }
    endpoint::setFormPost(request, form);
    return request;
}

} // namespace

DataRequestPtr DataManager::updateUserInfo(const std::shared_ptr<User>& user, SuccessCallback callback)
{
    // No visitor: nothing to change, and nobody to archive as signed in.
    if (!user) {
        return endpoint::nothingToAskFor(std::move(callback));
    }
    // No new picture: nothing to upload, the current portrait path stays.
    if (user->portraitImage.isNull()) {
        return makeUpdateRequest(user, std::move(callback));
    }
    return postPic(user->portraitImage, [user, callback](QString path, bool ok) {
        if (ok && !path.isEmpty()) {
            user->portraitPath = path;
        } else {
            // A portrait that did not go up (refused as too large, or
            // failed) is not the visitor's: the museum's stays, and is the
            // one shown.
            user->portraitImage = platform::PictureToSend();
        }
        makeUpdateRequest(user, callback)->startAsynchronous();
    });
}

DataRequestPtr DataManager::changePasswordWithUser(const std::shared_ptr<User>& user, const QString& newPassword,
                                                   SuccessCallback callback)
{
    if (!user) {
        return endpoint::nothingToAskFor(std::move(callback));
    }
    const QString text =
        endpoint::format(QStringLiteral("%@%@/%li/changePwd"), {currentServer(), kAccountsPath, user->sid});
    DataRequestPtr request = requestWithURL(endpoint::makeURL(text), thenSuccess(std::move(callback)));
    endpoint::setFormPost(request, {
                                       {QStringLiteral("account"), user->account},
                                       {QStringLiteral("srcPwd"), digest::md5(user->pwd)},
                                       {QStringLiteral("newPwd"), digest::md5(newPassword)},
                                   });
    return request;
}

DataRequestPtr DataManager::findPasswordWithUser(const std::shared_ptr<User>& user, SuccessCallback callback)
{
    if (!user) {
        return endpoint::nothingToAskFor(std::move(callback));
    }
    // The account is one path segment, whatever the visitor typed. It is a
    // phone number or a mail address, which no console line may hold: the
    // request's lines show "accounts/…/getPassword".
    const QString text = endpoint::format(QStringLiteral("%@%@/%@/getPassword"),
                                          {currentServer(), kAccountsPath, endpoint::queryValue(user->account)});
    DataRequestPtr request = requestWithURL(endpoint::makeURL(text), thenSuccess(std::move(callback)));
    request->hidePathSegmentOnConsole(user->account);
    return request;
}
