// Pictures and films of the server, picture uploads, picture sizes of posts
// and the share screen.
#include "service/DataManager.h"

#include "model/PostItem.h"
#include "platform/ImageChecks.h"
#include "platform/ProgressHUD.h"
#include "platform/ShareService.h"
#include "platform/Window.h"
#include "service/DataDownloadCache.h"
#include "service/Endpoint.h"
#include "service/RemoteImageSize.h"
#include "service/Transfer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QSizeF>
#include <QThreadPool>

#include <algorithm>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcPictures, "museum.pictures", QtWarningMsg)

namespace {

QString pictureAddress(const QString& path)
{
    if (path.isNull()) {
        return QString();
    }
    return endpoint::format(QStringLiteral("%@museum/%@"), {DataManager::shareDataManager().serverAddress(), path});
}

QString uploadAddress()
{
    return endpoint::format(QStringLiteral("%@%@"),
                            {DataManager::shareDataManager().serverAddress(), DataManager::kUploadPath});
}

// The upload's file part, as the server reads it.
struct UploadPart {
    QString key = QStringLiteral("imgfile");
    QString fileName = QStringLiteral("testImage1.jpg");
    QString contentType = QStringLiteral("image/jpeg");
};

QString uploadFailureText() { return QStringLiteral("图片上传失败"); }

// What the upload's file part leaves for its picture in a request's body.
qint64 uploadRoom()
{
    const UploadPart part;
    return DataRequest::requestWithURL(QUrl())->roomForFilePart(part.key, part.fileName, part.contentType);
}

// The bound an upload's JPEG may not pass, and what the bound is, for the
// line of a picture refused for it: what the guide reads of a picture, so
// that what it uploads is what it shows back (a larger one would be cut as
// it was fetched), unless a request's body leaves less.
struct UploadBound {
    qint64 bytes = 0;
    QString what;
};

const UploadBound& uploadBound()
{
    static const UploadBound bound = [] {
        const qint64 room = uploadRoom();
        if (Transfer::kPictureLimit <= room) {
            const QString mb = QString::number(Transfer::kPictureLimit >> 20);
            return UploadBound{Transfer::kPictureLimit, mb + QStringLiteral(" MB of a picture the guide downloads")};
        }
        const QString mb = QString::number(DataRequest::kBodyLimit >> 20);
        return UploadBound{room, mb + QStringLiteral(" MB of a request's body")};
    }();
    return bound;
}

// Whether a picture is refused before anything of it is sent: one of which
// no JPEG within its bound could be made, and, whatever made it, one whose
// JPEG passes the upload's.
bool mayNotBeUploaded(const platform::PictureToSend& picture)
{
    return picture.passedBound || picture.jpeg.size() > uploadBound().bytes;
}

// Why a picture was not uploaded: one line, for the keeper.
QString uploadRefusal(const platform::PictureToSend& picture)
{
    return QStringLiteral("a picture of %1 x %2 pixels was not uploaded: no JPEG of it is within the bound of %3")
        .arg(QString::number(picture.pixels.width()), QString::number(picture.pixels.height()), uploadBound().what);
}

void addUploadPart(const DataRequestPtr& request, const QByteArray& jpeg)
{
    const UploadPart part;
    endpoint::addFilePart(request, jpeg, part.key, part.fileName, part.contentType);
}

// An upload whose picture was refused before any body was made: a request
// to the upload's address that, once started, fails at the next pass of the
// event loop and sends nothing. It carries the request core's defaults for
// its message, which a caller may change as for any upload; it shows no
// overlay, as there is nothing to wait for.
DataRequestPtr refusedUploadRequest(const QString& why)
{
    DataRequestPtr request = DataRequest::requestWithURL(endpoint::makeURL(uploadAddress()));
    request->refuse(why);
    request->setShowError(true);
    request->setErrorDur(QVDataManager::kDefaultErrorDur);
    return request;
}

// A refused upload's end: the upload's own message where its flags let it
// show (its one line the request said as it failed, with `why`). Not the
// network error of the request core, whose hooks it never passes: no
// request went out.
void tellRefusal(const RequestCoreFlags& flags)
{
    if (flags.showError()) {
        DataManager::showMessage(uploadFailureText(), flags.errorDur());
    }
}

void setOverlayMode(const std::shared_ptr<platform::ProgressHUD>& hud, int mode)
{
    if (hud) {
        hud->setMode(mode);
    }
}

// What the outside pictures' thread made of a request's answers, in their
// order: a picture each (null for data that is none) and why it was
// refused (empty for a picture).
struct Decoded {
    QList<platform::Image> pictures;
    QStringList refusals;
};

// Decodes the pictures in `data` on the outside pictures' thread, each in
// the room taken for it here, on the main thread, and hands them to `done`
// on the main thread in their order, where they are also let go. Requests
// hand their answers over with it as they finish, so their callbacks come
// in the order they did. Nothing is written: the caller knows where each
// came from.
void decodeOffTheMainThread(const QList<QByteArray>& data, std::function<void(Decoded)> done)
{
    QList<platform::PictureRoom> rooms;
    for (const QByteArray& bytes : data) {
        rooms.append(platform::Image::roomForData(bytes));
    }
    platform::pictureDecodingPool().start([data, rooms, done = std::move(done)]() mutable {
        Decoded decoded;
        for (qsizetype i = 0; i < data.size(); ++i) {
            QString refusal;
            decoded.pictures.append(platform::Image::imageWithData(data[i], rooms[i], 1.0, &refusal));
            decoded.refusals.append(refusal);
        }
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [done = std::move(done), decoded = std::move(decoded)] { done(decoded); }, Qt::QueuedConnection);
        }
    });
}

