/*
 * Runs a sharing flow held in one process-wide instance that never calls a network. registerApp
 * and connect store the keys. showShareView filters the connected services, stores the pending
 * content and callback, and shows a ScreenController inside a PopoverController. The screen's
 * buttons call chooseService or cancelShare on the shared instance, and dismissing the popover
 * from outside also calls cancelShare. Both end in finish, which clears the pending state, closes
 * the popover and only then reports to the callback, so a callback may safely open a new share.
 */
#include "platform/ShareService.h"

#include "platform/Button.h"
#include "platform/Font.h"
#include "platform/Label.h"
#include "platform/UserDefaults.h"

#include <QLoggingCategory>

#include <algorithm>

// With QtWarningMsg as the default threshold, the qCDebug message on a chosen share is off unless
// the category is enabled.
Q_LOGGING_CATEGORY(lcShare, "museum.platform.share", QtWarningMsg)

namespace platform {

// Names of the user-default entries read by registerFromSettings.
const QString ShareService::kAppKeySetting = QStringLiteral("SharingAppKey");
const QString ShareService::kSinaKeySetting = QStringLiteral("SinaWeiboAppKey");
const QString ShareService::kSinaSecretSetting = QStringLiteral("SinaWeiboAppSecret");
const QString ShareService::kTencentKeySetting = QStringLiteral("TencentWeiboAppKey");
const QString ShareService::kTencentSecretSetting = QStringLiteral("TencentWeiboAppSecret");
const QString ShareService::kRedirectUriSetting = QStringLiteral("SharingRedirectURI");

namespace {

// Popover width, button row height and outer margin, in points.
constexpr double kWidth = 360.0;
constexpr double kRowHeight = 44.0;
constexpr double kMargin = 12.0;

} // namespace

// The share screen: what will be shared, one row per service, and a
// cancel button.
class ShareService::ScreenController : public ViewController {
public:
    ScreenController(ShareContent content, std::vector<ShareType> services)
        : ViewController(QStringLiteral("ShareViewController"))
        , content_(std::move(content))
        , services_(std::move(services))
    {}

    // Example: with no image address and two services, the header is 12 + 44 + 72 + 12 = 140, the
    // three rows (two services and cancel) add 132, and the margin adds 12, so the height is 284.
    double preferredHeight() const { return headerHeight() + kRowHeight * double(services_.size() + 1) + kMargin; }

    void loadView() override
    {
        auto v = std::make_shared<View>(QRectF(0, 0, kWidth, preferredHeight()));
        v->setBackgroundColor(Qt::white);
        v->setCornerRadius(8);
        v->setClipsToBounds(true);
        double y = kMargin;
        // Each label is measured at the full inner width with a 1000-point height cap, rounded up,
        // and followed by a 6-point gap.
        auto addLabel = [&](const QString& text, const Font& font, const QColor& color, int lines) {
            auto label = std::make_shared<Label>(QRectF(kMargin, y, kWidth - 2 * kMargin, 0));
            label->setFont(font);
            label->setTextColor(color);
            label->setNumberOfLines(lines);
            label->setText(text);
            const double h = std::ceil(label->sizeThatFits(QSizeF(kWidth - 2 * kMargin, 1000)).height());
            label->setFrame(QRectF(kMargin, y, kWidth - 2 * kMargin, h));
            v->addSubview(label);
            y += h + 6;
        };
        addLabel(content_.title, Font::boldSystemFontOfSize(17), Qt::black, 2);
        addLabel(content_.content, Font::systemFontOfSize(14), QColor(60, 60, 60), 4);
        if (!content_.imageUrl.isEmpty()) {
            addLabel(content_.imageUrl, Font::systemFontOfSize(11), QColor(128, 128, 128), 2);
        }
        // Rows start at the fixed header height rather than below the measured labels, so the
        // layout matches preferredHeight, which sizes the popover.
        y = headerHeight();
        for (ShareType s : services_) {
            auto b = std::make_shared<Button>(QRectF(0, y, kWidth, kRowHeight));
            b->setTitle(ShareService::serviceName(s));
            b->setTitleColor(QColor(0, 122, 255));
            // The button captures its service by value and goes through the shared instance, so a
            // tap after the share has ended is ignored by chooseService.
            b->addTarget(ControlEvent::TouchUpInside, [s](Control&) { ShareService::shared().chooseService(s); });
            v->addSubview(b);
            y += kRowHeight;
        }
        auto cancel = std::make_shared<Button>(QRectF(0, y, kWidth, kRowHeight));
        cancel->setTitle(QStringLiteral("取消"));
        cancel->setTitleColor(QColor(128, 128, 128));
        cancel->addTarget(ControlEvent::TouchUpInside, [](Control&) { ShareService::shared().cancelShare(); });
        v->addSubview(cancel);
        setView(v);
    }

private:
    double headerHeight() const
    {
        // Room for the title (two lines), the text (four) and the address.
        return kMargin + 2 * 22 + 4 * 18 + (content_.imageUrl.isEmpty() ? 0 : 30) + kMargin;
    }

