#pragma once

#include "model/ExhibitItem.h"

#include "platform/TableViewController.h"

#include <QList>

#include <functional>

// A table of exhibits, one 160-point row each with the exhibit's round
// picture and its name; selecting a row reports the exhibit through
// `onClick`. A ready component: it shows `datas` as its owner set them.
class ExhibitList : public platform::TableViewController {
public:
    ExhibitList(platform::TableViewStyle style, QList<ExhibitItemPtr> exhibits);

    const QList<ExhibitItemPtr>& datas() const { return datas_; }
    void setDatas(QList<ExhibitItemPtr> datas) { datas_ = std::move(datas); }
    void setOnClick(std::function<void(ExhibitItemPtr)> onClick) { onClick_ = std::move(onClick); }

    static constexpr double kRowHeight = 160;
    static constexpr int kPictureTag = 1;
    static constexpr int kNameTag = 2;

    // platform::ViewController
    void viewDidLoad() override;
    // platform::TableViewDataSource
    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    // platform::TableViewDelegate
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

private:
    QList<ExhibitItemPtr> datas_;
    std::function<void(ExhibitItemPtr)> onClick_;
};
