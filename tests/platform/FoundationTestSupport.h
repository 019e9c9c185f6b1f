#pragma once

// A private storage folder for one test of the foundation services: points
// MUSEUM_STORAGE_DIR at a fresh folder and drops the shared stores, so each
// test starts as a first launch on a clean device and leaves nothing behind.

#include "platform/Application.h"
#include "platform/Keychain.h"
#include "platform/LocalNotificationCenter.h"
#include "platform/Storage.h"
#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QTemporaryDir>

namespace foundationtest {

inline void resetSharedServices()
{
    platform::UserDefaults::resetStandardForTesting();
    platform::Keychain::resetSharedForTesting();
    platform::LocalNotificationCenter::resetSharedForTesting();
    platform::Application::resetSharedForTesting();
}

class StorageSandbox {
public:
    StorageSandbox() : previous_(qgetenv(platform::Storage::kOverrideVariable))
    {
        resetSharedServices();
        qputenv(platform::Storage::kOverrideVariable, dir_.path().toUtf8());
    }
    ~StorageSandbox()
    {
        resetSharedServices();
        qputenv(platform::Storage::kOverrideVariable, previous_);
    }
    QString path() const { return dir_.path(); }

private:
    QByteArray previous_;
    QTemporaryDir dir_;
};

} // namespace foundationtest