    ShareContent content_;
    std::vector<ShareType> services_;
};

namespace {

// A tap outside the share screen counts as a cancel.
class SharePopoverDelegate : public PopoverControllerDelegate {
public:
    // finish clears this delegate before it dismisses the popover, so only a dismissal that finish
    // did not start reaches here.
    void popoverControllerDidDismissPopover(PopoverController& popover) override
    {
        (void)popover;
        ShareService::shared().cancelShare();
    }
};

} // namespace

ShareService& ShareService::shared()
{
    // Made on the first call; the private constructor leaves this as the only instance.
    static ShareService service;
    return service;
}

void ShareService::registerApp(const QString& appKey) { appKey_ = appKey; }

// Services keep the position of their first connect, so connectedServices lists each type once, in
// that order.
void ShareService::connect(ShareType type, const QString& key, const QString& secret, const QString& redirectUri)
{
    // Connecting again replaces the earlier keys of the service.
    auto it =
        std::find_if(connections_.begin(), connections_.end(), [&](const Connection& c) { return c.type == type; });
    if (it != connections_.end()) {
        *it = Connection{type, key, secret, redirectUri};
    } else {
        connections_.push_back(Connection{type, key, secret, redirectUri});
    }
}

void ShareService::connectSinaWeibo(const QString& appKey, const QString& appSecret, const QString& redirectUri)
{
    connect(ShareType::SinaWeibo, appKey, appSecret, redirectUri);
}

void ShareService::connectTencentWeibo(const QString& appKey, const QString& appSecret, const QString& redirectUri)
{
    connect(ShareType::TencentWeibo, appKey, appSecret, redirectUri);
}

bool ShareService::registerFromSettings()
{
    auto& defaults = UserDefaults::standardUserDefaults();
    const QString appKey = defaults.stringForKey(kAppKeySetting);
    // With no application key, nothing is registered or connected and any earlier registration
    // stays as it was.
    if (appKey.isEmpty()) {
        qWarning() << "ShareService: no application key in the settings; sharing stays off";
        return false;
    }
    registerApp(appKey);
    // One redirect address is shared by both services, and an empty one is passed through.
    const QString redirect = defaults.stringForKey(kRedirectUriSetting);
    const QString sinaKey = defaults.stringForKey(kSinaKeySetting);
    const QString sinaSecret = defaults.stringForKey(kSinaSecretSetting);
    if (!sinaKey.isEmpty() && !sinaSecret.isEmpty()) {
        connectSinaWeibo(sinaKey, sinaSecret, redirect);
    }
    const QString tencentKey = defaults.stringForKey(kTencentKeySetting);
    const QString tencentSecret = defaults.stringForKey(kTencentSecretSetting);
    if (!tencentKey.isEmpty() && !tencentSecret.isEmpty()) {
        connectTencentWeibo(tencentKey, tencentSecret, redirect);
    }
    return true;
}

std::vector<ShareType> ShareService::connectedServices() const
{
    std::vector<ShareType> out;
    for (const auto& c : connections_) {
        out.push_back(c.type);
    }
    return out;
}

// Any has no name and yields an empty string.
QString ShareService::serviceName(ShareType type)
{
    switch (type) {
    case ShareType::SinaWeibo:
        return QStringLiteral("新浪微博");
    case ShareType::TencentWeibo:
        return QStringLiteral("腾讯微博");
    case ShareType::Any:
        break;
    }
    return {};
}

void ShareService::showShareView(ShareType shareType, View* anchor, PopoverArrowDirections arrow,
                                 const ShareContent& content, bool statusBarTips, ResultCallback result)
{
    (void)statusBarTips;
    // The earlier share's callback gets Cancel before this share starts.
    if (isShareViewVisible()) {
        // One share at a time: the open one is given up.
        cancelShare();
    }
    std::vector<ShareType> services;
    for (ShareType s : connectedServices()) {
        if (shareType == ShareType::Any || shareType == s) {
            services.push_back(s);
        }
    }
    // On failure, nothing is stored and no popover is made; the callback, if any, gets Fail at
    // once with the requested type.
    if (!isRegistered() || services.empty()) {
        if (result) {
            result(shareType, ShareResponseState::Fail, QStringLiteral("no connected service"));
        }
        return;
    }
    // The pending state must be set before presenting, because the failure branch below calls
    // finish, which needs the stored callback.
    offered_ = services;
    pendingContent_ = content;
    pendingType_ = shareType;
    pendingResult_ = std::move(result);
    screen_ = std::make_shared<ScreenController>(content, services);
    popover_ = std::make_shared<PopoverController>(screen_);
    popover_->setPopoverContentSize(QSizeF(kWidth, screen_->preferredHeight()));
    // The popover keeps only a weak pointer, so the service owns the delegate and reuses it for
    // every share.
    if (!popoverDelegate_) {
        popoverDelegate_ = std::make_shared<SharePopoverDelegate>();
    }
    popover_->setDelegate(std::weak_ptr<PopoverControllerDelegate>(popoverDelegate_));
    // A null anchor gives an empty rect; whether the popover then shows is checked right after.
    const QRectF rect = anchor ? anchor->bounds() : QRectF();
    popover_->presentPopoverFromRect(rect, anchor, arrow, true);
    if (!popover_->isPopoverVisible()) {
        finish(shareType, ShareResponseState::Fail, QStringLiteral("no window to show the share screen in"));
    }
}

bool ShareService::isShareViewVisible() const { return popover_ && pendingResult_; }

std::vector<ShareType> ShareService::offeredServices() const
{
    return isShareViewVisible() ? offered_ : std::vector<ShareType>();
}

void ShareService::chooseService(ShareType service)
{
    // Ignored unless a screen is open and the service was among the ones it offered.
    if (!isShareViewVisible() || std::find(offered_.begin(), offered_.end(), service) == offered_.end()) {
        return;
    }
    // The callback is copied first, so it stays alive even if the Begin call ends the share.
    if (auto begin = pendingResult_) {
        begin(service, ShareResponseState::Begin, QString());
    }
    // The record is the whole effect of a share: the chosen service and a copy of the pending
    // content.
    records_.push_back(ShareRecord{service, pendingContent_});
    qCDebug(lcShare) << "share to" << serviceName(service) << "recorded";
    finish(service, ShareResponseState::Success, QString());
}

void ShareService::cancelShare()
{
    if (!isShareViewVisible()) {
        return;
    }
    // Reports the type given to showShareView, which can be Any, rather than a service.
    finish(pendingType_, ShareResponseState::Cancel, QString());
}

void ShareService::finish(ShareType type, ShareResponseState state, const QString& error)
{
    // Callback and popover are taken out, and the members cleared, before anything runs, so the
    // callback sees no open share. The assignment to nullptr is needed because a moved-from
    // std::function is not guaranteed to be empty.
    auto result = std::move(pendingResult_);
    pendingResult_ = nullptr;
    auto popover = std::move(popover_);
    popover_.reset();
    screen_.reset();
    offered_.clear();
    if (popover) {
        // The delegate is cleared first so that this dismissal does not call cancelShare again.
        popover->setDelegate(static_cast<PopoverControllerDelegate*>(nullptr));
        popover->dismissPopoverAnimated(true);
    }
    if (result) {
        result(type, state, error);
    }
}

void ShareService::resetForTesting()
{
    // Closes without animation and without calling any callback; the keys, connections and records
    // go too.
    if (popover_) {
        popover_->setDelegate(static_cast<PopoverControllerDelegate*>(nullptr));
        popover_->dismissPopoverAnimated(false);
    }
    popover_.reset();
    screen_.reset();
    pendingResult_ = nullptr;
    offered_.clear();
    appKey_.clear();
    connections_.clear();
    records_.clear();
}

} // namespace platform
