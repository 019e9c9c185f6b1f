#pragma once

#include "community/PagedPostList.h"

// The forum search: the posts of one catalog whose title holds a keyword, or
// that one visitor wrote. The community home slides it over its catalogs
// (layout "SearchList", with a close button, `onClose` and `needRefresh`
// set); the personal summary would show the visitor's questions to the
// experts with it (layout "SearchListNoneClose", no close button). A tapped
// post opens with its replies; the visitor's own posts can be deleted.
class SearchList : public PagedPostList {
public:
    // Catalogs searched: 1 interest groups, 2 activity party, 3 experts,
    // 4 snapshots and complaints.
    SearchList(QString nibName, QString keyword, UserPtr postUser, int catalogType);

    const QString& keyword() const { return keyword_; }
    const UserPtr& postUser() const { return postUser_; }
    int catalogType() const { return catalogType_; }

    // Searches again with new values; the first page replaces the rows.
    void searchWithKeyword(const QString& keyword, const UserPtr& postUser, int catalogType);

    std::function<void()> onClose() const { return onClose_; }
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
    void onCloseBt();
    // None in the layout without one.
    std::shared_ptr<platform::Button> closeBt() const { return closeBt_; }

    // platform::TableViewDataSource / TableViewDelegate
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

protected:
    DataRequestPtr pageRequest(long page, PageCallback callback) override;
    DataRequestPtr deleteRequest(const PostItemPtr& entry, const UserPtr& user, DeleteCallback callback) override;
    bool canDelete(const PostItem& entry) const override;
    void registerCells(platform::TableView& tableView) override;
    void openEntry(const PostItemPtr& entry) override;
    void buildHeading(platform::View& root) override;
    void layout() override;

private:
    QString keyword_;
    UserPtr postUser_;
    int catalogType_ = 0;
    std::function<void()> onClose_;
    std::shared_ptr<platform::Button> closeBt_;
};
