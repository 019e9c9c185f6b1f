/*
 * Runs the newer-version check. versionUpdate cancels any earlier request and starts a new one
 * through DataManager, with no overlay and no error messages. Its callback holds only a weak
 * pointer and offers an alert when the reported short version differs from the running one and the
 * update address is a web address. That address goes into a process-wide slot before the alert
 * shows, and the button handler reads it back from there, so the alert carries no address of its
 * own and the last offer's address wins.
 */
#include "service/VersionUpdateCheck.h"

#include "platform/Application.h"
#include "platform/WebURL.h"
#include "service/DataManager.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcVersion, "museum.version", QtWarningMsg)

namespace {

// A function-local static, so the slot exists from its first use and every instance shares the
// same one.
QString& rememberedSlot()
{
    static QString address;
    return address;
}

} // namespace

VersionUpdateCheck::~VersionUpdateCheck()
{
    // Cancels a check still in flight when the owner goes away; the callback would in any case
    // find its weak pointer expired and return.
    if (requestVersion_) {
        requestVersion_->cancel();
    }
}

QString VersionUpdateCheck::applicationVersion() { return QCoreApplication::applicationVersion(); }

QString VersionUpdateCheck::rememberedUpdateURL() { return rememberedSlot(); }

void VersionUpdateCheck::setRememberedUpdateURL(const QString& address) { rememberedSlot() = address; }

bool VersionUpdateCheck::isOpenableUpdateURL(const QUrl& url) { return platform::isWebURL(url); }

void VersionUpdateCheck::versionUpdate()
{
    if (requestVersion_) {
        requestVersion_->cancel();
        requestVersion_.reset();
    }
    // Weak rather than shared, so the request does not keep this object alive; if no shared_ptr
    // owns the object, weak_from_this is empty, lock yields null and no alert is shown.
    std::weak_ptr<VersionUpdateCheck> weak = weak_from_this();
    DataRequestPtr request = DataManager::versionUpdate([weak](VersionItemPtr item, bool ok) {
        auto self = weak.lock();
        if (!self || !ok || !item) {
            return;
        }
        // Any difference counts, not only a higher number: 2.1 reported against 2.3 running still
        // shows the offer.
        if (item->versionShort() == applicationVersion()) {
            return;
        }
        if (item->updateURL().isEmpty()) {
            return;
        }
        const QUrl address(item->updateURL(), QUrl::StrictMode);
        if (!isOpenableUpdateURL(address)) {
            qCWarning(lcVersion) << "Ignoring an update offered at an address that is not a web address";
            return;
        }
        // Remembered before the alert shows, so the button reads the address that has just passed
        // the check.
        setRememberedUpdateURL(item->updateURL());
        self->alert_ = std::make_shared<platform::AlertView>(QString::fromUtf8(kAlertTitle), item->message(), nullptr,
                                                             QString::fromUtf8(kAlertButton));
        self->alert_->setDelegate(std::weak_ptr<platform::AlertViewDelegate>(self));
        self->alert_->show();
    });
    // Kept so that a later call or the destructor can cancel it.
    requestVersion_ = request;
    request->setShowError(false);
    request->setShowHUD(false);
    request->startAsynchronous();
}

void VersionUpdateCheck::clickedButtonAtIndex(platform::AlertView& alertView, int buttonIndex)
{
    (void)alertView;
    (void)buttonIndex;
    // Checked again because the remembered slot is a public static that any caller may have set
    // since the offer.
    const QUrl address(rememberedUpdateURL(), QUrl::StrictMode);
    if (!isOpenableUpdateURL(address)) {
        qCWarning(lcVersion) << "Refusing to open an update address that is not a web address";
        return;
    }
    platform::Application::shared().openURL(address);
}
