#pragma once

#include "study/ExtinctionButton.h"

#include "app/Help.h"
#include "model/ExtinctionItem.h"
#include "service/DataRequest.h"

#include "platform/ImageView.h"
#include "platform/PopoverController.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ExhibitInfoViewController;

// "百年灭绝物种", the extinct-species game of the look-and-study page: a
// zoomable world map with one pulsing marker per species the server lists.
// A marker opens the species' card in a popover; the card's link opens the
// encyclopaedia panel for the species over the map.
//
// The look-and-study page creates it, sets onOpenInfo and onCloseInfo (it
// slides its study button out while the panel is open) and adds it as a
// child screen whose 1024 x 658 view fills its content area.
class ExtinctionRouteViewController : public platform::ViewController,
                                      public NavigationBarConfiguring,
                                      public platform::ScrollViewDelegate {
public:
    explicit ExtinctionRouteViewController(QString nibName = QStringLiteral("ExtinctionRouteViewController"));
    ~ExtinctionRouteViewController() override;

    // Called once the encyclopaedia panel is open, and when it closes.
    void setOnOpenInfo(std::function<void()> callback) { onOpenInfo_ = std::move(callback); }
    void setOnCloseInfo(std::function<void()> callback) { onCloseInfo_ = std::move(callback); }

    // One marker per species, at the species' point of the map.
    void initializeUIWithExtinctions(const QList<ExtinctionItemPtr>& extinctions);
    void onExtinctionBt(ExtinctionButton& marker);

    const std::shared_ptr<platform::ScrollView>& sv() const { return sv_; }
    const std::shared_ptr<platform::PopoverController>& popover() const { return popover_; }
    const DataRequestPtr& requstExtinction() const { return requstExtinction_; }
    std::vector<std::shared_ptr<ExtinctionButton>> markers() const;

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    // NavigationBarConfiguring: the back arrow pops the host page.
    void configNavigationBar() override;
    void onMenuBt();
    // platform::ScrollViewDelegate
    std::shared_ptr<platform::View> viewForZoomingInScrollView(platform::ScrollView& scrollView) override;

private:
    void loadExtinctions();
    void openInfo(const ExtinctionItemPtr& extinction);

    std::shared_ptr<platform::ScrollView> sv_;
    std::shared_ptr<platform::PopoverController> popover_;
    std::shared_ptr<platform::View> mapView_;
    DataRequestPtr requstExtinction_;
    std::function<void()> onOpenInfo_;
    std::function<void()> onCloseInfo_;
};
