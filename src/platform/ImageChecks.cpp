#include "platform/ImageChecks.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace platform {

namespace {

quint32 bigEndian32(const uchar* at)
{
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | quint32(at[3]);
}

quint16 bigEndian16(const uchar* at) { return quint16((at[0] << 8) | at[1]); }

// Counts of bytes, none negative, multiplied and added up to at most the
// most a qint64 holds: a header may declare sides of 2^31 - 1 pixels, whose
// product with a few bytes a pixel is beyond it, and a cost that large is
// refused all the same.
constexpr qint64 kMostBytes = std::numeric_limits<qint64>::max();

qint64 saturatedProduct(qint64 a, qint64 b)
{
    qint64 result = 0;
    return a < 0 || b < 0 || __builtin_mul_overflow(a, b, &result) ? kMostBytes : result;
}

qint64 saturatedProduct(qint64 a, qint64 b, qint64 c) { return saturatedProduct(saturatedProduct(a, b), c); }

qint64 saturatedSum(qint64 a, qint64 b)
{
    qint64 result = 0;
    return a < 0 || b < 0 || __builtin_add_overflow(a, b, &result) ? kMostBytes : result;
}

// The rows of a PNG's image data as they come out of its inflated stream,
// pass by pass for an interlaced picture: each row begins with its filter,
// one of five.
class PngRows {
public:
    PngRows(quint32 width, quint32 height, int bitsPerPixel, bool interlaced)
    {
        if (!interlaced) {
            add(width, height, bitsPerPixel);
        } else {
            // Adam7: where each pass starts and how far apart its pixels are.
            static const int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
            for (const auto& pass : kPasses) {
                const auto across = [](quint64 length, int start, int step) {
                    return length > quint64(start) ? (length - start + step - 1) / step : 0;
                };
                add(across(width, pass[0], pass[2]), across(height, pass[1], pass[3]), bitsPerPixel);
            }
        }
        rowsLeft_ = passes_.empty() ? 0 : passes_.front().rows;
    }

    // Takes the next inflated bytes, as many as the rows still want: how
    // many it took, or -1 at a row whose filter is unknown.
    qint64 take(const uchar* bytes, qint64 length)
    {
        const qint64 offered = length;
        while (length > 0 && !complete()) {
            const Pass& pass = passes_[current_];
            if (offset_ == 0 && bytes[0] > 4)
                return -1;
            const qint64 step = std::min(length, pass.rowBytes - offset_);
            bytes += step;
            length -= step;
            offset_ += step;
            if (offset_ == pass.rowBytes) {
                offset_ = 0;
                if (--rowsLeft_ == 0 && ++current_ < passes_.size())
                    rowsLeft_ = passes_[current_].rows;
            }
        }
        return offered - length;
    }

    bool complete() const { return current_ >= passes_.size(); }

    // The bytes of every row, filters included (at most the most a qint64
    // holds).
    qint64 bytes() const
    {
        qint64 total = 0;
        for (const Pass& pass : passes_)
            total = saturatedSum(total, saturatedProduct(pass.rowBytes, pass.rows));
        return total;
    }

private:
    struct Pass {
        qint64 rowBytes; // with the filter
        qint64 rows;
    };
    void add(quint64 width, quint64 height, int bitsPerPixel)
    {
        if (width > 0 && height > 0)
            passes_.push_back({qint64(1 + (width * bitsPerPixel + 7) / 8), qint64(height)});
    }

