#include "community/DiscussViewController.h"

#include "app/CustomNavigationController.h"

#include "platform/Font.h"
#include "platform/Label.h"

DiscussViewController::DiscussViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{
}

void DiscussViewController::viewDidLoad()
{
    auto root = view();
    root->setBackgroundColor(Qt::white);
    auto title = std::make_shared<platform::Label>(QRectF(0, 130, 1024, 80));
    title->setText(QStringLiteral("互动社区"));
    title->setFont(platform::Font::fontWithName(QStringLiteral("STHeitiSC-Light"), 24));
    title->setTextAlignment(platform::TextAlignment::Center);
    root->addSubview(title);
}

void DiscussViewController::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
}

void DiscussViewController::configNavigationBar() { CustomNavigationController::installBackButton(*this); }
