#include "platform/StoredPng.h"

#include "platform/FreshPages.h"

#include <QVarLengthArray>

#include <climits>

#include <cstring>

namespace platform {

namespace {

quint32 pngNumber(const uchar* at) { return quint32(at[0]) << 24 | quint32(at[1]) << 16 | quint32(at[2]) << 8 | at[3]; }

// The stored blocks of a zlib stream, read as one run of bytes.
class StoredStream {
public:
    explicit StoredStream(QByteArrayView stream)
        : stream_(stream)
    {}

    // The stream's header; false for one that is not plain deflate.
    bool begin()
    {
        if (stream_.size() < 2)
            return false;
        const uchar method = uchar(stream_[0]), flags = uchar(stream_[1]);
        if ((method & 0x0f) != 8 || (method >> 4) > 7 || (method << 8 | flags) % 31 != 0 || (flags & 0x20))
            return false;
        at_ = 2;
        return true;
    }

    // The bytes its stored blocks hold from here to its final block,
    // looking at their headers only; -1 when a block is not stored, or the
    // blocks do not lie within the stream or end without a final one.
    qint64 storedBytes() const
    {
        StoredStream ahead = *this;
        qint64 total = ahead.left_;
        while (!ahead.final_) {
            if (!ahead.nextBlock())
                return -1;
            total += ahead.left_;
            ahead.at_ += ahead.left_;
            ahead.left_ = 0;
        }
        return total;
    }

    // The next `length` bytes into `into`; false when the stream has fewer
    // or holds a block that is not stored.
    bool read(uchar* into, qsizetype length)
    {
        while (length > 0) {
            if (left_ == 0 && !nextBlock())
                return false;
            const qsizetype part = std::min(length, left_);
            std::memcpy(into, stream_.data() + at_, size_t(part));
            into += part;
            at_ += part;
            left_ -= part;
            length -= part;
        }
        return true;
    }

    // Whether every byte was read, the last block was final and nothing but
    // empty stored blocks could follow.
    bool ended()
    {
        while (left_ == 0 && !final_) {
            if (!nextBlock())
                return false;
        }
        return left_ == 0 && final_;
    }

private:
    bool nextBlock()
    {
        if (final_ || at_ + 5 > stream_.size())
            return false;
        const uchar header = uchar(stream_[at_]);
        if ((header >> 1 & 3) != 0)
            return false; // compressed: Qt's reader inflates it
        final_ = header & 1;
        const auto* lengths = reinterpret_cast<const uchar*>(stream_.data() + at_ + 1);
        const quint16 length = quint16(lengths[0] | lengths[1] << 8);
        const quint16 complement = quint16(lengths[2] | lengths[3] << 8);
        if (quint16(~length) != complement)
            return false;
        at_ += 5;
        if (at_ + length > stream_.size())
            return false;
        left_ = length;
        return true;
    }

    QByteArrayView stream_;
    qsizetype at_ = 0;
    qsizetype left_ = 0;
    bool final_ = false;
};

} // namespace

QImage readStoredPng(QByteArrayView file)
{
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (file.size() < 8 + 25 || std::memcmp(file.data(), kSignature, 8) != 0)
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(file.data());
    qsizetype at = 8;
    quint32 width = 0, height = 0;
    int channels = 0;
    int dotsX = 0, dotsY = 0;
    QVarLengthArray<QByteArrayView, 1> data;
    bool ended = false;
    for (bool first = true; !ended; first = false) {
        if (at + 12 > file.size())
            return {};
        const quint32 length = pngNumber(bytes + at);
        const QByteArrayView type(file.data() + at + 4, 4);
        if (length > quint32(file.size() - at - 12))
            return {};
        const uchar* body = bytes + at + 8;
        if (first != (type == "IHDR"))
            return {};
        if (type == "IHDR") {
            if (length != 13)
                return {};
            width = pngNumber(body);
            height = pngNumber(body + 4);
            const uchar depth = body[8], kind = body[9];
            // Compression, filtering and interlace: the standard's one
            // method of each, and no interlace.
            if (depth != 8 || (kind != 6 && kind != 2) || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return {};
            channels = kind == 6 ? 4 : 3;
            if (width == 0 || height == 0 || width > 32767 || height > 32767)
                return {};
        } else if (type == "pHYs") {
            if (length != 9)
                return {};
            if (body[8] == 1) { // dots per metre; else an aspect ratio only
                if (pngNumber(body) > INT_MAX || pngNumber(body + 4) > INT_MAX)
                    return {};
                dotsX = int(pngNumber(body));
                dotsY = int(pngNumber(body + 4));
            }
        } else if (type == "IDAT") {
            data.append(QByteArrayView(body, length));
        } else if (type == "IEND") {
            ended = true;
        } else {
            return {}; // colour, text, transparency: Qt's reader knows them
        }
        at += 12 + qsizetype(length);
    }
    QByteArray joined;
    QByteArrayView stream;
    if (data.size() == 1) {
        stream = data.first();
    } else {
        for (const QByteArrayView part : data)
            joined.append(part);
        stream = joined;
    }
    StoredStream pixels(stream);
    if (!pixels.begin())
        return {};
    // Every row is there before the picture is made: a file of 69 bytes
    // declaring 5792 x 5792 would have its 128 MB made and filled first.
    const qsizetype rowBytes = qsizetype(width) * channels;
    if (pixels.storedBytes() != qint64(height) * (1 + rowBytes))
        return {};
    // The file's bytes are the picture's, row by row.
    QImage image(int(width), int(height), channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return {};
    supplyPagesForWriting(image.constBits(), image.sizeInBytes());
    for (int y = 0; y < int(height); ++y) {
        uchar filter = 0;
        if (!pixels.read(&filter, 1) || filter != 0 || !pixels.read(image.scanLine(y), rowBytes))
            return {}; // a filtered row: Qt's reader undoes the filter
    }
    if (!pixels.ended())
        return {};
    if (dotsX > 0)
        image.setDotsPerMeterX(dotsX);
    if (dotsY > 0)
        image.setDotsPerMeterY(dotsY);
    return image;
}

QSize storedPngSize(QByteArrayView head)
{
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (head.size() < 8 + 25 || std::memcmp(head.data(), kSignature, 8) != 0)
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(head.data());
    if (QByteArrayView(head.data() + 12, 4) != "IHDR" || bytes[24] != 8 || (bytes[25] != 6 && bytes[25] != 2) ||
        bytes[28] != 0)
        return {};
    const QSize size(int(std::min<quint32>(pngNumber(bytes + 16), INT_MAX)),
                     int(std::min<quint32>(pngNumber(bytes + 20), INT_MAX)));
    // The first block of the first IDAT, when it is this near.
    for (qsizetype at = 8; at + 8 <= head.size();) {
        const quint32 length = pngNumber(bytes + at);
        if (QByteArrayView(head.data() + at + 4, 4) == "IDAT")
            return at + 11 <= head.size() && length >= 3 && (bytes[at + 10] >> 1 & 3) == 0 ? size : QSize();
        if (length > quint32(head.size()))
            return {};
        at += 12 + qsizetype(length);
    }
    return {};
}

} // namespace platform