    std::vector<Pass> passes_;
    size_t current_ = 0;
    qint64 rowsLeft_ = 0;
    qint64 offset_ = 0;
};

// Bits a pixel for a valid pair of colour type and bit depth, else 0.
int pngBitsPerPixel(int colourType, int depth)
{
    const auto among = [depth](std::initializer_list<int> depths) {
        return std::find(depths.begin(), depths.end(), depth) != depths.end();
    };
    switch (colourType) {
    case 0: // grey
        return among({1, 2, 4, 8, 16}) ? depth : 0;
    case 2: // RGB
        return among({8, 16}) ? 3 * depth : 0;
    case 3: // palette
        return among({1, 2, 4, 8}) ? depth : 0;
    case 4: // grey and alpha
        return among({8, 16}) ? 2 * depth : 0;
    case 6: // RGBA
        return among({8, 16}) ? 4 * depth : 0;
    default:
        return 0;
    }
}

// What a PNG's image data may inflate to past the rows its header declares
// and still be given to libpng as it is. libpng inflates all of it after the
// last row, to find the end of the stream: 7 MB of image data that inflated
// to 7 GB behind a header of 100 x 100 took Qt's reader 20 s of CPU.
constexpr qint64 kMostPastTheRows = 64 * 1024;

class Inflater {
public:
    // The stream's check value is left to libpng: it meets it only after the
    // last row, where a wrong one is a warning, and computing it took half
    // of the check's work.
    Inflater() { ready_ = inflateInit(&stream_) == Z_OK && inflateValidate(&stream_, 0) == Z_OK; }
    ~Inflater()
    {
        if (ready_)
            inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool ready() const { return ready_; }
    // Inflates `length` bytes into `rows` and, once they are complete, on
    // past them as far as kMostPastTheRows to find the stream's end: an
    // empty answer while all is well.
    QString feed(const uchar* bytes, quint32 length, PngRows& rows)
    {
        if (ended_ || runsOn())
            return {};
        stream_.next_in = const_cast<uchar*>(bytes);
        stream_.avail_in = length;
        uchar out[16384];
        do {
            stream_.next_out = out;
            stream_.avail_out = sizeof out;
            const int result = inflate(&stream_, Z_NO_FLUSH);
            const qint64 produced = qint64(sizeof out - stream_.avail_out);
            const qint64 taken = rows.take(out, produced);
            if (taken < 0)
                return QStringLiteral("a row of its image data has no known filter");
            past_ += produced - taken;
            if (result == Z_BUF_ERROR)
                break; // all of this chunk taken in and given out
            if (result == Z_STREAM_END) {
                ended_ = true;
            } else if (result != Z_OK) {
                if (!rows.complete())
                    return QStringLiteral("its image data does not inflate");
                // Past the rows, libpng warns and reads no further.
                ended_ = true;
            }
        } while (!ended_ && !runsOn() && (stream_.avail_in > 0 || stream_.avail_out == 0));
        return {};
    }
    // Whether the stream ended (or stopped where libpng stops reading it) no
    // further than kMostPastTheRows past the rows.
    bool endsWithTheRows() const { return ended_ && !runsOn(); }

private:
    bool runsOn() const { return past_ > kMostPastTheRows; }

    z_stream stream_{};
    bool ready_ = false;
    bool ended_ = false;
    qint64 past_ = 0; // inflated past the rows
};

// A PNG looked through: why it is damaged, and whether its image data must
// be cut to its rows for libpng.
struct PngCheck {
    PngCheck() = default;
    PngCheck(QString why)
        : damage(std::move(why))
    {}
    QString damage;
    // Its image data does not end with its rows: it runs on past them, or
    // stops without the stream's end (libpng then stops with an error after
    // the last row, "Not enough image data").
    bool runsOn = false;
};

PngCheck pngCheck(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    qint64 at = 8;
    bool header = false, palette = false, imageData = false, imageDataDone = false;
    int colourType = 0;
    Inflater inflater;
    std::unique_ptr<PngRows> rows;
    if (!inflater.ready())
        return {};
    while (true) {
        if (size - at < 12)
            return QStringLiteral("it ends early");
        const quint32 length = bigEndian32(bytes + at);
        if (length > 0x7fffffffu)
            return QStringLiteral("a chunk's length is out of range");
        if (size - at - 12 < qint64(length))
            return QStringLiteral("it ends early");
        const uchar* type = bytes + at + 4;
        const uchar* body = type + 4;
        const QByteArray name(reinterpret_cast<const char*>(type), 4);
        if (!std::all_of(type, type + 4, [](uchar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }))
            return QStringLiteral("a chunk has no name");
        // A critical chunk (its name begins with a capital) must be right;
        // libpng passes over an ancillary one whose check fails.
        const bool critical = type[0] < 'a';
        if (critical && crc32(crc32(0, nullptr, 0), type, length + 4) != bigEndian32(body + length))
            return QStringLiteral("its %1 chunk fails its check").arg(QLatin1String(name));
        if (!header) {
            if (name != "IHDR" || length != 13)
                return QStringLiteral("it does not begin with its header");
            const quint32 width = bigEndian32(body), height = bigEndian32(body + 4);
            colourType = body[9];
            const int bits = pngBitsPerPixel(colourType, body[8]);
            if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu || bits == 0 ||
                body[10] != 0 || body[11] != 0 || body[12] > 1)
                return QStringLiteral("its header is broken");
            rows = std::make_unique<PngRows>(width, height, bits, body[12] == 1);
            header = true;
        } else if (name == "IHDR") {
            return QStringLiteral("it has a second header");
        } else if (name == "PLTE") {
            if (colourType == 3 && !imageData && (palette || length == 0 || length % 3 != 0 || length > 3 * 256))
                return QStringLiteral("its palette is broken");
            palette = true;
        } else if (name == "IDAT") {
            if (colourType == 3 && !palette)
                return QStringLiteral("it has no palette");
            imageData = true;
            // Image data after other chunks is passed over, as libpng does.
            if (!imageDataDone) {
                const QString damage = inflater.feed(body, length, *rows);
                if (!damage.isEmpty())
                    return damage;
            }
        } else if (name == "IEND") {
            if (!imageData)
                return QStringLiteral("it has no image data");
            if (!rows->complete())
                return QStringLiteral("its image data ends early");
            PngCheck whole;
            whole.runsOn = !inflater.endsWithTheRows();
            return whole;
        } else if (critical) {
            return QStringLiteral("it has a chunk of no known kind");
        }
        if (imageData && name != "IDAT") {
            if (!rows->complete())
                return QStringLiteral("its image data ends early");
            imageDataDone = true;
        }
        at += 12 + qint64(length);
    }
}

void appendBigEndian32(QByteArray& to, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    to.append(bytes, 4);
}

void appendPngChunk(QByteArray& png, const char* type, const QByteArray& body)
{
    appendBigEndian32(png, quint32(body.size()));
    const qsizetype typeAt = png.size();
    png.append(type, 4).append(body);
    const auto* typed = reinterpret_cast<const uchar*>(png.constData() + typeAt);
    appendBigEndian32(png, quint32(crc32(crc32(0, nullptr, 0), typed, uInt(4 + body.size()))));
}

// The whole PNG in `data` (pngCheck found no damage) made again of the rows
// its header declares and no more: its chunks before the image data as they
// are, those rows deflated anew (at zlib's fastest) into one IDAT chunk, and
// its end. Empty if zlib fails. Chunks after the image data (texts, a time)
// are left out: the guide reads none of them.
QByteArray pngOfItsRows(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    QByteArray png = data.left(8);
    std::unique_ptr<PngRows> rows;
    z_stream inflating{};
    z_stream deflating{};
    if (inflateInit(&inflating) != Z_OK)
        return {};
    inflateValidate(&inflating, 0);
    if (deflateInit(&deflating, Z_BEST_SPEED) != Z_OK) {
        inflateEnd(&inflating);
        return {};
    }
    QByteArray stream;
    qint64 left = -1; // the rows' bytes not inflated yet
    bool failed = false;
    uchar inflated[16384];
    uchar deflated[16384];
    const auto deflateSome = [&](const uchar* from, qint64 length, int flush) {
        deflating.next_in = const_cast<uchar*>(from);
        deflating.avail_in = uInt(length);
        do {
            deflating.next_out = deflated;
            deflating.avail_out = sizeof deflated;
            const int result = deflate(&deflating, flush);
            if (result == Z_STREAM_ERROR)
                failed = true;
            stream.append(reinterpret_cast<const char*>(deflated), qsizetype(sizeof deflated - deflating.avail_out));
        } while (!failed && deflating.avail_out == 0);
    };
    for (qint64 at = 8; at + 12 <= size && !failed;) {
        const quint32 length = bigEndian32(bytes + at);
        const QByteArrayView name(data.constData() + at + 4, 4);
        const uchar* body = bytes + at + 8;
        if (name == "IHDR") {
            rows = std::make_unique<PngRows>(bigEndian32(body), bigEndian32(body + 4),
                                             pngBitsPerPixel(body[9], body[8]), body[12] == 1);
            left = rows->bytes();
        }
        if (name == "IDAT") {
            inflating.next_in = const_cast<uchar*>(body);
            inflating.avail_in = length;
            while (left > 0 && !failed) {
                inflating.next_out = inflated;
                inflating.avail_out = uInt(std::min<qint64>(sizeof inflated, left));
                const int result = inflate(&inflating, Z_NO_FLUSH);
                const qint64 produced = qint64(inflating.next_out - inflated);
                left -= produced;
                deflateSome(inflated, produced, Z_NO_FLUSH);
                if (result == Z_BUF_ERROR || (result == Z_OK && inflating.avail_in == 0 && inflating.avail_out > 0))
                    break; // this chunk taken in whole
                if (result != Z_OK)
                    failed = left > 0;
            }
        } else if (left >= 0 && left < rows->bytes()) {
            break; // the first chunk after the image data
        } else {
            png.append(data.constData() + at, qsizetype(12 + length));
        }
        if (left == 0)
            break;
        at += 12 + qint64(length);
    }
    deflateSome(nullptr, 0, Z_FINISH);
    inflateEnd(&inflating);
    deflateEnd(&deflating);
    if (failed || left != 0)
        return {};
    appendPngChunk(png, "IDAT", stream);
    appendPngChunk(png, "IEND", {});
    return png;
}

bool isStartOfFrame(uchar marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// The code of the next marker at or after `at`, with `at` just past it; -1
// when the data ends first. libjpeg passes over stray bytes before a marker
// (with a warning), and a marker may be padded with any number of 0xff.
int nextJpegMarker(const uchar* bytes, qint64 size, qint64& at)
{
    while (at < size && bytes[at] != 0xff)
        ++at;
    while (at < size && bytes[at] == 0xff)
        ++at;
    if (at >= size)
        return -1;
    return bytes[at++];
}

QString jpegDamage(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    const QString cut = QStringLiteral("it ends before its end marker");
    qint64 at = 2;
    bool frame = false, scan = false;
    while (true) {
        const int marker = nextJpegMarker(bytes, size, at);
        if (marker < 0)
            return cut;
        if (marker == 0xd9) // end of image
            return frame && scan ? QString() : QStringLiteral("it holds no picture");
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue; // no length: stuffed byte, TEM, restart markers (and a stray start)
        if (size - at < 2)
            return cut;
        const int length = bigEndian16(bytes + at);
        if (length < 2)
            return QStringLiteral("a segment's length is broken");
        if (size - at < length)
            return cut;
        at += length;
        frame = frame || isStartOfFrame(marker);
        if (marker != 0xda)
            continue;
        // The compressed data of a scan runs to the next marker that is
        // neither a stuffed 0xff nor a restart.
        scan = true;
        while (true) {
            const auto* mark = static_cast<const uchar*>(std::memchr(bytes + at, 0xff, size_t(size - at)));
            if (!mark)
                return cut;
            qint64 next = mark - bytes + 1;
            while (next < size && bytes[next] == 0xff)
                ++next;
            if (next >= size)
                return cut;
            if (bytes[next] != 0x00 && (bytes[next] < 0xd0 || bytes[next] > 0xd7)) {
                at = next - 1;
                break;
            }
            at = next + 1;
        }
    }
}

quint32 littleEndian32(const uchar* at)
{
    return quint32(at[0]) | (quint32(at[1]) << 8) | (quint32(at[2]) << 16) | (quint32(at[3]) << 24);
}

bool isPngData(const QByteArray& bytes) { return bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)); }