// The one line for a picture of the server's that is none, once for its
// address in the run.
void warnOfRefusal(const DataRequestPtr& request, const QString& refusal)
{
    platform::warnPictureOnce(request->consoleAddress(), refusal);
}

// A picture that did not decode: the server's is not kept, to be taken for a
// picture next time, and its refusal is told once for its address. A
// request that got no answer (a batch's member failed or cancelled) leaves
// the download cache as it is.
void dropUndecoded(const DataRequestPtr& request, const QString& refusal)
{
    if (!request->complete()) {
        return;
    }
    if (const auto cache = request->downloadCache()) {
        cache->removeCachedDataForURL(request->url());
    }
    warnOfRefusal(request, refusal);
}

bool isGifPath(const DataRequestPtr& request)
{
    return QFileInfo(request->url().path()).suffix().toLower() == QLatin1String("gif");
}

} // namespace

QString DataManager::getImageURLWithPath(const QString& path) { return pictureAddress(path); }

QString DataManager::getMovieURLWithPath(const QString& path) { return pictureAddress(path); }

DataRequestPtr DataManager::loadPicWithPath(const QString& path, PictureCallback callback)
{
    // Decoded off the main thread between the answer's arrival and the
    // request's report.
    auto decoded = std::make_shared<platform::Image>();
    DataRequestPtr request = QVDataManager::requestWithURL(
        endpoint::makeURL(pictureAddress(path)), [callback, decoded](const DataRequestPtr& request, bool ok) {
            platform::Image picture;
            if (ok) {
                picture = std::exchange(*decoded, platform::Image());
                // Bytes that are no picture are no success either.
                ok = !picture.isNull();
                if (!ok) {
                    qCInfo(lcPictures).noquote() << "the picture at" << request->consoleAddress() << "does not decode";
                }
            }
            if (callback) {
                callback(picture, ok);
            }
        });
    request->setFinishingBlock([decoded](const DataRequestPtr& answered, std::function<void()> done) {
        std::weak_ptr<DataRequest> weak = answered;
        decodeOffTheMainThread({answered->responseData()}, [decoded, weak, done = std::move(done)](const Decoded& made) {
            const DataRequestPtr request = weak.lock();
            if (request && made.pictures.value(0).isNull()) {
                // A stored picture that does not decode (damaged on the disk
                // without its length changing) would otherwise stand for the
                // server's as long as it is kept: the server is asked again.
                if (request->didUseCachedResponse() && request->refuseStoredAnswer()) {
                    return;
                }
                // Nor is the server's kept, to be taken for a picture next
                // time.
                dropUndecoded(request, made.refusals.value(0));
            }
            *decoded = made.pictures.value(0);
            done();
            // Not kept by a request cancelled meanwhile.
            *decoded = platform::Image();
        });
    });
    request->setCache(true);
    setOverlayMode(request->hud(), platform::ProgressHUD::Indeterminate);
    return request;
}

