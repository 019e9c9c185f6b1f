#pragma once

#include "app/Help.h"
#include "model/InfoItem.h"
#include "model/SpecimenItem.h"
#include "platform/ViewController.h"

#include <QString>

// A specimen's look-and-study page. The map sets the specimen (which has look
// pictures or a look film) and the tapped point, then pushes the page; it
// returns to the map by itself.
//
// Stand-in until the page itself is built: it keeps what callers give it and
// shows a titled page with the back arrow.
class LookStudyViewController : public platform::ViewController, public NavigationBarConfiguring {
public:
    explicit LookStudyViewController(QString nibName = QStringLiteral("LookStudyViewController"));

    SpecimenItemPtr item() const { return item_; }
    void setItem(const SpecimenItemPtr& item) { item_ = item; }
    InfoItemPtr infoItem() const { return infoItem_; }
    void setInfoItem(const InfoItemPtr& infoItem) { infoItem_ = infoItem; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;
    void onMenuBt();

private:
    SpecimenItemPtr item_;
    InfoItemPtr infoItem_;
};