// An icon or a cursor: a directory of pictures, each a PNG or a BMP without
// its file header.
bool isIconData(const QByteArray& bytes)
{
    const auto* at = reinterpret_cast<const uchar*>(bytes.constData());
    return bytes.size() >= 6 && at[0] == 0 && at[1] == 0 && (at[2] == 1 || at[2] == 2) && at[3] == 0 &&
           (at[4] | at[5]) != 0;
}

// The picture the first entry of an icon's directory holds (the one Qt's
// reader decodes), and the size the entry itself gives.
struct IconEntry {
    QByteArray picture;
    QSize size;
};

IconEntry firstIconEntry(const QByteArray& bytes)
{
    IconEntry entry;
    if (!isIconData(bytes) || bytes.size() < 6 + 16)
        return entry;
    const auto* at = reinterpret_cast<const uchar*>(bytes.constData()) + 6;
    entry.size = QSize(at[0] ? at[0] : 256, at[1] ? at[1] : 256);
    const quint32 length = littleEndian32(at + 8);
    const quint32 offset = littleEndian32(at + 12);
    if (offset < quint32(bytes.size()))
        entry.picture = bytes.mid(offset, qsizetype(std::min<quint32>(length, quint32(bytes.size()) - offset)));
    return entry;
}

// What a JPEG's header says of how libjpeg reads it: a picture of several
// scans (progressive, or a first scan that does not hold every component)
// is read into coefficients for the whole picture, two bytes a sample at
// its full size, before a pixel comes out, whatever size it is read at.
qint64 jpegCoefficientBytes(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    qint64 at = 2;
    bool progressive = false;
    qint64 width = 0, height = 0;
    std::vector<std::pair<int, int>> sampling; // each component's, across and down
    while (true) {
        const int marker = nextJpegMarker(bytes, size, at);
        if (marker < 0)
            return 0;
        if (marker == 0xd9)
            return 0;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue;
        if (size - at < 2)
            return 0;
        const int length = bigEndian16(bytes + at);
        if (length < 2 || size - at < length)
            return 0;
        const uchar* segment = bytes + at + 2;
        if (isStartOfFrame(marker) && length >= 8) {
            progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            height = bigEndian16(segment + 1);
            width = bigEndian16(segment + 3);
            const int components = segment[5];
            sampling.clear();
            for (int i = 0; i < components && 6 + 3 * i + 2 < length - 2; ++i) {
                const uchar factors = segment[6 + 3 * i + 1];
                sampling.emplace_back(std::max(1, factors >> 4), std::max(1, factors & 0x0f));
            }
        } else if (marker == 0xda && length >= 3) {
            if (sampling.empty())
                return 0;
            if (!progressive && segment[0] >= int(sampling.size()))
                return 0; // one scan of every component: read a band at a time
            int mostAcross = 1, mostDown = 1;
            for (const auto& [across, down] : sampling) {
                mostAcross = std::max(mostAcross, across);
                mostDown = std::max(mostDown, down);
            }
            qint64 coefficients = 0;
            for (const auto& [across, down] : sampling) {
                const auto blocks = [](qint64 samples, int factor) {
                    const qint64 count = (samples + 7) / 8;
                    return (count + factor - 1) / factor * factor;
                };
                coefficients = saturatedSum(
                    coefficients, saturatedProduct(blocks((width * across + mostAcross - 1) / mostAcross, across),
                                                   blocks((height * down + mostDown - 1) / mostDown, down), 64 * 2));
            }
            return coefficients;
        }
        at += length;
    }
}

