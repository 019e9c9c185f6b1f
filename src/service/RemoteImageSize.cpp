#include "service/RemoteImageSize.h"

#include "service/Transfer.h"
#include "service/TransferWatchdog.h"

#include "platform/Image.h"
#include "platform/ImageChecks.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QPointer>

#include <cstdlib>
#include <limits>

Q_LOGGING_CATEGORY(lcImageSize, "museum.imagesize", QtWarningMsg)

namespace {

int gRunning = 0;

quint32 be32(const QByteArray& b, qsizetype at)
{
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8) |
           quint32(quint8(b[at + 3]));
}

quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | (quint32(quint8(b[at + 1])) << 8) | (quint32(quint8(b[at + 2])) << 16) |
           (quint32(quint8(b[at + 3])) << 24);
}

quint16 be16(const QByteArray& b, qsizetype at) { return quint16((quint8(b[at]) << 8) | quint8(b[at + 1])); }
quint16 le16(const QByteArray& b, qsizetype at) { return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); }

bool isStartOfFrame(quint8 marker)
{
    switch (marker) {
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC5:
    case 0xC6:
    case 0xC7:
    case 0xC9:
    case 0xCA:
    case 0xCB:
    case 0xCD:
    case 0xCE:
    case 0xCF:
        return true;
    default:
        return false;
    }
}

// The size the whole picture declares, read from its header as the decoder
// reads it (no pixel is decoded); none for data that is no picture, or a
// damaged one (whose decoder would write to the console).
QSizeF wholePictureSize(const QByteArray& data)
{
    if (data.isEmpty() || !platform::pictureDamage(data).isEmpty()) {
        return {};
    }
    const QSize size = platform::declaredPictureSize(data);
    return size.isEmpty() ? QSizeF() : QSizeF(size);
}

// A size the guide would decode a picture of, else none: a picture over the
// limit or out of proportion is no picture, and a card laid out for it
// would hide its column. Its decoding, if it comes, warns.
QSizeF shownOrNone(const QUrl& url, const QSizeF& size)
{
    if (size.isEmpty()) {
        return {};
    }
    const double most = std::numeric_limits<int>::max();
    const QSize pixels = size.width() <= most && size.height() <= most ? size.toSize() : QSize();
    if (!platform::pictureFitsInMemory(pixels) || !platform::pictureHasSaneShape(pixels)) {
        qCInfo(lcImageSize) << "the picture at" << url.toDisplayString() << "declares" << size << ": no picture";
        return {};
    }
    return size;
}

} // namespace

RemoteImageSize::Header RemoteImageSize::examine(const QByteArray& b, QString& type, QSizeF* size)
{
    const qsizetype n = b.size();
    if (type.isEmpty()) {
        static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
        if (n >= 8 && b.startsWith(pngSignature)) {
            type = QStringLiteral("PNG");
        } else if (n >= 2 && b[0] == 'B' && b[1] == 'M') {
            type = QStringLiteral("BMP");
        } else if (n >= 2 && quint8(b[0]) == 0xFF && quint8(b[1]) == 0xD8) {
            type = QStringLiteral("JPG");
        } else if (n >= 2 && b[0] == 'G' && b[1] == 'I') {
            type = QStringLiteral("GIF");
        } else {
            return Header::NeedMore;
        }
    }

    if (type == QLatin1String("PNG")) {
        // The first chunk must be IHDR; width and height are its first fields.
        if (n < 16) {
            return Header::NeedMore;
        }
        if (b.mid(12, 4) != "IHDR") {
            return Header::Unreadable;
        }
        const quint64 chunkLength = be32(b, 8);
        if (chunkLength < 8) {
            return Header::Unreadable;
        }
        if (chunkLength + 12 > quint64(n) || n < 24) {
            return Header::NeedMore;
        }
        *size = QSizeF(be32(b, 16), be32(b, 20));
        return Header::Found;
    }
    if (type == QLatin1String("BMP")) {
        if (n < 18) {
            return Header::NeedMore;
        }
        // The 12-byte OS/2 header keeps 16-bit width and height.
        if (le32(b, 14) == 12) {
            if (n < 22) {
                return Header::NeedMore;
            }
            *size = QSizeF(le16(b, 18), le16(b, 20));
            return Header::Found;
        }
        if (n < 26) {
            return Header::NeedMore;
        }
        // A top-down bitmap stores its height negated.
        const qint64 height = std::llabs(qint64(qint32(le32(b, 22))));
        *size = QSizeF(le32(b, 18), double(height));
        return Header::Found;
    }
    if (type == QLatin1String("GIF")) {
        if (n < 10) {
            return Header::NeedMore;
        }
        *size = QSizeF(le16(b, 6), le16(b, 8));
        return Header::Found;
    }
    // JPEG: the frame header may be the very first segment (lossless JPEGs).
    if (n < 4) {
        return Header::NeedMore;
    }
    if (quint8(b[2]) == 0xFF && isStartOfFrame(quint8(b[3]))) {
        if (10 >= n) {
            return Header::NeedMore;
        }
        *size = QSizeF(be16(b, 9), be16(b, 7));
        return Header::Found;
    }
    // Otherwise walk the segments from the first one's length to a start of
    // frame.
    qsizetype p = 4;
    if (p + 1 >= n) {
        return Header::NeedMore;
    }
    qsizetype length = be16(b, p);
    while (true) {
        const qsizetype m = p + length;
        if (m >= n) {
            return Header::NeedMore;
        }
        // A length that does not land on a marker (which also catches
        // lengths below 2) means the walk cannot go on.
        if (quint8(b[m]) != 0xFF) {
            return Header::Unreadable;
        }
        if (m + 1 >= n) {
            return Header::NeedMore;
        }
        if (isStartOfFrame(quint8(b[m + 1]))) {
            if (m + 8 >= n) {
                return Header::NeedMore;
            }
            *size = QSizeF(be16(b, m + 7), be16(b, m + 5));
            return Header::Found;
        }
        p = m + 2;
        if (p + 1 >= n) {
            return Header::NeedMore;
        }
        length = be16(b, p);
    }
}

