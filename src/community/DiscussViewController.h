#pragma once

#include "app/Help.h"
#include "platform/ViewController.h"

#include <QString>

// The community home, opened from the map's side menu; it hands nothing
// back. For now a titled page with the back arrow.
class DiscussViewController : public platform::ViewController, public NavigationBarConfiguring {
public:
    explicit DiscussViewController(QString nibName = QStringLiteral("DiscussViewController"));

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;
};