// The bytes a pixel of a picture decoded whole and then scaled takes: its
// decoder's pixels, and the copy in 32 bits (64 for deeper ones) that the
// scaling makes of them unless they are in a format it scales as they are.
int wholeDecodingBytesPerPixel(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return 4;
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64_Premultiplied:
        return 8;
    case QImage::Format_Invalid:
        return 8;
    default:
        break;
    }
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (depth <= 8)
        return 6; // and the conversion's own rows: measured nearer six than five
    return depth <= 32 ? depth / 8 + 4 : depth / 8 + 8;
}

// The categories Qt's image readers write through.
bool isPictureDecoderCategory(const char* name)
{
    return qstrcmp(name, "qt.gui.imageio") == 0 || qstrncmp(name, "qt.gui.imageio.", 15) == 0;
}

QLoggingCategory::CategoryFilter decodersPreviousFilter = nullptr;

void withoutDecoderLines(QLoggingCategory* category)
{
    if (decodersPreviousFilter)
        decodersPreviousFilter(category);
    if (isPictureDecoderCategory(category->categoryName())) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtWarningMsg, false);
    }
}

} // namespace

QSize declaredPictureSize(const QByteArray& bytes)
{
    quietPictureDecoders();
    static const QByteArray kPngStart("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    const auto* at = reinterpret_cast<const uchar*>(bytes.constData());
    if (bytes.startsWith(kPngStart.left(8))) {
        if (!bytes.startsWith(kPngStart) || bytes.size() < 24)
            return {};
        const auto side = [](const uchar* field) {
            const quint32 value = bigEndian32(field);
            return value > 0x7fffffffu ? 0 : int(value);
        };
        return QSize(side(at + 16), side(at + 20));
    }
    if (bytes.startsWith("GIF8")) {
        if (bytes.size() < 10)
            return {};
        return QSize(at[6] | (at[7] << 8), at[8] | (at[9] << 8));
    }
    if (isIconData(bytes)) {
        const IconEntry entry = firstIconEntry(bytes);
        if (entry.size.isEmpty())
            return {};
        if (isPngData(entry.picture))
            return declaredPictureSize(entry.picture);
        // A BMP's own header may say more than its entry.
        if (entry.picture.size() < 12)
            return {};
        const auto* header = reinterpret_cast<const uchar*>(entry.picture.constData());
        const qint64 width = qint32(littleEndian32(header + 4));
        const qint64 height = qint32(littleEndian32(header + 8)) / 2;
        return QSize(int(std::clamp<qint64>(width, entry.size.width(), 0x7fffffff)),
                     int(std::clamp<qint64>(height, entry.size.height(), 0x7fffffff)));
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.size();
}

QString pictureDamage(const QByteArray& bytes)
{
    if (isPngData(bytes))
        return pngCheck(bytes).damage;
    if (bytes.startsWith(QByteArray("\xff\xd8", 2)))
        return jpegDamage(bytes);
    if (isIconData(bytes)) {
        const QByteArray picture = firstIconEntry(bytes).picture;
        if (isPngData(picture)) {
            const PngCheck check = pngCheck(picture);
            // Qt's icon reader hands the PNG to libpng as it is.
            if (check.damage.isEmpty() && check.runsOn)
                return QStringLiteral("the image data of the PNG it holds does not end with its rows");
            return check.damage;
        }
    }
    return {};
}

CheckedPicture checkPicture(const QByteArray& bytes)
{
    CheckedPicture checked;
    if (!isPngData(bytes)) {
        checked.damage = pictureDamage(bytes);
        if (checked.damage.isEmpty())
            checked.bytes = bytes;
        return checked;
    }
    const PngCheck check = pngCheck(bytes);
    checked.damage = check.damage;
    if (!check.damage.isEmpty())
        return checked;
    checked.bytes = check.runsOn ? pngOfItsRows(bytes) : bytes;
    if (checked.bytes.isEmpty())
        checked.damage = QStringLiteral("its rows could not be read again");
    return checked;
}

DecodingCost pictureDecodingCost(const QByteArray& bytes, const QSize& declared)
{
    if (declared.isEmpty())
        return {};
    const qint64 pixels = saturatedProduct(declared.width(), declared.height());
    const auto* at = reinterpret_cast<const uchar*>(bytes.constData());
    if (isPngData(bytes)) {
        if (bytes.size() < 29)
            return {0, saturatedProduct(pixels, 8)};
        const int depth = at[24], colourType = at[25];
        const bool interlaced = at[28] != 0;
        // Qt's reader scales rows of 8-bit colour as it reads them; every
        // other PNG it reads whole (grey and palette pictures into one byte a
        // pixel, 16-bit ones into eight) and scales after.
        const bool colour = colourType == 2 || colourType == 4 || colourType == 6;
        if (!interlaced && depth == 8 && colour)
            return {};
        if (depth == 16)
            return {0, saturatedProduct(pixels, (colourType == 2 ? 8 : 16))};
        if (!colour)
            return {0, saturatedProduct(pixels, 6)};
        return {0, saturatedProduct(pixels, (colourType == 2 ? 4 : 8))};
    }
    if (bytes.startsWith(QByteArray("\xff\xd8", 2)))
        return {jpegCoefficientBytes(bytes), 0};
    if (bytes.startsWith("GIF8")) {
        // Qt's reader gives a GIF with a transparent colour in 32 bits with
        // alpha, which is copied to be scaled. A flag found in the wrong
        // place only counts more.
        const bool transparent = [&] {
            for (qsizetype i = bytes.indexOf("\x21\xf9\x04"); i >= 0 && i + 3 < bytes.size();
                 i = bytes.indexOf("\x21\xf9\x04", i + 1)) {
                if (at[i + 3] & 0x01)
                    return true;
            }
            return false;
        }();
        return {0, saturatedProduct(pixels, (transparent ? 8 : 4))};
    }
    if (isIconData(bytes))
        return {0, saturatedProduct(pixels, 8)};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return {0, saturatedProduct(pixels, wholeDecodingBytesPerPixel(reader.imageFormat()))};
}

int pictureReduction(const QByteArray& bytes, const QSize& declared, bool largeJpeg)
{
    if (declared.isEmpty())
        return 0;
    const qint64 working = pictureDecodingCost(bytes, declared).always;
    const bool jpeg = bytes.startsWith(QByteArray("\xff\xd8\xff", 3));
    for (int reduction = 1; reduction <= 8; reduction *= 2) {
        if (reduction > 1 && !(largeJpeg && jpeg))
            return 0;
        // libjpeg makes the rows whole before the last pixels are left out:
        // counted at its size, rounded up.
        const QSize decoded((declared.width() + reduction - 1) / reduction,
                            (declared.height() + reduction - 1) / reduction);
        if (pictureFitsInMemory(decoded) &&
            saturatedSum(saturatedProduct(decoded.width(), decoded.height(), 4), working) <= 2 * kPictureByteLimit)
            return reduction;
    }
    return 0;
}

QSize reducedPictureSize(const QSize& declared, int reduction)
{
    if (declared.isEmpty() || reduction < 1)
        return {};
    return QSize(std::max(1, declared.width() / reduction), std::max(1, declared.height() / reduction));
}

void quietPictureDecoders()
{
    static const bool done = [] {
        if (!qEnvironmentVariable("QT_LOGGING_RULES").contains(QLatin1String("qt.gui.imageio")))
            decodersPreviousFilter = QLoggingCategory::installFilter(&withoutDecoderLines);
        return true;
    }();
    (void)done;
}

} // namespace platform