void RemoteImageSize::requestSizeFor(const QUrl& url, Completion completion)
{
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (completion) {
            completion(url, shownOrNone(url, wholePictureSize(data)));
        }
        return;
    }
    auto* probe = new RemoteImageSize(url, std::move(completion));
    probe->start();
}

int RemoteImageSize::runningCount() { return gRunning; }

RemoteImageSize::RemoteImageSize(const QUrl& url, Completion completion)
    : url_(url)
    , completion_(std::move(completion))
{}

RemoteImageSize::~RemoteImageSize() = default;

void RemoteImageSize::start()
{
    ++gRunning;
    // A picture's bound, and for a stalled server the time-out: then the
    // probe gives up on this picture with what arrived so far. It needs a
    // picture's first bytes only, and a grid waits for it to lay out its
    // cards: a server that trickles them is given the time-out in all, not a
    // whole picture's deadline.
    const double timeout = transferwatchdog::requestTimeout();
    transfer_ = std::make_unique<Transfer>(QNetworkRequest(url_), QByteArrayLiteral("GET"), Transfer::Body::Picture,
                                           timeout);
    transfer_->setDeadline(timeout);
    transfer_->setPool(TransferPool::Kind::Probes);
    Transfer::Hooks hooks;
    hooks.responded = [this] { onResponse(); };
    hooks.received = [this](const QByteArray& bytes, qint64) { onData(bytes); };
    hooks.finished = [this] { onFinished(); };
    transfer_->setHooks(std::move(hooks));
    transfer_->start();
}

// An error status (a picture taken away: 404) is the address's one line of
// the run, as every other failure of a picture; what its page holds may
// still tell a size, as before.
void RemoteImageSize::onResponse()
{
    if (transfer_ && transfer_->statusCode() >= 400) {
        platform::warnPictureOnce(Transfer::bareAddress(url_), Transfer::answeredWith(transfer_->statusCode()));
    }
}

void RemoteImageSize::onData(const QByteArray& bytes)
{
    if (!transfer_) {
        return;
    }
    data_ += bytes;
    if (!completion_ || headerUnreadable_) {
        return;
    }
    QSizeF size;
    switch (examine(data_, type_, &size)) {
    case Header::NeedMore:
        return;
    case Header::Unreadable:
        // A decoder still reads pictures whose header the walk cannot
        // follow (stray bytes before a marker): the whole picture decides.
        qCDebug(lcImageSize) << "unreadable picture header from" << url_.toDisplayString();
        headerUnreadable_ = true;
        return;
    case Header::Found:
        report(size);
        break;
    }
    // The size is known: the rest of the picture is not needed.
    transfer_->abort();
    end();
}

void RemoteImageSize::onFinished()
{
    if (!transfer_) {
        return;
    }
    const Transfer::End how = transfer_->end();
    if (how == Transfer::End::TooLarge) {
        data_.clear(); // what came of it is no picture
    } else if ((how == Transfer::End::Broken || how == Transfer::End::TimedOut) &&
               transfer_->error() != QNetworkReply::OperationCanceledError) {
        // The address's one line of the run, as the loader's and the
        // requests' failures of a picture are (a body cut at its bound and a
        // redirect refused were told by the transfer); a transfer cancelled
        // under the probe is no fault of the server's.
        platform::warnPictureOnce(Transfer::bareAddress(url_), transfer_->errorDescription());
    }
    end();
    if (completion_) {
        // The header did not tell: the whole picture might.
        report(wholePictureSize(data_));
    }
}

// The transfer goes with the probe, after the call it may be in.
void RemoteImageSize::end()
{
    --gRunning;
    deleteLater();
}

void RemoteImageSize::report(const QSizeF& size)
{
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) {
        completion(url_, shownOrNone(url_, size));
    }
}
