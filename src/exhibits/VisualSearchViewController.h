#pragma once

#include "app/Help.h"
#include "model/ExhibitItem.h"
#include "model/InfoItem.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/ScrollView.h"
#include "platform/TableView.h"
#include "platform/TextField.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ResultViewController;

// The keyword search of the collection ("藏品零距离" of the side menu). While
// the visitor types, suggestions headed "你是否想找" slide in; a suggestion or
// the search button shows the exhibit as the animated result. From the
// result the visitor may ask where the exhibit stands: the screen hands its
// position to `onLocate` and pops itself. The exhibit last shown at the
// result's centre is shown again whenever the screen opens.
class VisualSearchViewController : public platform::ViewController,
                                   public NavigationBarConfiguring,
                                   public platform::TextFieldDelegate,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate {
public:
    explicit VisualSearchViewController(QString nibName = QStringLiteral("VisualSearchViewController"));
    ~VisualSearchViewController() override;

    // Set by the map: gets the exhibit's floor, point, name, English name
    // and icon, then the screen pops.
    const std::function<void(InfoItemPtr)>& onLocate() const { return onLocate_; }
    void setOnLocate(std::function<void(InfoItemPtr)> onLocate) { onLocate_ = std::move(onLocate); }

    const QList<ExhibitItemPtr>& tips() const { return tips_; }
    std::shared_ptr<platform::View> contentView() const { return contentView_; }
    std::shared_ptr<platform::ScrollView> searchSV() const { return searchSV_; }
    std::shared_ptr<platform::TextField> searchTextField() const { return searchTextField_; }
    std::shared_ptr<platform::Button> searchBt() const { return searchBt_; }
    std::shared_ptr<platform::TableView> tipTableView() const { return tipTableView_; }
    std::shared_ptr<platform::View> noFoundView() const { return noFoundView_; }
    std::shared_ptr<ResultViewController> resultVC() const { return resultVC_; }
    DataRequestPtr requestDetail() const { return requestDetail_; }
    DataRequestPtr requestKeyword() const { return requestKeyword_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;
    // platform::TextFieldDelegate
    bool textFieldShouldReturn(platform::TextField& textField) override;
    // platform::TableViewDataSource
    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    // platform::TableViewDelegate
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView& tableView, int section) override;
    double heightForHeaderInSection(platform::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    void onSearchKeyChange(platform::TextField& sender);
    void onSearchBt();
    void onMenuBt();

    void showTipList();
    void hideTipListWithAnimaition(bool animated);
    void showNoFound();
    void hideNoFound();
    void addResultWithExhibitItem(const ExhibitItemPtr& item);
    void removeResultVC();

private:
    void buildContent();
    void buildSearchArea();
    void addKeyboard();
    void removeKeyboard();
    void onKeyboardShow(const QRectF& keyboardBounds);
    void onKeyboardHide();
    void locate(const InfoItemPtr& item);

    // Acted on by the typing handler; none before the first edit.
    std::optional<QString> currentKey_;
    QList<ExhibitItemPtr> tips_;
    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<platform::ScrollView> searchSV_;
    std::shared_ptr<platform::TextField> searchTextField_;
    std::shared_ptr<platform::Button> searchBt_;
    std::shared_ptr<platform::TableView> tipTableView_;
    std::shared_ptr<platform::View> noFoundView_;
    std::shared_ptr<ResultViewController> resultVC_;
    DataRequestPtr requestDetail_;
    DataRequestPtr requestKeyword_;
    std::function<void(InfoItemPtr)> onLocate_;
};
