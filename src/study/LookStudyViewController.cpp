#include "study/LookStudyViewController.h"

#include "app/CustomNavigationController.h"

#include "platform/Font.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"

LookStudyViewController::LookStudyViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{
}

void LookStudyViewController::viewDidLoad()
{
    auto root = view();
    root->setBackgroundColor(Qt::white);
    auto title = std::make_shared<platform::Label>(QRectF(0, 130, 1024, 80));
    title->setText(QStringLiteral("看一看 · ") + (item_ ? item_->name() : QString()));
    title->setFont(platform::Font::fontWithName(QStringLiteral("STHeitiSC-Light"), 24));
    title->setTextAlignment(platform::TextAlignment::Center);
    root->addSubview(title);
}

void LookStudyViewController::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
}

void LookStudyViewController::configNavigationBar()
{
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::Back, [this] { onMenuBt(); });
}

void LookStudyViewController::onMenuBt()
{
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
