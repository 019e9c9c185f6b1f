#pragma once

#include "app/Help.h"
#include "model/ExhibitGroupItem.h"
#include "model/ExhibitItem.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// The page of an exhibit group (a group point of the map): the group's large
// picture, title and description, then its exhibits as a grid of circular
// pictures with their names; a tap opens the exhibit panel over the page. A
// praise box keeps to the top right corner while the content scrolls under
// it. The map pushes it; the back arrow returns.
class FineExhibitViewController : public platform::ViewController,
                                  public NavigationBarConfiguring,
                                  public platform::ScrollViewDelegate {
public:
    FineExhibitViewController(QString nibName, ExhibitGroupItemPtr groupItem);

    ExhibitGroupItemPtr groupItem() const { return groupItem_; }
    const QList<ExhibitItemPtr>& relatedExhibits() const { return relatedExhibits_; }

    std::shared_ptr<platform::View> contentView() const { return contentView_; }
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
    std::shared_ptr<platform::ImageView> imageView() const { return imageView_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> detailLabel() const { return detailLabel_; }
    std::shared_ptr<platform::View> praiseView() const { return praiseView_; }
    std::shared_ptr<platform::Button> praiseBt() const { return praiseBt_; }
    // The grid, in list order.
    const std::vector<std::shared_ptr<platform::Button>>& exhibitButtons() const { return exhibitButtons_; }
    const std::vector<std::shared_ptr<platform::Label>>& exhibitLabels() const { return exhibitLabels_; }
    DataRequestPtr requestImage() const { return requestImage_; }
    DataRequestPtr requestRelation() const { return requestRelation_; }
    DataRequestPtr requestPraise() const { return requestPraise_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;
    // platform::ScrollViewDelegate
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

    void onMenuBt();
    void onExhibitBt(platform::Control& sender);
    void onPraiseBt();

private:
    void initializeFineExhibit();
    void showExhibits(const QList<ExhibitItemPtr>& exhibits);
    void loadExhibitPicture(const std::shared_ptr<platform::Button>& button, const QString& path);

    ExhibitGroupItemPtr groupItem_;
    QList<ExhibitItemPtr> relatedExhibits_;
    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<platform::ScrollView> scrollView_;
    std::shared_ptr<platform::ImageView> imageView_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> detailLabel_;
    std::shared_ptr<platform::View> praiseView_;
    std::shared_ptr<platform::Button> praiseBt_;
    std::vector<std::shared_ptr<platform::Button>> exhibitButtons_;
    std::vector<std::shared_ptr<platform::Label>> exhibitLabels_;
    DataRequestPtr requestImage_;
    DataRequestPtr requestRelation_;
    DataRequestPtr requestPraise_;
};
