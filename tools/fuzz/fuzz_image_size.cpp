// Feeds arbitrary bytes to the picture-header reader, whole and as a stream
// cut in two, as the size probe sees it; to the check of a whole picture
// that every picture from outside passes before its decoder, and to what it
// gives the decoder; to the cost of decoding what the header declares and
// the size the picture library reads it at; and to the copy of a stored
// PNG.
#include "platform/Image.h"
#include "platform/ImageChecks.h"
#include "platform/StoredPng.h"
#include "service/RemoteImageSize.h"

#include <QtEndian>

#include <cstdlib>

namespace {

quint32 crc32Of(const char* bytes, qsizetype length)
{
    quint32 crc = 0xffffffffu;
    for (qsizetype i = 0; i < length; ++i) {
        crc ^= quint8(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The PNG with every chunk's check made right, so that the fuzzer reaches
// what lies behind the checks: the image data, and the rows made again.
QByteArray withChecksRight(QByteArray png)
{
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (length > quint32(png.size() - at - 12))
            break;
        qToBigEndian(crc32Of(png.constData() + at + 4, qsizetype(length) + 4), png.data() + at + 8 + length);
        at += 12 + qsizetype(length);
    }
    return png;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // As it is, and behind each signature it walks.
    (void)platform::pictureDamage(bytes);
    (void)platform::pictureDamage(QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes);
    (void)platform::pictureDamage(QByteArray("\xff\xd8", 2) + bytes);
    // A PNG given to its decoder made of its rows alone is whole, and is
    // given as it is when checked again.
    for (const QByteArray& png :
         {QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes, withChecksRight(QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes)}) {
        const platform::CheckedPicture checked = platform::checkPicture(png);
        if (checked.damage.isEmpty()) {
            const platform::CheckedPicture again = platform::checkPicture(checked.bytes);
            if (!again.damage.isEmpty() || again.bytes != checked.bytes) {
                std::abort();
            }
        }
    }
    for (const QByteArray& picture :
         {bytes, QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes, QByteArray("\xff\xd8\xff", 3) + bytes}) {
        const QSize declared = platform::declaredPictureSize(picture);
        const platform::DecodingCost cost = platform::pictureDecodingCost(picture, declared);
        if (cost.always < 0 || cost.whenScaled < 0 || cost.working(true) < cost.working(false)) {
            std::abort();
        }
        // The library reads a picture at a size within the limit, or not at
        // all; smaller only where it may.
        const int reduction = platform::pictureReduction(picture, declared, true);
        const int asItIs = platform::pictureReduction(picture, declared, false);
        if ((reduction != 0 && reduction != 1 && reduction != 2 && reduction != 4 && reduction != 8) ||
            (reduction > 0 && !platform::pictureFitsInMemory(platform::reducedPictureSize(declared, reduction))) ||
            asItIs != (reduction == 1 ? 1 : 0)) {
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
