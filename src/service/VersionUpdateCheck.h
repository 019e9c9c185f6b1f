#pragma once

#include "platform/AlertView.h"
#include "service/DataRequest.h"

#include <QString>
#include <QUrl>

#include <memory>

// The map screen's offer of a newer guide: it asks the app-distribution
// service for the latest version and, when that differs from the running
// one, shows "发现新版本" with the change log and the button "立刻更新",
// which opens the update's address. The map screen owns one and is the
// alert's delegate through it.
class VersionUpdateCheck : public platform::AlertViewDelegate, public std::enable_shared_from_this<VersionUpdateCheck> {
public:
    VersionUpdateCheck() = default;
    ~VersionUpdateCheck() override;

    // Cancels a check in flight and runs a new one (no overlay, no messages).
    void versionUpdate();
    // The alert's button: opens the remembered update address.
    void clickedButtonAtIndex(platform::AlertView& alertView, int buttonIndex) override;

    // The check in flight, if any.
    DataRequestPtr requestVersion() const { return requestVersion_; }

    // The running guide's version (the application's version text).
    static QString applicationVersion();
    // The one address the last offer remembered, for the whole process.
    static QString rememberedUpdateURL();
    static void setRememberedUpdateURL(const QString& address);
    // Only web addresses are offered or opened: the address comes from
    // outside and must not start another program.
    static bool isOpenableUpdateURL(const QUrl& url);

    static constexpr const char* kAlertTitle = "发现新版本";
    static constexpr const char* kAlertButton = "立刻更新";

private:
    DataRequestPtr requestVersion_;
    std::shared_ptr<platform::AlertView> alert_;
};
