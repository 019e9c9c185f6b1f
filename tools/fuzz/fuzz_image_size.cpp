// Feeds arbitrary bytes to the picture-header reader, whole and as a stream
// cut in two, as the size probe sees it, and to the check of a whole picture
// that every picture from outside passes before its decoder.
#include "platform/ImageChecks.h"
#include "service/RemoteImageSize.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // As it is, and behind each signature it walks.
    (void)platform::pictureDamage(bytes);
    (void)platform::pictureDamage(QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes);
    (void)platform::pictureDamage(QByteArray("\xff\xd8", 2) + bytes);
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
