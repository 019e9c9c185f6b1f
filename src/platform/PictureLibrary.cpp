#include "platform/PictureLibrary.h"

#include "platform/ImageChecks.h"
#include "platform/LastingPool.h"
#include "platform/PlainFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThreadPool>

#include <algorithm>

namespace platform {

namespace {

// The library's work runs on a pool of its own: Qt's global pool is the
// painting's (its one thread splits the main thread's large fills), which
// would wait behind a folder of thumbnails.
QThreadPool& libraryPool()
{
    static QThreadPool* const pool =
        makeLastingPool(QStringLiteral("picture library"), PictureLibrary::kThumbnailsAtOnce);
    return *pool;
}

// Hands `fn` to the main thread, unless the program is closing.
void onMainThread(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && !QCoreApplication::closingDown())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

// What a picture file may be called: the formats the picture loader reads.
QSet<QString> pictureSuffixes()
{
    QSet<QString> suffixes;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        suffixes.insert(QString::fromLatin1(format).toLower());
    suffixes.insert(QStringLiteral("jpg"));
    return suffixes;
}

bool isInside(const QString& root, const QString& canonical)
{
    return !canonical.isEmpty() && canonical.startsWith(root + QLatin1Char('/'));
}

// The plain file that `path` names, inside `root`: a link leading out of the
// folder, a pipe (which would hold a reader until someone writes), a device
// or a folder gives nothing.
std::unique_ptr<QFile> openInside(const QString& root, const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!isInside(root, canonical))
        return nullptr;
    // The canonical name has no link in it; one put there since is not
    // followed.
    return openPlainFile(canonical, Links::Refuse);
}

struct Reading {
    QImage image;
    bool opened = false; // the file could be opened
    QSize tooLarge;      // the declared size of a picture over the limit
};

// How the library reads a picture, at `scaled` pixels (empty: its own
// size): a camera's photograph past the limit smaller, as a JPEG can be.
// The library warns once for a picture it refuses.
PictureReading libraryReading(const QSize& scaled)
{
    PictureReading how;
    how.scaledSize = scaled;
    how.quiet = true;
    how.largeJpeg = PictureReading::LargeJpeg::Reduced;
    return how;
}

// The picture's centred square, `side` pixels wide (less for a smaller
// picture), decoded at about that size where the format can.
Reading thumbnailOf(const QString& root, const QString& path, int side)
{
    Reading out;
    auto file = openInside(root, path);
    if (!file)
        return out;
    out.opened = true;
    QSize scaled;
    {
        // A PNG's size is read here: libpng would write about a damaged
        // header to the console before the picture is checked.
        const QByteArray head = file->peek(64);
        QSize declared;
        if (head.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) {
            declared = declaredPictureSize(head);
        } else {
            QImageReader header(file.get());
            declared = header.size();
        }
        if (!declared.isEmpty() && declared.width() > side && declared.height() > side)
            scaled = declared.scaled(side, side, Qt::KeepAspectRatioByExpanding);
    }
    file->seek(0);
    QImage image = readPicture(file.get(), path, libraryReading(scaled), &out.tooLarge);
    if (image.isNull())
        return out;
    if (image.width() > side && image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int square = std::min(image.width(), image.height());
    out.image = image.copy((image.width() - square) / 2, (image.height() - square) / 2, square, square);
    return out;
}

Reading wholePicture(const QString& root, const QString& path)
{
    Reading out;
    if (auto file = openInside(root, path)) {
        out.opened = true;
        out.image = platform::readPicture(file.get(), path, libraryReading({}), &out.tooLarge);
    }
    return out;
}

// Each picture over the limit is named once in the log, however often the
// visitor opens the folder.
QSet<QString>& warnedPictures()
{
    static QSet<QString> warned;
    return warned;
}

} // namespace

std::shared_ptr<PictureLibrary> PictureLibrary::open(const QString& folder, int thumbnailPixels)
{
    const QString root = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    std::shared_ptr<PictureLibrary> library(
        new PictureLibrary(QFileInfo(root).isDir() ? root : QString(), std::max(1, thumbnailPixels)));
    library->list();
    return library;
}

PictureLibrary::PictureLibrary(const QString& root, int thumbnailPixels)
    : root_(root)
    , thumbnailPixels_(thumbnailPixels)
{}

PictureLibrary::~PictureLibrary() = default;

void PictureLibrary::waitForPool() { libraryPool().waitForDone(); }

QString PictureLibrary::pathAt(int index) const
{
    return index >= 0 && index < count() ? paths_[size_t(index)] : QString();
}

void PictureLibrary::list()
{
    if (root_.isEmpty()) {
        // Reported as a listing would be, after the caller has set it up.
        const std::weak_ptr<PictureLibrary> weak = weak_from_this();
        onMainThread([weak] {
            if (auto self = weak.lock()) {
                self->listed_ = true;
                if (self->onListed_)
                    self->onListed_();
            }
        });
        return;
    }
    const std::weak_ptr<PictureLibrary> weak = weak_from_this();
    libraryPool().start([weak, root = root_] {
        // Thousands of names are read and looked at here, never on the main
        // thread.
        const QSet<QString> suffixes = pictureSuffixes();
        std::vector<QString> paths;
        const QFileInfoList entries = QDir(root).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
        for (const QFileInfo& entry : entries) {
            if (suffixes.contains(entry.suffix().toLower()) && isInside(root, entry.canonicalFilePath()))
                paths.push_back(entry.absoluteFilePath());
        }
        onMainThread([weak, paths = std::move(paths)]() mutable {
            if (auto self = weak.lock()) {
                self->paths_ = std::move(paths);
                self->listed_ = true;
                if (self->onListed_)
                    self->onListed_();
            }
        });
    });
}

Image PictureLibrary::thumbnailAt(int index) const
{
    const Image* thumbnail = thumbnails_.object(index);
    return thumbnail ? *thumbnail : Image();
}

void PictureLibrary::requestThumbnail(int index)
{
    if (index < 0 || index >= count() || thumbnails_.contains(index) || refused_.contains(index) ||
        running_.contains(index))
        return;
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), index), waiting_.end());
    waiting_.push_front(index);
    startWaiting();
}

