#pragma once

#include "model/PageItem.h"
#include "model/PostItem.h"
#include "model/User.h"

#include "platform/IndexPath.h"
#include "platform/TableView.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class PullToRefresh;
class ScrollView;
class View;
} // namespace platform

// What the community home's post lists share.
namespace forumlists {

// A reply the server counted as a success may still hold no page (a code
// such as -2 without a result): the lists keep their rows then.
template <class Page> bool isPage(const Page& page) { return page && !page->currentPage().isNil(); }

// A pull-down header and a pull-up footer with the forum's texts. A header
// or footer the visitor drags away while it loads calls `giveUp` (when set).
std::shared_ptr<platform::PullToRefresh> attachRefresh(const std::shared_ptr<platform::ScrollView>& list,
                                                       std::function<void()> refresh, std::function<void()> more,
                                                       std::function<void()> giveUp = {});

// Appends a page's records to the rows and inserts exactly their rows,
// without animation; returns the page number the server reported.
template <class Record>
qint64 appendPage(QList<std::shared_ptr<Record>>& rows, const PageItem<Record>& page, platform::TableView& table)
{
    std::vector<platform::IndexPath> added;
    for (int i = 0; i < page.datas().size(); ++i)
        added.push_back(platform::IndexPath::forRow(int(rows.size()) + i, 0));
    rows.append(page.datas());
    table.insertRowsAtIndexPaths(added, platform::TableViewRowAnimation::None);
    return page.currentPage().longLongValue();
}

// Reloads the first page: through the pull-down header when it is idle, at
// once when it is already loading (the newer load's answer is the one that
// counts).
void startFirstPage(platform::PullToRefresh& refresh, const std::function<void()>& load);

// The view shown over an empty list: a picture with `text` under it,
// centred in `frame`; hidden (alpha 0) at first.
std::shared_ptr<platform::View> makeNoFoundView(const QRectF& frame, const QString& text);

// Removes the post with `post`'s id from the rows and its row from the
// table (the rows may have been reloaded since the delete began); false when
// it is no longer shown.
bool removePost(QList<PostItemPtr>& rows, const PostItem& post, platform::TableView& table);

// Whether the signed-in `user` wrote the post and the museum can delete
// posts of its channel.
bool isOwnDeletablePost(const PostItem& post, const UserPtr& user);

} // namespace forumlists
