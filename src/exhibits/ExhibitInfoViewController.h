#pragma once

#include "app/Help.h"
#include "model/ExhibitItem.h"
#include "model/InfoItem.h"
#include "platform/ViewController.h"

#include <QString>

// The exhibit panel: details, comments, questions to experts and praise of an
// exhibit. Screens attach it as a child screen over their own view; it
// animates itself in when attached and takes itself away when closed (its
// top-bar close sign, through Help::dismissViewController).
//
// Stand-in until the panel itself is built: it keeps the two records and
// shows the exhibit's name on a plain panel.
class ExhibitInfoViewController : public platform::ViewController, public NavigationBarConfiguring {
public:
    static constexpr double kFadeDuration = 0.25;

    ExhibitInfoViewController(QString nibName, ExhibitItemPtr exhibit, InfoItemPtr infoItem);

    ExhibitItemPtr exhibitItem() const { return exhibitItem_; }
    InfoItemPtr infoItem() const { return infoItem_; }

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void willMoveToParentViewController(platform::ViewController* parent) override;
    void didMoveToParentViewController(platform::ViewController* parent) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;
    void onMenuBt();

private:
    ExhibitItemPtr exhibitItem_;
    InfoItemPtr infoItem_;
};
