#pragma once

#include "platform/Button.h"
#include "platform/TableViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// One entry of the side menu: its picture and title.
struct MenuItem {
    QString iconName;
    QString title;
};
using MenuItemPtr = std::shared_ptr<MenuItem>;

// The map's side menu: a 220-point panel that slides in from the right edge
// under the top bar, with the seven features of the guide, one row each, and
// below them the link to the museum's web site. The map makes it once, as a
// child screen, and opens the chosen feature's screen from `selectedMenu`.
class MenuList : public platform::TableViewController {
public:
    MenuList();

    const QList<MenuItemPtr>& datas() const { return datas_; }
    const std::function<void(MenuItemPtr)>& selectedMenu() const { return selectedMenu_; }
    void setSelectedMenu(std::function<void(MenuItemPtr)> selectedMenu) { selectedMenu_ = std::move(selectedMenu); }

    // The bottom view's buttons.
    const std::shared_ptr<platform::Button>& aboutUsBt() const { return aboutUsBt_; }
    const std::shared_ptr<platform::Button>& officeWebBt() const { return officeWebBt_; }

    // The setting that holds the museum's web site.
    static const QString kWebSiteKey;

    // platform::ViewController
    void viewDidLoad() override;
    // platform::TableViewDataSource
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    // platform::TableViewDelegate
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    void onAboutUsBt();
    void onOfficeWebBt();

private:
    void initializeTableView();
    void initializeBottomView();

    QList<MenuItemPtr> datas_;
    std::function<void(MenuItemPtr)> selectedMenu_;
    std::shared_ptr<platform::Button> aboutUsBt_;
    std::shared_ptr<platform::Button> officeWebBt_;
};
