#pragma once

#include "model/PostItem.h"
#include "model/User.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class PullToRefresh;
class View;
} // namespace platform

// What the community home's post lists share.
namespace forumlists {

// A reply the server counted as a success may still hold no page (a code
// such as -2 without a result): the lists keep their rows then.
template <class Page> bool isPage(const Page& page) { return page && !page->currentPage().isNil(); }

// Reloads the first page: through the pull-down header when it is idle, at
// once when it is already loading (the newer load's answer is the one that
// counts).
void startFirstPage(platform::PullToRefresh& refresh, const std::function<void()>& load);

// The view shown over an empty list: a picture with `text` under it,
// centred in `frame`; hidden (alpha 0) at first.
std::shared_ptr<platform::View> makeNoFoundView(const QRectF& frame, const QString& text);

// Where the post with `post`'s id is now, or -1.
int rowOfPost(const QList<PostItemPtr>& rows, const PostItem& post);

// Whether the signed-in `user` wrote the post and the museum can delete
// posts of its channel.
bool isOwnDeletablePost(const PostItem& post, const UserPtr& user);

} // namespace forumlists
