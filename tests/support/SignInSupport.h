#pragma once

// For tests of the layers from the service up: the signed-in visitor as the
// guide keeps them between runs (the stored user), written and forgotten
// directly, without asking the museum.
#include "model/User.h"
#include "platform/KeyedArchiver.h"
#include "platform/UserDefaults.h"
#include "service/DataManager.h"

#include <QString>

#include <functional>
#include <memory>

namespace testsupport {

// Stores `user` as the signed-in visitor, as a sign-in leaves them, and
// returns it.
inline UserPtr signIn(const UserPtr& user)
{
    platform::UserDefaults::standardUserDefaults().setObject(
        platform::KeyedArchiver::archivedDataWithRootObject(user), QString::fromLatin1(DataManager::kUserKey));
    return user;
}

// Signs in a visitor of id `sid` and `account`; `more` fills in the rest of
// the record first.
inline UserPtr signIn(qint64 sid, const QString& account, const std::function<void(User&)>& more = {})
{
    auto user = std::make_shared<User>();
    user->sid = model::Value(sid);
    user->account = account;
    if (more)
        more(*user);
    return signIn(user);
}

// Forgets the stored visitor (the keychain keeps the password).
inline void signOut()
{
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(DataManager::kUserKey));
}

} // namespace testsupport
