#pragma once

#include "model/GameRecordItem.h"

#include "platform/Label.h"
#include "platform/TableView.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <memory>

// The visitor's completed treasure-hunt tasks: their number at the top and
// one row per record (picture, title, time used, day of completion, best
// record, level). A passive list: the personal summary hands it the records
// of its last load and makes a new one each time its games tab shows.
//
// The row's parts are found by tag: 1 picture, 6 title, 2 time used, 3 day,
// 4 best record, 5 level.
class GameStatisticalViewController : public platform::ViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate {
public:
    explicit GameStatisticalViewController(QString nibName = QStringLiteral("GameStatisticalViewController"),
                                           QList<GameRecordItemPtr> records = {});

    const QList<GameRecordItemPtr>& datas() const { return datas_; }

    std::shared_ptr<platform::Label> numberLabel() const { return numberLabel_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    // platform::TableViewDataSource
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    // platform::TableViewDelegate
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

private:
    QList<GameRecordItemPtr> datas_;
    std::shared_ptr<platform::Label> numberLabel_;
    std::shared_ptr<platform::TableView> tableView_;
};
