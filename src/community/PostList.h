#pragma once

#include "community/PagedPostList.h"

// The signed-in visitor's own forum posts (type 0) or replies (type 1),
// across every channel, as the personal summary's "我的发帖" and "我的回帖"
// tabs show them (layout "PostList", inside a navigation controller of their
// own). A tapped entry loads its post and opens it with its replies; posts
// and replies of the channels the museum deletes in can be deleted.
class PostList : public PagedPostList {
public:
    static constexpr int kPosts = 0;
    static constexpr int kReplies = 1;

    // Any type other than 0 and 1 lists and deletes nothing.
    PostList(QString nibName, UserPtr postUser, int type);

    const UserPtr& postUser() const { return postUser_; }
    int listType() const { return listType_; }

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

private:
    UserPtr postUser_;
    int listType_ = kPosts;
};
