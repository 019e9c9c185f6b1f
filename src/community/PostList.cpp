/*
 * Lists the visitor's posts or replies by filling in `PagedPostList`'s hooks. `listType_` chooses
 * the data manager calls for loading and deleting, and whether the second line shows a reply's
 * text or a post's reply count. Each cell is a `PostCell` of fixed height. Opening an entry first
 * loads its full post, then pushes the post with its replies onto the navigation controller.
 */
#include "community/PostList.h"

#include "community/PostCell.h"
#include "community/ReplyViewController.h"
#include "service/DataManager.h"

#include "platform/DateFormat.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"

namespace {

struct PostListStyle {
    QString replies = QStringLiteral("已有回复%1条");
    QString noReplies = QStringLiteral("已有回复 0 条");
    QString dateFormat = QStringLiteral("yyyy-MM-dd");
};

const PostListStyle& postListStyle()
{
    static const PostListStyle s;
    return s;
}

// Assumes the view under `tag` is a `PostCell` label. Tags 1, 4 and 5 are the ones the cell
// creates.
void setText(const platform::TableViewCell& cell, int tag, const QString& text)
{
    std::static_pointer_cast<platform::Label>(cell.contentView()->viewWithTag(tag))->setText(text);
}

} // namespace

PostList::PostList(QString nibName, UserPtr postUser, int type)
    : PagedPostList(std::move(nibName))
    , postUser_(std::move(postUser))
    , listType_(type)
{}

DataRequestPtr PostList::pageRequest(long page, PageCallback callback)
{
    // Both kinds are paged by `kPageSize` for `postUser_`, whoever is signed in.
    if (listType_ == kPosts)
        return DataManager::loadPostWithUser(postUser_, page, kPageSize, std::move(callback));
    if (listType_ == kReplies)
        return DataManager::loadReplyWithUser(postUser_, page, kPageSize, std::move(callback));
    // Any other type asks for nothing, so the base class ends the load as a failed one.
    return nullptr;
}

DataRequestPtr PostList::deleteRequest(const PostItemPtr& entry, const UserPtr& user, DeleteCallback callback)
{
    if (listType_ == kPosts)
        return DataManager::deleteWithPostItem(entry, user, std::move(callback));
    if (listType_ == kReplies)
        return DataManager::deleteReplyWithPostItem(entry, user, std::move(callback));
    // No request means the base class leaves the row as it is.
    return nullptr;
}

bool PostList::canDelete(const PostItem& entry) const
{
    // The museum deletes posts and replies of these channels only; comments
    // on exhibits (5, 55) are never offered.
    const int channel = entry.postType();
    // Both conditions must hold: a list of another type offers no delete on any entry.
    return (listType_ == kPosts || listType_ == kReplies) &&
           (channel == PostItem::InterestGroupChannel || channel == PostItem::ExpertChannel ||
            channel == PostItem::TakePhotoChannel);
}

void PostList::registerCells(platform::TableView& tableView)
{
    tableView.registerCell(QStringLiteral("PostCell"),
                           [](const QString& id) { return std::make_shared<PostCell>(id); });
}

double PostList::heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    return PostCell::kHeight;
}

std::shared_ptr<platform::TableViewCell> PostList::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                         const platform::IndexPath& indexPath)
{
    const PostListStyle& s = postListStyle();
    auto cell = tableView.dequeueReusableCell(QStringLiteral("PostCell"), indexPath);
    const PostItem& entry = *datas()[indexPath.row];
    setText(*cell, 1, entry.title());
    QString line;
    if (listType_ == kReplies) {
        line = entry.content();
    } else {
        const qint64 replies = entry.replyTotal().longLongValue();
        // A reply count of 1 or more is put into `replies`. Zero, or a value that reads as less
        // than 1, shows `noReplies`.
        line = replies >= 1 ? s.replies.arg(replies) : s.noReplies;
    }
    setText(*cell, 4, line);
    // An entry without a valid date leaves the date label empty, not showing the text of a cell
    // reused before.
    setText(*cell, 5, entry.date().isValid() ? platform::DateFormat::format(entry.date(), s.dateFormat) : QString());
    return cell;
}

void PostList::openEntry(const PostItemPtr& entry)
{
    // The entry is a summary (a reply's is the reply): the post is loaded
    // first, by the entry's id and channel.
    const std::weak_ptr<PostList> weak = sharedAs<PostList>();
    auto request = DataManager::loadPostWithReply(entry, [weak](PostItemPtr post, bool ok) {
        auto self = weak.lock();
        // A failed or empty answer, or a list already gone, opens nothing.
        if (!self || !ok || !post)
            return;
        // The post opens only when the list is inside a navigation controller.
        if (auto* navigation = self->navigationController())
            navigation->pushViewController(
                std::make_shared<ReplyViewController>(QStringLiteral("ReplyViewController"), post, nullptr), true);
    });
    request->setHudSuperView(view());
    request->startAsynchronous();
}
