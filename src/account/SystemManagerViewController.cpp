/*
 * Shows a white page with one centred title in the large system font, and nothing else.
 */
#include "account/SystemManagerViewController.h"

#include "platform/Font.h"
#include "platform/Label.h"

SystemManagerViewController::SystemManagerViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{
}

void SystemManagerViewController::viewDidLoad()
{
    auto root = view();
    root->setBackgroundColor(Qt::white);
    // Spans the 1024-point width, so centred alignment puts the title mid-screen.
    auto title = std::make_shared<platform::Label>(QRectF(0, 110, 1024, 80));
    title->setText(QStringLiteral("个人中心"));
    title->setFont(platform::Font::fontWithName(QStringLiteral("STHeitiSC-Light"), 24));
    title->setTextAlignment(platform::TextAlignment::Center);
    root->addSubview(title);
}
