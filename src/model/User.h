#pragma once

#include "model/Value.h"
#include "platform/PictureToSend.h"

#include <QJsonValue>
#include <QString>

#include <memory>

namespace platform {
class Archiver;
class Unarchiver;
} // namespace platform

// The visitor's account. The signed-in visitor is kept as an archive in the
// user defaults under "User" (see DataManager::getUser).
class User {
public:
    model::Value sid; // server id, sent as "userId" by other operations
    QString account;  // login name
    QString pwd;      // as typed; after sign-in as the server returns it
    QString pwd2;     // repeated password of the registration form; not archived
    QString nickname;
    QString portraitPath; // server-relative path of the portrait
    // The portrait chosen on the device, as it is sent (uploaded first);
    // only what shows of it is archived.
    platform::PictureToSend portraitImage;
    QString mail;
    QString mobile;
    QString mac;              // device id, sent as "mac"
    model::Value score;       // community points
    bool isAutoLogin = false; // stay signed in across launches
    int userType = 0;         // account type from the server

    // Sets `mac` to the device id when it is empty: the account attribute of
    // the keychain item "UUID", made once with a new UUID text. An id the
    // keychain cannot store is this run's id all the same (one warning), and
    // is stored at a later call once the keychain file can be written.
    void generateMAC();

    // Archive form. The password is not part of it: the signed-in visitor's
    // password lives in the keychain (DataManager::getUser reads it back).
    static QString archiveClassName() { return QStringLiteral("User"); }
    void encodeWithCoder(platform::Archiver& coder) const;
    void initWithCoder(const platform::Unarchiver& coder);

    // The message for a registration (needPwd) or account form, or a null
    // text when the form is good. Every failing check replaces the message,
    // so the last failing one is returned.
    static QString confirmUser(const User& user, bool needPwd);
    static bool conformAccount(const QString& text);
    static bool confirmMobile(const QString& text);
    static bool confirmEmail(const QString& text);

    // Fills `user` from the "result" of a sign-in reply in the order uid,
    // account, pwd, nickname, portrait, mail, mobile, type. Throws
    // model::ReadError for a value of the wrong kind; what was read before
    // stays in `user`.
    static void readSignIn(const QJsonValue& result, User& user);

    // Keychain service of the device id.
    static constexpr const char* kDeviceIdService = "UUID";
};

using UserPtr = std::shared_ptr<User>;
