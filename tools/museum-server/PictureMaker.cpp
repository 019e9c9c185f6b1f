/*
 * Draws the demo museum's placeholder media with QPainter and encodes them to bytes: tinted
 * caption cards, floor plans of exhibition areas with point markers, and a short MP4 film made of
 * JPEG frames. Each public PictureMaker method wraps its drawing function in a lambda and hands it
 * to DrawingThread. DrawingThread's single detached thread runs queued tasks in order while the
 * caller blocks on the task's future. Tint and size come only from the path, so a given path
 * always yields the same picture. The film container is assembled by hand from nested Box objects,
 * each stamping its own length when its bytes are taken.
 */
#include "PictureMaker.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace museumserver {
namespace {

// Takes the text after the last dot, lower-cased, so "a/b.PNG" gives "png". A path with no dot
// gives an empty string, which encode writes as JPEG. A dot only in a folder name, as in "a.b/c",
// gives "b/c".
QString extensionOf(const QString& path)
{
    const int dot = path.lastIndexOf('.');
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

QByteArray encode(const QImage& image, const QString& path)
{
    const QString ext = extensionOf(path);
    // Any other extension, including an empty one or "mp4", is written as JPEG.
    const char* format = ext == "png" ? "PNG" : ext == "gif" ? "GIF" : "JPEG";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 85 applies to JPEG; -1 leaves PNG and GIF at the writer's default.
    if (!image.save(&buffer, format, ext == "png" || ext == "gif" ? -1 : 85)) {
        // Builds without the GIF writer: a PNG still decodes as a picture.
        bytes.clear();
        // Clearing the array does not move the buffer's position, so seeking back to 0 makes the
        // PNG start at the first byte instead of after a gap.
        buffer.seek(0);
        image.save(&buffer, "PNG");
    }
    return bytes;
}

// A stable colour per path so that the same picture always looks the same
// (and keeps its ETag across restarts).
QColor tintFor(const QString& path)
{
    // The first three bytes of the path's MD5 choose hue 0..358, saturation 90..169 and value
    // 170..229. For example, a first byte of 128 gives hue 128 * 360 / 256 = 180.
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5);
    return QColor::fromHsv(static_cast<unsigned char>(hash[0]) * 360 / 256, 90 + static_cast<unsigned char>(hash[1]) % 80,
                           170 + static_cast<unsigned char>(hash[2]) % 60);
}

// The first matching rule wins, so order matters: "/portrait/x-bg.jpg" is 200 x 200, not 1024 x
// 768. Anything unmatched is 640 x 480.
QSize sizeFor(const QString& path)
{
    if (path.contains("/portrait/") || path.contains("/facility/") || path.endsWith("-icon.png")) {
        return {200, 200};
    }
    if (path.contains("/point/") || path.contains("/place/")) {
        return {300, 300};
    }
    if (path.contains("-bg.")) {
        return {1024, 768};
    }
    // Upright and panoramic photos, for lists that size cards by picture.
    if (path.contains("-tall.")) {
        return {480, 720};
    }
    if (path.contains("-wide.")) {
        return {800, 400};
    }
    return {640, 480};
}

// ISO base media boxes, big-endian, for the placeholder film.
class Box {
public:
    // Four zero bytes hold the place of the size, which bytes() fills with the whole length,
    // header included. Exactly four characters of type are copied, so type must have at least
    // four.
    explicit Box(const char* type) { m_bytes.append(4, '\0').append(type, 4); }
    Box& u8(quint8 v) { m_bytes.append(static_cast<char>(v)); return *this; }
    // Values are split big-endian through u8, high part first, so u32(0x00010000) appends 00 01 00
    // 00.
    Box& u16(quint16 v) { return u8(v >> 8).u8(v & 0xff); }
    Box& u32(quint32 v) { return u16(v >> 16).u16(v & 0xffff); }
    Box& zeros(int n) { m_bytes.append(n, '\0'); return *this; }
    Box& raw(const QByteArray& bytes) { m_bytes.append(bytes); return *this; }
    Box& child(const Box& box) { return raw(box.bytes()); }
    // Appends nine 32-bit values, 36 bytes, with nonzero entries only at the first, fifth and
    // ninth.
    Box& matrix() { return u32(0x00010000).zeros(12).u32(0x00010000).zeros(12).u32(0x40000000); }
    QByteArray bytes() const
    {
        QByteArray out = m_bytes;
        // The length is measured on a copy at call time. A box must therefore be complete before
        // it is passed to child(), because later appends never reach a parent already built.
        const quint32 size = static_cast<quint32>(out.size());
        out[0] = static_cast<char>(size >> 24);
        out[1] = static_cast<char>((size >> 16) & 0xff);
        out[2] = static_cast<char>((size >> 8) & 0xff);
        out[3] = static_cast<char>(size & 0xff);
        return out;
    }

private:
    QByteArray m_bytes;
};

QByteArray drawFilm(const QString& path, const QString& caption)
{
    // 24 frames at 8 per second give durationMs = 24 * 1000 / 8 = 3000, and each frame lasts 1000
    // / 8 = 125 ms in the stts table.
    constexpr int width = 320, height = 240, fps = 8, count = 24;
    QList<QByteArray> frames;
    const QColor tint = tintFor(path);
    for (int i = 0; i < count; ++i) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(tint.darker(150));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(tint.lighter(140));
        painter.setPen(Qt::NoPen);
        // The disc travels from x = 40 on frame 0 to x = 280 on frame 23, following 40 + 240 * i /
        // 23.
        painter.drawEllipse(QPointF(40 + (width - 80) * i / (count - 1.0), 90), 28, 28);
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(24);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(10, 140, width - 20, 90), Qt::AlignCenter | Qt::TextWordWrap, caption);
        painter.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        frames.append(jpeg);
    }
    const quint32 durationMs = count * 1000 / fps;
    // Built twice: first with offset 0 only to learn its length, then with the real offset. The
    // length does not depend on the offset value, because stco always holds one 32-bit entry.
    auto moov = [&](quint32 dataOffset) {
        Box sampleEntry("jpeg");
        QByteArray compressor(32, '\0');
        compressor[0] = 12;
        compressor.replace(1, 12, "Photo - JPEG");
        sampleEntry.zeros(6).u16(1).zeros(16).u16(width).u16(height).u32(0x00480000).u32(0x00480000).u32(0).u16(1)
            .raw(compressor).u16(0x0018).u16(0xffff);
        Box stsz("stsz");
        // A common sample size of 0 with count 24 means each frame's own size follows as a
        // separate entry.
        stsz.u32(0).u32(0).u32(count);
        for (const QByteArray& frame : frames) stsz.u32(static_cast<quint32>(frame.size()));
        Box stbl("stbl");
        // All 24 frames sit in one chunk (stsc: first chunk 1, 24 samples per chunk), so stco
        // needs only the single offset where the mdat payload begins.
        stbl.child(Box("stsd").u32(0).u32(1).child(sampleEntry))
            .child(Box("stts").u32(0).u32(1).u32(count).u32(1000 / fps))
            .child(Box("stsc").u32(0).u32(1).u32(1).u32(count).u32(1))
            .child(stsz)
            .child(Box("stco").u32(0).u32(1).u32(dataOffset));
        Box minf("minf");
        minf.child(Box("vmhd").u32(1).zeros(8))
            .child(Box("dinf").child(Box("dref").u32(0).u32(1).child(Box("url ").u32(1))))
            .child(stbl);
        Box hdlr("hdlr");
        // The explicit length of 13 keeps the terminating zero after the 12 letters.
        hdlr.u32(0).u32(0).raw("vide").zeros(12).raw(QByteArray("VideoHandler", 13));
        Box mdia("mdia");
        mdia.child(Box("mdhd").u32(0).u32(0).u32(0).u32(1000).u32(durationMs).u16(0x55c4).u16(0)).child(hdlr).child(minf);
        Box tkhd("tkhd");
        tkhd.u32(3).u32(0).u32(0).u32(1).u32(0).u32(durationMs).zeros(8).u16(0).u16(0).u16(0).u16(0).matrix()
            .u32(static_cast<quint32>(width) << 16).u32(static_cast<quint32>(height) << 16);
        Box mvhd("mvhd");
        mvhd.u32(0).u32(0).u32(0).u32(1000).u32(durationMs).u32(0x00010000).u16(0x0100).zeros(10).matrix().zeros(24).u32(2);
        return Box("moov").child(mvhd).child(Box("trak").child(tkhd).child(mdia)).bytes();
    };
    const QByteArray ftyp = Box("ftyp").raw("isom").u32(0x200).raw("isom").raw("iso2").raw("mp41").bytes();
    // The file is laid out as ftyp, moov, mdat, so the first frame starts after ftyp, the moov box
    // and mdat's 8-byte header.
    const quint32 offset = static_cast<quint32>(ftyp.size() + moov(0).size() + 8);
    Box mdat("mdat");
    for (const QByteArray& frame : frames) mdat.raw(frame);
    return ftyp + moov(offset) + mdat.bytes();
}