void PictureLibrary::keepOnlyWanted(const QSet<int>& indices)
{
    waiting_.erase(
        std::remove_if(waiting_.begin(), waiting_.end(), [&](int index) { return !indices.contains(index); }),
        waiting_.end());
}

void PictureLibrary::startWaiting()
{
    while (!waiting_.empty() && running_.size() < kThumbnailsAtOnce) {
        const int index = waiting_.front();
        waiting_.pop_front();
        running_.insert(index);
        const std::weak_ptr<PictureLibrary> weak = weak_from_this();
        libraryPool().start([weak, index, root = root_, path = pathAt(index), side = thumbnailPixels_] {
            Reading made = thumbnailOf(root, path, side);
            onMainThread([weak, index, made = std::move(made)] {
                auto self = weak.lock();
                if (!self)
                    return;
                self->running_.remove(index);
                if (made.image.isNull()) {
                    self->refuse(index, made.opened, made.tooLarge);
                } else {
                    self->thumbnails_.insert(index, new Image(Image::fromQImage(made.image)),
                                             std::max<qint64>(1, made.image.sizeInBytes()));
                }
                if (self->onThumbnail_)
                    self->onThumbnail_(index);
                self->startWaiting();
            });
        });
    }
}

void PictureLibrary::readPicture(int index, std::function<void(const Image&)> done)
{
    if (index < 0 || index >= count() || refused_.contains(index)) {
        if (done)
            done(Image());
        return;
    }
    const std::weak_ptr<PictureLibrary> weak = weak_from_this();
    libraryPool().start([weak, index, root = root_, path = pathAt(index), done = std::move(done)]() mutable {
        Reading made = wholePicture(root, path);
        onMainThread([weak, index, made = std::move(made), done = std::move(done)] {
            auto self = weak.lock();
            if (!self)
                return;
            if (made.image.isNull())
                self->refuse(index, made.opened, made.tooLarge);
            if (done)
                done(made.image.isNull() ? Image() : Image::fromQImage(made.image));
        });
    });
}

void PictureLibrary::cut(const Image& picture, const QRect& rect, const std::optional<PictureToSend::Making>& making,
                         std::function<void(const Image& part, const PictureToSend& toSend)> done)
{
    const std::weak_ptr<PictureLibrary> weak = weak_from_this();
    libraryPool().start([weak, picture, rect, making, done = std::move(done)]() mutable {
        // The whole picture (a square one left as it came) is handed over
        // as it is: a copy would hold it twice at once, 250 MB for the
        // largest the library gives.
        const QImage whole = picture.qimage();
        Image part = Image::fromQImage(rect == whole.rect() ? whole : whole.copy(rect), picture.scale());
        PictureToSend toSend = making ? PictureToSend::make(part, *making) : PictureToSend();
        // The pictures are let go on the main thread, as every picture is.
        onMainThread([weak, picture = std::move(picture), part = std::move(part), toSend = std::move(toSend),
                      done = std::move(done)] {
            if (weak.lock() && done)
                done(part, toSend);
        });
    });
}

void PictureLibrary::refuse(int index, bool opened, const QSize& tooLarge)
{
    refused_.insert(index, !opened              ? Refusal::Unreadable
                           : tooLarge.isValid() ? Refusal::TooLarge
                                                : Refusal::NotAPicture);
    thumbnails_.remove(index);
    // The line names no file: the log is no place for the visitor's own
    // folders and file names.
    if (tooLarge.isValid() && !warnedPictures().contains(pathAt(index))) {
        warnedPictures().insert(pathAt(index));
        warnPictureTooLarge(QStringLiteral("a picture of the visitor's library"), tooLarge);
    }
}

} // namespace platform