DataQueuePtr DataManager::loadPicsWithPaths(const QStringList& paths, PicturesCallback callback)
{
    if (paths.isEmpty()) {
        if (callback) {
            callback({}, false);
        }
        return nullptr;
    }
    std::vector<DataRequestPtr> requests;
    requests.reserve(paths.size());
    for (const QString& path : paths) {
        requests.push_back(DataRequest::requestWithURL(endpoint::makeURL(pictureAddress(path))));
    }
    // A GIF is handed over as its data (its frames are decoded where it is
    // shown), once its first frame has shown that it is a picture.
    const auto gather = [](const std::vector<DataRequestPtr>& requests, const QList<platform::Image>& decoded) {
        QList<LoadedPicture> pictures;
        for (size_t i = 0; i < requests.size(); ++i) {
            if (decoded.value(qsizetype(i)).isNull()) {
                continue;
            }
            if (isGifPath(requests[i])) {
                pictures.append(requests[i]->responseData());
            } else {
                pictures.append(decoded.value(qsizetype(i)));
            }
        }
        return pictures;
    };
    // Decoded off the main thread between the last answer and the batch's
    // report.
    auto decoded = std::make_shared<std::optional<QList<platform::Image>>>();
    DataQueuePtr queue = requestWithRequests(requests, [callback, decoded, gather](const DataQueuePtr& queue, bool ok) {
        QList<LoadedPicture> pictures;
        if (ok) {
            if (!decoded->has_value()) {
                // Completed along with a failure of its last request,
                // without the finishing work: decoded here.
                QList<platform::Image> here;
                for (const DataRequestPtr& request : queue->requests()) {
                    QString refusal;
                    const QByteArray data = request->responseData();
                    here.append(platform::Image::imageWithData(data, platform::Image::roomForData(data), 1.0, &refusal));
                    if (here.last().isNull()) {
                        dropUndecoded(request, refusal);
                    }
                }
                *decoded = here;
            }
            pictures = gather(queue->requests(), **decoded);
        }
        decoded->reset();
        if (callback) {
            callback(pictures, ok);
        }
    });
    std::weak_ptr<DataQueue> weak = queue;
    queue->setFinishingBlock([weak, decoded](std::function<void()> done) {
        const DataQueuePtr answered = weak.lock();
        if (!answered) {
            return;
        }
        QList<QByteArray> data;
        for (const DataRequestPtr& request : answered->requests()) {
            data.append(request->responseData());
        }
        decodeOffTheMainThread(data, [decoded, weak, done = std::move(done)](const Decoded& made) {
            if (const DataQueuePtr queue = weak.lock()) {
                const std::vector<DataRequestPtr>& requests = queue->requests();
                // A stored picture that does not decode (damaged on the disk
                // without its length changing) would otherwise be left out
                // of the batch for as long as it is kept: the server is asked
                // again, and the batch finished again with its answers.
                std::vector<DataRequestPtr> damaged;
                for (size_t i = 0; i < requests.size(); ++i) {
                    if (made.pictures.value(qsizetype(i)).isNull() && requests[i]->didUseCachedResponse()) {
                        damaged.push_back(requests[i]);
                    }
                }
                if (!damaged.empty() && queue->refuseStoredAnswers(damaged)) {
                    return;
                }
                for (size_t i = 0; i < requests.size(); ++i) {
                    if (made.pictures.value(qsizetype(i)).isNull()) {
                        dropUndecoded(requests[i], made.refusals.value(qsizetype(i)));
                    }
                }
            }
            *decoded = made.pictures;
            done();
            // Not kept by a batch cancelled meanwhile.
            decoded->reset();
        });
    });
    setOverlayMode(queue->hud(), platform::ProgressHUD::AnnularDeterminate);
    return queue;
}

qint64 DataManager::uploadLimit() { return uploadBound().bytes; }

platform::PictureToSend::Making DataManager::uploadMaking(const QSize& shownPixels)
{
    return {shownPixels, uploadLimit()};
}

DataRequestPtr DataManager::postPic(const platform::PictureToSend& picture, PicPathCallback callback)
{
    if (mayNotBeUploaded(picture)) {
        DataRequestPtr refused = refusedUploadRequest(uploadRefusal(picture));
        std::weak_ptr<DataRequest> weak = refused;
        refused->setFailedBlock([weak, callback] {
            if (const DataRequestPtr request = weak.lock(); request && !request->isCancelled()) {
                tellRefusal(*request);
            }
            if (callback) {
                callback(QString(), false);
            }
        });
        return refused;
    }
    DataRequestPtr request =
        requestWithURL(endpoint::makeURL(uploadAddress()), [callback](const DataRequestPtr& request, bool ok) {
            if (!ok) {
                if (callback) {
                    callback(QString(), false);
                }
                return;
            }
            convertToPicPathWithRequest(request, [callback](QString path, bool parsed) {
                if (callback) {
                    callback(parsed ? path : QString(), parsed);
                }
            });
        });
    addUploadPart(request, picture.jpeg);
    return request;
}