QByteArray drawCard(const QString& path, const QString& caption)
{
    const QSize size = sizeFor(path);
    QImage image(size, QImage::Format_RGB32);
    const QColor tint = tintFor(path);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, tint.lighter(130));
    gradient.setColorAt(1, tint.darker(140));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 3));
    painter.drawEllipse(QPointF(size.width() * 0.5, size.height() * 0.42), size.width() * 0.28, size.height() * 0.28);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // Type is a ninth of the picture's height but never under 14 pixels: 480 high gives 53, and
    // 200 gives 22.
    font.setPixelSize(std::max(14, size.height() / 9));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The caption box is the bottom third, inset 8 pixels. On 640 x 480 it is (8, 320, 624, 152).
    QRect textRect(8, size.height() * 2 / 3, size.width() - 16, size.height() / 3 - 8);
    // A group's picture is the banner of its page, shown filled into a strip
    // more than twice as wide as high: only its middle rows show, and the
    // caption stands there.
    if (path.contains("/group/"))
        textRect.moveTop(size.height() / 2);
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, caption);
    painter.end();
    return encode(image, path);
}

QByteArray drawFloorPlan(const QString& path, const QJsonObject& floor, const QJsonArray& points)
{
    // A quarter of the 4096 x 3726 map space: enough to read, small to send.
    constexpr double scale = 0.25;
    // 1024 x 932 is 4096 x 3726 times 0.25, rounded up. painter.scale lets every coordinate below
    // stay in map units.
    QImage image(1024, 932, QImage::Format_RGB32);
    image.fill(QColor(244, 240, 230));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(110);
    painter.setFont(font);
    for (const QJsonValue& areaValue : floor.value("areas").toArray()) {
        const QJsonObject area = areaValue.toObject();
        const QJsonArray r = area.value("rect").toArray();
        // rect is [x, y, width, height] in map units. Missing entries read as 0 and give an empty
        // rectangle rather than an error.
        const QRectF rect(r.at(0).toDouble(), r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble());
        painter.setPen(QPen(QColor(120, 110, 90), 12));
        painter.setBrush(tintFor(area.value("name").toString()).lighter(150));
        painter.drawRoundedRect(rect, 60, 60);
        painter.setPen(QColor(70, 60, 50));
        painter.drawText(rect.adjusted(40, 40, -40, -40), Qt::AlignTop | Qt::AlignHCenter | Qt::TextWordWrap,
                         area.value("name").toString() + "\n" + area.value("enName").toString());
    }
    const QJsonArray stairs = floor.value("stairs").toArray();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 90, 90));
    // A 160-unit square (40 image pixels) centred on the stairs point. A floor without "stairs"
    // draws it around (0, 0).
    painter.drawRect(QRectF(stairs.at(0).toDouble() - 80, stairs.at(1).toDouble() - 80, 160, 160));
    for (const QJsonValue& pointValue : points) {
        const QJsonObject point = pointValue.toObject();
        painter.setBrush(QColor(200, 80, 60, 160));
        painter.drawEllipse(QPointF(point.value("x").toDouble(), point.value("y").toDouble()), 36, 36);
    }
    painter.setPen(QColor(60, 60, 60));
    font.setPixelSize(180);
    painter.setFont(font);
    // The title spans the full 4096-unit width near the top, in 180-unit type, which is 45 image
    // pixels.
    painter.drawText(QRectF(0, 60, 4096, 300), Qt::AlignCenter,
                     floor.value("code").toString() + "  " + floor.value("name").toString());
    painter.end();
    return encode(image, path);
}

