#pragma once

#include "service/DataManager.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/View.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// What the exhibit screens share: how they run their picture loads, the
// praise box of the exhibit panel and the exhibit-group page, and the
// encyclopaedia's article addresses.
namespace exhibits {

// Drops a kept request and cancels it (a cancelled one calls back as failed).
inline void cancelRequest(DataRequestPtr& request)
{
    if (auto running = std::move(request))
        running->cancel();
}

// Lets a request's callback tell a cancellation (which changes nothing)
// from a failure. Copies share what they watch.
class CancelWatch {
public:
    DataRequestPtr watch(DataRequestPtr request) const
    {
        *request_ = request;
        return request;
    }
    bool cancelled() const
    {
        const auto request = request_->lock();
        return request && request->isCancelled();
    }

private:
    std::shared_ptr<std::weak_ptr<DataRequest>> request_ = std::make_shared<std::weak_ptr<DataRequest>>();
};

// A picture through the download cache with no progress overlay; the error
// display as the screen wants it. Started, for the screen to keep. The
// callback gets the picture and whether it came from the download cache.
using PictureArrival = std::function<void(const platform::Image& picture, bool cached)>;
DataRequestPtr startPictureLoad(const QString& path, bool showError, PictureArrival arrival);

// The middle of the picture in the proportions of `box`, at the scale that
// fills `box`, for buttons whose picture shows at its own size.
platform::Image aspectFilled(const platform::Image& picture, const QSizeF& box);

// The middle of the picture in the proportions of `box`, for views that
// stretch their picture.
QImage croppedToAspect(const QImage& picture, const QSizeF& box);

// The praise box in the top right corner of a scrolling page: a picture with
// the praise button, whose title is the count. Its owner pins it to the
// visible area by translating it with the content offset.
struct PraiseBox {
    std::shared_ptr<platform::View> view;
    std::shared_ptr<platform::Button> button;
};
// Made at the right edge of a container `containerWidth` wide.
PraiseBox makePraiseBox(double containerWidth);
// The count as the server sent it ("result"), as the button's title;
// nothing for an answer that holds no count.
void showPraiseCount(platform::Button& button, const QJsonValue& result);
// Loads the point's praise count, or praises the point once more, with no
// overlay and no message. Started, for the owner to keep; the count the
// server answers lands on the button while the button lives, and a failure
// leaves the title as it was.
enum class PraiseAction { Load, Post };
DataRequestPtr startPraise(PraiseAction action, const InfoItemPtr& point,
                           const std::shared_ptr<platform::Button>& button);

// The encyclopaedia's article about `key`: the key goes in as one path
// segment, UTF-8 percent-encoded, so that "/", "?" or "#" in a name cannot
// change the address. Empty for no key, or when the configured base is no
// web address.
QUrl encyclopaediaURL(const QString& key);
// The settings key of the encyclopaedia's article base ("http://<host>/wiki/").
inline constexpr const char* kEncyclopaediaBaseKey = "EncyclopaediaBase";

} // namespace exhibits
