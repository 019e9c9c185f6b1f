#include "personal/SystemInfoViewController.h"

#include "account/AccountManagerViewController.h"

#include "app/Help.h"
#include "service/DataManager.h"

#include "platform/Font.h"

namespace {

// The summary's two areas: the bar at the top leaves upwards, the content
// below it downwards.
struct Style {
    QRectF view{0, 0, 754, 658};
    QRectF bar{0, 0, 754, 195};
    QRectF content{0, 195, 754, 463};
    QRectF title{0, 70, 754, 50};
    QColor barColour{250, 250, 250};
    QColor contentColour{244, 244, 244};
    QColor titleColour{102, 102, 102};
    QString titleText = QStringLiteral("个人小结");
    double slide = 0.5; // seconds, when animated
};

const Style& style()
{
    static const Style s;
    return s;
}

QTransform barAway() { return QTransform::fromTranslate(0, -style().bar.height()); }
QTransform contentAway() { return QTransform::fromTranslate(0, style().content.height()); }

} // namespace

SystemInfoViewController::SystemInfoViewController(QString nibName, UserPtr user, AlertItemPtr alertItem)
    : platform::ViewController(std::move(nibName))
    , user_(std::move(user))
    , alertItem_(std::move(alertItem))
{
}

void SystemInfoViewController::loadView()
{
    setView(std::make_shared<platform::View>(style().view));
}

void SystemInfoViewController::viewDidLoad()
{
    const Style& s = style();
    view()->setClipsToBounds(true);
    navSV_ = std::make_shared<platform::View>(s.bar);
    navSV_->setBackgroundColor(s.barColour);
    auto title = std::make_shared<platform::Label>(s.title);
    title->setText(s.titleText);
    title->setFont(platform::Font::fontWithName(QStringLiteral("STHeitiSC-Light"), 26));
    title->setTextColor(s.titleColour);
    title->setTextAlignment(platform::TextAlignment::Center);
    navSV_->addSubview(title);
    view()->addSubview(navSV_);

    contentView_ = std::make_shared<platform::View>(s.content);
    contentView_->setBackgroundColor(s.contentColour);
    view()->addSubview(contentView_);
}

void SystemInfoViewController::willMoveToParentViewController(platform::ViewController* parent)
{
    if (!parent)
        return;
    view();
    navSV_->setTransform(barAway());
    contentView_->setTransform(contentAway());
    platform::View::animate(animated_ ? style().slide : 0, [this] {
        navSV_->setTransform(QTransform());
        contentView_->setTransform(QTransform());
    });
}

void SystemInfoViewController::didMoveToParentViewController(platform::ViewController* parent)
{
    if (parent)
        return;
    auto root = view();
    auto bar = navSV_;
    auto content = contentView_;
    platform::View::animate(
        animated_ ? style().slide : 0,
        [bar, content] {
            bar->setTransform(barAway());
            content->setTransform(contentAway());
        },
        [root](bool) { root->removeFromSuperview(); });
}

void SystemInfoViewController::showAccountManager()
{
    if (accountManagerVC_)
        return;
    accountManagerVC_ = std::make_shared<AccountManagerViewController>(
        QStringLiteral("AccountManagerViewController"), DataManager::getUser());
    const std::weak_ptr<SystemInfoViewController> weak =
        std::static_pointer_cast<SystemInfoViewController>(shared_from_this());
    accountManagerVC_->setOnComplete([weak](UserPtr user) {
        auto self = weak.lock();
        if (!self)
            return;
        if (user && self->onUpdate_)
            self->onUpdate_(user);
        Help::dismissViewController(self->accountManagerVC_);
        self->accountManagerVC_.reset();
    });
    view()->addSubview(accountManagerVC_->view());
    addChildViewController(accountManagerVC_);
}