// Every picture is drawn on one thread of the museum's own, one at a time.
// Qt keeps a face's file mapped once for each thread that draws text with it
// (5 MB for the CJK face): drawn on the server's eight workers, the face was
// resident eight times over in the process (the guide's benchmarks hold the
// museum beside the guide). Never destroyed: a worker may still wait on it
// as the process ends.
class DrawingThread {
public:
    // A function-local static is initialised once even when several server threads call first. The
    // object is never deleted, so its thread is never joined.
    static DrawingThread& shared()
    {
        static auto* one = new DrawingThread;
        return *one;
    }

    // Blocks the caller until the drawing thread has run draw, which keeps the by-reference
    // captures in film, card and floorPlan valid. An exception thrown while drawing is stored in
    // the future and rethrown by get().
    QByteArray run(std::function<QByteArray()> draw)
    {
        std::packaged_task<QByteArray()> task(std::move(draw));
        std::future<QByteArray> drawn = task.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        // Notified after the lock is released, so the woken thread can take the lock at once.
        wake_.notify_one();
        return drawn.get();
    }

private:
    DrawingThread()
    {
        // Each task is taken under the lock but run outside it, so callers can queue more work
        // while a picture is drawn. Tasks run strictly in the order they were pushed.
        std::thread([this] {
            for (;;) {
                std::packaged_task<QByteArray()> task;
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    // The predicate covers spurious wakeups and tasks queued before the thread
                    // started waiting.
                    wake_.wait(lock, [this] { return !tasks_.empty(); });
                    task = std::move(tasks_.front());
                    tasks_.pop_front();
                }
                task();
            }
        }).detach();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<QByteArray()>> tasks_;
};

} // namespace

QByteArray PictureMaker::film(const QString& path, const QString& caption) const
{
    return DrawingThread::shared().run([&] { return drawFilm(path, caption); });
}

QByteArray PictureMaker::card(const QString& path, const QString& caption) const
{
    return DrawingThread::shared().run([&] { return drawCard(path, caption); });
}

QByteArray PictureMaker::floorPlan(const QString& path, const QJsonObject& floor, const QJsonArray& points) const
{
    return DrawingThread::shared().run([&] { return drawFloorPlan(path, floor, points); });
}

// Matching ignores case because extensionOf lower-cases. Unknown or missing extensions fall back
// to application/octet-stream.
QByteArray PictureMaker::contentTypeFor(const QString& path)
{
    const QString ext = extensionOf(path);
    if (ext == "png") return "image/png";
    if (ext == "gif") return "image/gif";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "mp4" || ext == "m4v") return "video/mp4";
    if (ext == "mov") return "video/quicktime";
    if (ext == "3gp") return "video/3gpp";
    if (ext == "html") return "text/html; charset=utf-8";
    return "application/octet-stream";
}

} // namespace museumserver
