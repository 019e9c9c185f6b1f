#pragma once

#include "app/Help.h"
#include "model/ExhibitGroupItem.h"
#include "platform/ViewController.h"

#include <QString>

// The page of an exhibit group. The map pushes it for a tapped group point;
// it returns to the map by itself.
//
// Stand-in until the page itself is built: it keeps the group record and
// shows a titled page with the back arrow.
class FineExhibitViewController : public platform::ViewController, public NavigationBarConfiguring {
public:
    FineExhibitViewController(QString nibName, ExhibitGroupItemPtr groupItem);

    ExhibitGroupItemPtr groupItem() const { return groupItem_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;

private:
    ExhibitGroupItemPtr groupItem_;
};
