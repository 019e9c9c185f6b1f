#pragma once

#include "platform/PopoverController.h"
#include "platform/ViewController.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Label;

// The services a share can go to, by the numbers the sharing service uses.
enum class ShareType : int { SinaWeibo = 1, TencentWeibo = 2, Any = 99 };

// States reported to a share's result callback.
enum class ShareResponseState : int { Begin = 0, Success = 1, Fail = 2, Cancel = 3 };

struct ShareContent {
    QString content;
    QString defaultContent;
    QString title;
    QString url;
    QString description;
    QString imageUrl; // the picture's address, empty for none
    int mediaType = 0;
};

// What a share would have sent: the service chosen and the content.
struct ShareRecord {
    ShareType service = ShareType::Any;
    ShareContent content;
};

// Our stand-in for the social-sharing service. The application registers
// its key and connects the two Weibo services with their keys (kept in
// memory, never logged or written anywhere). Showing a share opens a screen
// in a popover that lists the connected services with the title, the text
// and the picture address; choosing a service reports Begin, records what
// would be sent and reports Success. Nothing ever goes to the network: the
// record is the share. Closing the screen reports Cancel.
class ShareService {
public:
    using ResultCallback = std::function<void(ShareType shareType, ShareResponseState state, const QString& error)>;

    static ShareService& shared();

    void registerApp(const QString& appKey);
    void connectSinaWeibo(const QString& appKey, const QString& appSecret, const QString& redirectUri);
    void connectTencentWeibo(const QString& appKey, const QString& appSecret, const QString& redirectUri);
    // Registers and connects with the keys of the settings (user defaults):
    // kAppKeySetting, kSinaKeySetting, ... A service without both its key
    // and secret is not connected. Returns whether the application key was
    // there.
    bool registerFromSettings();
    static const QString kAppKeySetting;
    static const QString kSinaKeySetting;
    static const QString kSinaSecretSetting;
    static const QString kTencentKeySetting;
    static const QString kTencentSecretSetting;
    static const QString kRedirectUriSetting;

    bool isRegistered() const { return !appKey_.isEmpty(); }
    // In the order they were connected (each once).
    std::vector<ShareType> connectedServices() const;
    static QString serviceName(ShareType type);

    // Opens the share screen in a popover from `anchor` (its bounds) with
    // the arrow as given. Share type Any offers every connected service.
    // Without registration or a connected service the result is Fail at once.
    void showShareView(ShareType shareType, View* anchor, PopoverArrowDirections arrow, const ShareContent& content,
                       bool statusBarTips, ResultCallback result);

    // The screen shown now, if any, and its choices (for tests).
    bool isShareViewVisible() const;
    std::vector<ShareType> offeredServices() const;
    // What a tap on a service's row (on the cancel button) does.
    void chooseService(ShareType service);
    void cancelShare();

    const std::vector<ShareRecord>& records() const { return records_; }
    // Forgets keys, connections, records and any open screen.
    void resetForTesting();

private:
    ShareService() = default;
    class ScreenController;
    struct Connection {
        ShareType type;
        QString key, secret, redirectUri;
    };
    void connect(ShareType type, const QString& key, const QString& secret, const QString& redirectUri);
    void finish(ShareType type, ShareResponseState state, const QString& error);

    QString appKey_;
    std::vector<Connection> connections_;
    std::vector<ShareRecord> records_;

    std::shared_ptr<PopoverController> popover_;
    std::shared_ptr<ScreenController> screen_;
    std::vector<ShareType> offered_;
    ShareContent pendingContent_;
    ShareType pendingType_ = ShareType::Any;
    ResultCallback pendingResult_;
    std::shared_ptr<PopoverControllerDelegate> popoverDelegate_;
};

} // namespace platform
