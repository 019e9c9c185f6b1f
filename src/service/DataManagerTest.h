#pragma once

#include "model/User.h"
#include "platform/TableViewController.h"

#include <QString>
#include <QStringList>

#include <memory>

// A developer's screen that fires server operations one row at a time with
// fixed test values and writes what comes back to the log (category
// "museum.debug"). Most rows only make their request and drop it; the rows
// that send are listed in sentRows(). Nothing in the guide shows it: the
// program opens it as its only screen when started with --debug-screen.
class DataManagerTest : public platform::TableViewController {
public:
    explicit DataManagerTest(platform::TableViewStyle style = platform::TableViewStyle::Plain);
    ~DataManagerTest() override;

    // The row titles, set when the view loads.
    const QStringList& datas() const { return datas_; }

    void viewDidLoad() override;
    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    // The test account, made fresh for every tap from the settings
    // (account name, also its password; e-mail; mobile).
    static UserPtr testUser();
    static constexpr const char* kAccountKey = "DebugTestAccount";
    static constexpr const char* kMailKey = "DebugTestMail";
    static constexpr const char* kMobileKey = "DebugTestMobile";

    static QStringList rowTitles();

private:
    QStringList datas_;
};