DataQueuePtr DataManager::postPics(const QList<platform::PictureToSend>& pictures, PicPathsCallback callback)
{
    const auto tooLarge = std::find_if(pictures.cbegin(), pictures.cend(), mayNotBeUploaded);
    if (tooLarge != pictures.cend()) {
        // None of the post's pictures goes out.
        DataQueuePtr refused = DataQueue::queue();
        refused->setRequests({refusedUploadRequest(uploadRefusal(*tooLarge))});
        refused->setShowError(true);
        refused->setErrorDur(QVDataManager::kDefaultErrorDur);
        std::weak_ptr<DataQueue> weak = refused;
        // Its one request's failure ends the batch (and completes it,
        // which tells nothing more).
        refused->setRequestFailedBlock([weak, callback](const DataRequestPtr& failed) {
            if (const DataQueuePtr queue = weak.lock(); queue && failed && !failed->isCancelled()) {
                tellRefusal(*queue);
            }
            if (callback) {
                callback({}, false);
            }
        });
        return refused;
    }
    std::vector<DataRequestPtr> requests;
    requests.reserve(pictures.size());
    for (const platform::PictureToSend& picture : pictures) {
        DataRequestPtr request = DataRequest::requestWithURL(endpoint::makeURL(uploadAddress()));
        addUploadPart(request, picture.jpeg);
        requests.push_back(request);
    }
    return requestWithRequests(requests, [callback](const DataQueuePtr& queue, bool ok) {
        if (!ok) {
            if (callback) {
                callback({}, false);
            }
            return;
        }
        QStringList paths;
        bool allOk = true;
        for (const DataRequestPtr& request : queue->requests()) {
            request->setShowError(queue->showError());
            request->setErrorDur(queue->errorDur());
            convertToPicPathWithRequest(request, [&](QString path, bool parsed) {
                if (parsed && !path.isEmpty()) {
                    paths.append(path);
                } else {
                    allOk = false;
                }
            });
        }
        if (callback) {
            callback(paths, allOk);
        }
    });
}

void DataManager::convertToPicPathWithRequest(const DataRequestPtr& request, PicPathCallback callback)
{
    convertToJsonWithRequest(request, [&](const QJsonObject& json, const QString&, bool ok) {
        QString path;
        if (ok) {
            try {
                const model::Value result = model::value(json, QStringLiteral("result"));
                ok = !result.isNil();
                path = result.stringValue();
            } catch (const model::ReadError&) {
                ok = false;
            }
        }
        if (!ok) {
            path.clear();
            endpoint::reportFailure(request.get(), uploadFailureText());
        }
        if (callback) {
            callback(path, ok);
        }
    });
}

void DataManager::loadPicsWithPosts(const QList<PostItemPtr>& posts, PictureSizesCallback callback)
{
    QStringList addresses;
    for (const PostItemPtr& post : posts) {
        if (post && !post->picPaths().isEmpty()) {
            addresses.append(pictureAddress(post->picPaths().first()));
        }
    }
    // No post with a picture: nothing to probe, the (empty) answer is ready.
    if (addresses.isEmpty()) {
        if (callback) {
            callback({}, true);
        }
        return;
    }
    const int expected = int(addresses.size());
    auto entries = std::make_shared<QList<QVariantMap>>();
    for (const QString& address : addresses) {
        RemoteImageSize::requestSizeFor(
            endpoint::makeURL(address), [entries, expected, callback](const QUrl& url, const QSizeF& size) {
                entries->append({{QStringLiteral("imageSize"), size}, {QStringLiteral("imageUrl"), url.path()}});
                if (entries->size() == expected && callback) {
                    callback(*entries, true);
                }
            });
    }
}

void DataManager::shareWithTitle(const QString& title, const QString& content, const QString& picPath,
                                 const std::shared_ptr<platform::View>& view)
{
    platform::ShareContent share;
    share.content = content;
    share.title = title;
    share.imageUrl = picPath.isNull() ? QString() : getImageURLWithPath(picPath);
    share.mediaType = 2;
    platform::ShareService::shared().showShareView(
        platform::ShareType::Any, view.get(), platform::PopoverArrowDirection::Up, share, true,
        [](platform::ShareType, platform::ShareResponseState state, const QString&) {
            platform::Window* key = platform::Window::keyWindow();
            if (!key) {
                return;
            }
            auto hud = platform::ProgressHUD::create(key);
            hud->setMode(platform::ProgressHUD::Text);
            hud->setRemoveFromSuperViewOnHide(true);
            if (state == platform::ShareResponseState::Success) {
                hud->setLabelText(QStringLiteral("发表成功"));
            } else if (state == platform::ShareResponseState::Fail) {
                hud->setLabelText(QStringLiteral("发布失败, 请稍后再试"));
            }
            if (auto window = key->sharedView()) {
                window->addSubview(hud);
            } else {
                key->addSubview(hud);
            }
            hud->show(true);
            hud->hide(true, 2.0);
        });
}
