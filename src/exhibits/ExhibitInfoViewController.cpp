#include "exhibits/ExhibitInfoViewController.h"

#include "app/CustomNavigationController.h"

#include "platform/Font.h"
#include "platform/Label.h"

namespace {

// The panel, in points of the screen it is attached to.
struct Style {
    QRectF panel{0, 110, 1024, 658};
    QColor dim = QColor::fromRgbF(0, 0, 0, 0.35);
    QRectF card{212, 90, 600, 420};
    QRectF title{0, 160, 600, 60};
};

const Style& style()
{
    static const Style s;
    return s;
}

} // namespace

ExhibitInfoViewController::ExhibitInfoViewController(QString nibName, ExhibitItemPtr exhibit, InfoItemPtr infoItem)
    : platform::ViewController(std::move(nibName))
    , exhibitItem_(std::move(exhibit))
    , infoItem_(std::move(infoItem))
{
}

void ExhibitInfoViewController::loadView() { setView(std::make_shared<platform::View>(style().panel)); }

void ExhibitInfoViewController::viewDidLoad()
{
    const Style& s = style();
    auto root = view();
    root->setBackgroundColor(s.dim);
    auto card = std::make_shared<platform::View>(s.card);
    card->setBackgroundColor(Qt::white);
    card->setCornerRadius(10);
    root->addSubview(card);
    auto title = std::make_shared<platform::Label>(s.title);
    title->setText(exhibitItem_ ? exhibitItem_->name() : QString());
    title->setFont(platform::Font::fontWithName(QStringLiteral("STHeitiSC-Light"), 24));
    title->setTextAlignment(platform::TextAlignment::Center);
    card->addSubview(title);
}

void ExhibitInfoViewController::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
}

void ExhibitInfoViewController::didMoveToParentViewController(platform::ViewController* parent)
{
    if (!parent)
        return;
    auto root = view();
    root->setAlpha(0);
    platform::View::animate(kFadeDuration, [root] { root->setAlpha(1); });
}

void ExhibitInfoViewController::willMoveToParentViewController(platform::ViewController* parent)
{
    if (parent || !isViewLoaded())
        return;
    auto root = view();
    platform::View::animate(
        kFadeDuration, [root] { root->setAlpha(0); }, [root](bool) { root->removeFromSuperview(); });
}

void ExhibitInfoViewController::configNavigationBar()
{
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::CircledClose,
                                                 [this] { onMenuBt(); });
}

void ExhibitInfoViewController::onMenuBt() { Help::dismissViewController(shared_from_this()); }
