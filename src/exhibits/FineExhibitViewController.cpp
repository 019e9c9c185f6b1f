#include "exhibits/FineExhibitViewController.h"

#include "app/CustomNavigationController.h"

#include "platform/Font.h"
#include "platform/Label.h"

FineExhibitViewController::FineExhibitViewController(QString nibName, ExhibitGroupItemPtr groupItem)
    : platform::ViewController(std::move(nibName))
    , groupItem_(std::move(groupItem))
{
}

void FineExhibitViewController::viewDidLoad()
{
    auto root = view();
    root->setBackgroundColor(Qt::white);
    auto title = std::make_shared<platform::Label>(QRectF(0, 130, 1024, 80));
    title->setText(groupItem_ ? groupItem_->title() : QString());
    title->setFont(platform::Font::fontWithName(QStringLiteral("STHeitiSC-Light"), 24));
    title->setTextAlignment(platform::TextAlignment::Center);
    root->addSubview(title);
}

void FineExhibitViewController::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
}

void FineExhibitViewController::configNavigationBar()
{
    CustomNavigationController::installBackButton(*this);
}
