#pragma once

#include "model/MessageItem.h"

#include "platform/TableViewController.h"

#include <QList>

// A plain list of system or area messages, each row the message's title over
// its content. It shows the list it is given and loads nothing; no screen of
// the guide opens it yet (the personal summary only keeps the messages).
//
// The row's labels are found by tag: 1 title, 2 content.
class MessageList : public platform::TableViewController {
public:
    explicit MessageList(platform::TableViewStyle style = platform::TableViewStyle::Plain,
                         QList<MessageItemPtr> messages = {});

    const QList<MessageItemPtr>& datas() const { return datas_; }

    // platform::ViewController
    void viewDidLoad() override;
    // platform::TableViewDataSource
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    // platform::TableViewDelegate
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

private:
    QList<MessageItemPtr> datas_;
};
