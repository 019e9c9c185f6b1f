// Feeds arbitrary bytes to the picture-header reader, whole and as a stream
// cut in two, as the size probe sees it; to the check of a whole picture
// that every picture from outside passes before its decoder, and to what it
// gives the decoder; to the cost of decoding what the header declares; and
// to the copy of a stored PNG.
#include "platform/ImageChecks.h"
#include "platform/StoredPng.h"
#include "service/RemoteImageSize.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // As it is, and behind each signature it walks.
    (void)platform::pictureDamage(bytes);
    (void)platform::pictureDamage(QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes);
    (void)platform::pictureDamage(QByteArray("\xff\xd8", 2) + bytes);
    // A PNG given to its decoder made of its rows alone is whole, and is
    // given as it is when checked again.
    const platform::CheckedPicture checked = platform::checkPicture(QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes);
    if (checked.damage.isEmpty()) {
        const platform::CheckedPicture again = platform::checkPicture(checked.bytes);
        if (!again.damage.isEmpty() || again.bytes != checked.bytes) {
            std::abort();
        }
    }
    for (const QByteArray& picture : {bytes, QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes}) {
        const platform::DecodingCost cost =
            platform::pictureDecodingCost(picture, platform::declaredPictureSize(picture));
        if (cost.always < 0 || cost.whenScaled < 0 || cost.working(true) < cost.working(false)) {
            std::abort();
        }
    }
    (void)platform::storedPngSize(bytes.left(96));
    (void)platform::readStoredPng(bytes);
    QString type;
    QSizeF whole;
    const auto header = RemoteImageSize::examine(bytes, type, &whole);

    // The same bytes arriving in two chunks: the first look keeps the type
    // and a size found early must be the size of the whole.
    const qsizetype cut = size ? qsizetype(data[0]) % (qsizetype(size) + 1) : 0;
    QString streamType;
    QSizeF early;
    if (RemoteImageSize::examine(bytes.left(cut), streamType, &early) == RemoteImageSize::Header::Found) {
        if (header != RemoteImageSize::Header::Found || early != whole) {
            std::abort();
        }
    }
    QSizeF late;
    const auto second = RemoteImageSize::examine(bytes, streamType, &late);
    if (!streamType.isEmpty() && streamType == type && (second != header || (header == RemoteImageSize::Header::Found && late != whole))) {
        std::abort();
    }
    return 0;
}
