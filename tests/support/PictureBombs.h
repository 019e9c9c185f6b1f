#pragma once

// Pictures whose headers declare far more pixels than their bytes hold, as a
// hostile server or upload would send them, and a measure of the memory a
// test's reading took.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QtEndian>

#include <atomic>
#include <cstddef>
#include <fstream>
#include <string>

namespace testsupport {

namespace bombs {

inline quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray bigEndian32(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32(type + data));
}

} // namespace bombs

// A valid PNG header (8-bit RGBA) declaring `size`, followed by the first
// rows of its pixels only: a few hundred bytes.
inline QByteArray pngDeclaring(const QSize& size)
{
    QByteArray header = bombs::bigEndian32(quint32(size.width())) + bombs::bigEndian32(quint32(size.height()));
    header += QByteArray("\x08\x06\x00\x00\x00", 5);
    // Two rows of transparent pixels, each after its filter byte.
    const QByteArray rows(2 * (1 + 4 * qsizetype(size.width())), '\0');
    const QByteArray zlib = qCompress(rows).mid(4); // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bombs::pngChunk("IHDR", header) + bombs::pngChunk("IDAT", zlib) +
           bombs::pngChunk("IEND", {});
}

// A small real JPEG whose frame header was changed to declare `size`; a
// progressive one holds, as its decoder reads it, the coefficients of the
// whole picture it declares.
inline QByteArray jpegDeclaring(const QSize& size, bool progressive = false)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(small);
    const qsizetype frame = bytes.indexOf(progressive ? QByteArray("\xff\xc2", 2) : QByteArray("\xff\xc0", 2));
    if (frame < 0)
        return {};
    qToBigEndian(quint16(size.height()), bytes.data() + frame + 5);
    qToBigEndian(quint16(size.width()), bytes.data() + frame + 7);
    return bytes;
}

// A GIF whose screen is `size`, with `frames` frames of one pixel each: every
// frame is decoded as a whole picture of the screen's size.
inline QByteArray gifDeclaring(const QSize& size, int frames = 1)
{
    QByteArray out("GIF89a");
    out += char(size.width() & 0xff);
    out += char(size.width() >> 8);
    out += char(size.height() & 0xff);
    out += char(size.height() >> 8);
    out += QByteArray("\x80\x00\x00" "\xff\xff\xff" "\x00\x00\x00", 9); // two colours
    for (int i = 0; i < frames; ++i) {
        out += QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8);                // 0.1 s
        out += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);       // one pixel
        out += QByteArray("\x02\x02\x44\x01\x00", 5);                            // its data
    }
    out += ';';
    return out;
}

// A BMP whose header declares `size` (8-bit, run-length coded) and whose
// runs end every row at once: about 1 KB.
inline QByteArray bmpDeclaring(const QSize& size)
{
    const auto le = [](quint32 value, int bytes) {
        QByteArray out(bytes, '\0');
        for (int i = 0; i < bytes; ++i)
            out[i] = char((value >> (8 * i)) & 0xff);
        return out;
    };
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette += QByteArray(3, char(i)) + '\0';
    const QByteArray runs = QByteArray(2 * 64, '\0') + QByteArray("\x00\x01", 2); // rows' ends, the picture's end
    const QByteArray info = le(40, 4) + le(quint32(size.width()), 4) + le(quint32(size.height()), 4) + le(1, 2) +
                            le(8, 2) + le(1, 4) + le(quint32(runs.size()), 4) + le(2835, 4) + le(2835, 4) +
                            le(256, 4) + le(0, 4);
    const quint32 offset = 14 + quint32(info.size() + palette.size());
    return "BM" + le(offset + quint32(runs.size()), 4) + le(0, 4) + le(offset, 4) + info + palette + runs;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace detail {
// Under AddressSanitizer the resident memory also holds the shadow of all
// that was touched and the freed blocks kept in quarantine, so the peak is
// counted from the allocator instead: the most that was allocated at once.
inline std::atomic<long long> allocatedBytes{0};
inline std::atomic<long long> peakAllocatedBytes{0};
inline void allocated(const volatile void*, size_t size)
{
    const long long now = allocatedBytes += (long long)size;
    long long peak = peakAllocatedBytes.load();
    while (now > peak && !peakAllocatedBytes.compare_exchange_weak(peak, now)) {
    }
}
inline void freed(const volatile void* block)
{
    allocatedBytes -= (long long)__sanitizer_get_allocated_size(block);
}
} // namespace detail
#endif

// The growth of the process's peak memory, in MB, since the object was made
// (or reset): what a reading allocated and filled, whatever freed it since.
// Robust under load: memory is counted, not time.
class PeakMemory {
public:
    PeakMemory() { reset(); }
#if defined(__SANITIZE_ADDRESS__)
    bool reset()
    {
        static const bool hooked = __sanitizer_install_malloc_and_free_hooks(detail::allocated, detail::freed);
        start_ = detail::allocatedBytes.load();
        detail::peakAllocatedBytes = start_;
        return hooked;
    }
    double grownMB() const { return double(detail::peakAllocatedBytes.load() - start_) / (1024.0 * 1024.0); }

private:
    long long start_ = 0;
#else
    // False where the kernel cannot reset the peak.
    bool reset()
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.close();
        start_ = field("VmHWM:");
        return bool(clear) && start_ >= 0;
    }
    double grownMB() const { return double(field("VmHWM:") - start_) / 1024.0; }

private:
    static long field(const char* name)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(name, 0) == 0)
                return std::stol(line.substr(std::char_traits<char>::length(name)));
        }
        return -1;
    }
    long start_ = 0;
#endif
};

} // namespace testsupport
