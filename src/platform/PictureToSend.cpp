#include "platform/PictureToSend.h"

#include "platform/ImageChecks.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Counts what is written into it up to `counted` bytes, and keeps it while
// it stays within `kept` (no more than `counted`), in room that grows by
// doubling up to that bound and never past it. Past `kept` what was kept is
// let go at once and the rest is only counted; the write that would pass
// `counted` fails: an encoder writing into it stops there.
class BoundedSink : public QIODevice {
public:
    BoundedSink(qint64 kept, qint64 counted)
        : kept_(kept)
        , counted_(std::max(kept, counted))
    {
        open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }
    bool stopped() const { return stopped_; }
    qint64 written() const { return written_; }
    bool keeps() const { return written_ <= kept_; }
    QByteArray take() { return std::exchange(bytes_, QByteArray()); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (stopped_ || size > counted_ - written_) {
            stopped_ = true;
            bytes_ = QByteArray();
            return -1;
        }
        written_ += size;
        if (written_ > kept_) {
            bytes_ = QByteArray();
            return size;
        }
        if (written_ > bytes_.capacity()) {
            bytes_.reserve(std::min(kept_, std::max(2 * written_, qint64(64) << 10)));
        }
        bytes_.append(data, size);
        return size;
    }

private:
    qint64 kept_;
    qint64 counted_;
    QByteArray bytes_;
    qint64 written_ = 0;
    bool stopped_ = false;
};

// One JPEG at full quality, counted up to a bound and kept within another.
struct Encoding {
    QByteArray jpeg;      // when it is within the bound it is kept to
    qint64 bytes = 0;     // what it took, or at least this where it stopped
    bool stopped = false; // it passed what was counted
    bool failed = false;  // the writer took no picture
    bool exact() const { return !stopped && !failed; }
};

Encoding encode(const QImage& picture, qint64 kept, qint64 counted)
{
    // What libjpeg says as the sink refuses its bytes is no line of the
    // console: the refusal of the picture, where it is sent, is.
    quietPictureDecoders();
    BoundedSink sink(kept, counted);
    Encoding out;
    const bool saved = picture.save(&sink, "JPEG", 100);
    out.bytes = sink.written();
    out.stopped = sink.stopped();
    out.failed = !saved && !out.stopped;
    if (saved && sink.keeps()) {
        out.jpeg = sink.take();
    }
    return out;
}

// The most pixels a side of a JPEG may have (libjpeg's JPEG_MAX_DIMENSION).
constexpr int kJpegMostSide = 65500;

// The search for the largest size whose JPEG fits: the sizes tried after
// the two samples, at most; a JPEG within this part of the bound ends it.
constexpr int kTries = 3;
constexpr double kCloseEnough = 0.04;

// The picture's size with `side` pixels on its longer side.
QSize sizeWithSide(const QSize& whole, int side)
{
    const int longer = std::max(whole.width(), whole.height());
    const auto scaled = [&](int length) {
        return std::clamp(int(std::lround(double(length) * side / longer)), 1, length);
    };
    return QSize(scaled(whole.width()), scaled(whole.height()));
}

// A JPEG's size at one size of the picture (its longer side).
struct Measure {
    int side = 0;
    qint64 bytes = 0;
};

// The longer side whose JPEG should take `target` bytes, read from the
// JPEGs measured so far as the JPEG's size goes with a power of the side:
// between the nearest ones on either side of the target where there are
// such, else beyond the two nearest. The power is some 1.8 for a
// photograph (its details grow finer as it shrinks) and 2.4 for noise
// (averaged smoother), and changes slowly with the size: read off
// neighbours an octave apart, the next size's JPEG comes within a few
// percent of the target.
int predictedSide(std::vector<Measure> measured, double target)
{
    std::sort(measured.begin(), measured.end(), [](const Measure& a, const Measure& b) { return a.side < b.side; });
    const auto firstPast =
        std::find_if(measured.begin(), measured.end(), [&](const Measure& m) { return double(m.bytes) > target; });
    const Measure* a = nullptr;
    const Measure* b = nullptr;
    if (firstPast != measured.begin() && firstPast != measured.end()) {
        a = &*(firstPast - 1);
        b = &*firstPast;
    } else if (firstPast == measured.end() && measured.size() >= 2) {
        a = &measured[measured.size() - 2];
        b = &measured.back();
    } else if (measured.size() >= 2) {
        a = &measured[0];
        b = &measured[1];
    }
    double power = 2.0;
    if (a && b && a->side != b->side && a->bytes > 0 && b->bytes > a->bytes) {
        power = std::log(double(b->bytes) / double(a->bytes)) / std::log(double(b->side) / double(a->side));
    }
    power = std::clamp(power, 1.0, 3.0);
    // From the one nearer the target.
    const auto distance = [&](const Measure* m) { return std::abs(std::log(target / double(m->bytes))); };
    const Measure& from = !a ? measured.front() : distance(a) <= distance(b) ? *a : *b;
    return int(std::lround(from.side * std::pow(target / double(from.bytes), 1.0 / power)));
}

} // namespace

// The search for the size: the whole picture's JPEG, bounded, tells only
// that it passes. Two samples (the picture at half its size and at a
// quarter, made one of the other) give how the JPEG's size goes with the
// side; the size predicted for 98% of the bound is tried, each JPEG
// measured (counted past the bound and let go) corrects the next guess,
// and a JPEG within 96% of the bound ends the search. The size sent is the
// largest tried whose JPEG fits: within some 2% of the largest that fits
// on its sides (the JPEG's bytes go with nearly the square of the side),
// after one or two tries for a photograph or noise (bench/send_bench
// measures it). Should none of the tries fit, the smallest size found past
// the bound is halved until one does, down to one pixel: the search always
// ends, with a JPEG within the bound or none.
BoundedJpeg boundedJpeg(const QImage& picture, qint64 bound)
{
    BoundedJpeg out;
    if (picture.isNull()) {
        return out;
    }
    const QSize whole = picture.size();
    const int longer = std::max(whole.width(), whole.height());
    int pastSide = longer + 1; // the smallest side known to pass the bound
    if (longer <= kJpegMostSide) {
        Encoding made = encode(picture, bound, bound);
        ++out.encodings;
        if (made.failed) {
            qCWarning(lcImage) << "a picture could not be encoded as JPEG";
            return out;
        }
        if (!made.stopped) {
            out.jpeg = std::move(made.jpeg);
            // In no more room than it takes: it is held until the picture
            // is sent.
            out.jpeg.squeeze();
            out.pixels = whole;
            return out;
        }
        pastSide = longer;
    } else {
        pastSide = kJpegMostSide + 1;
    }

    int fitSide = 0; // the largest side whose JPEG fits, held in `out`
    std::vector<Measure> measured;
    bool failed = false;
    const auto tryAt = [&](int side, qint64 counted, const QImage& from) {
        QImage smaller = shrunkPicture(from, sizeWithSide(whole, side), QImage::Format_RGB888);
        Encoding made = encode(smaller, bound, counted);
        ++out.encodings;
        failed = made.failed;
        // One stopped past what was counted counts as what it took by
        // then: the guess after it goes down all the same.
        if (!made.failed && made.bytes > 0) {
            measured.push_back({side, made.bytes});
        }
        if (made.exact() && made.bytes <= bound) {
            if (side > fitSide) {
                fitSide = side;
                out.jpeg = std::move(made.jpeg);
                out.pixels = smaller.size();
            }
        } else {
            pastSide = std::min(pastSide, side);
        }
        return smaller;
    };

    // The samples are counted well past the bound: their sizes are what
    // the guesses are read from.
    const qint64 sampleCount = 8 * bound;
    const int half = std::max(1, std::min(pastSide - 1, longer / 2));
    {
        const QImage halfSample = tryAt(half, sampleCount, picture);
        // Averaged from the half: the same pixels as from the whole, for a
        // quarter of the reading.
        if (!failed && half > 1) {
            tryAt(std::max(1, half / 2), sampleCount, halfSample);
        }
    }
    const double target = (1.0 - kCloseEnough / 2) * double(bound);
    for (int tries = 0; tries < kTries && !failed && fitSide + 1 < pastSide && !measured.empty(); ++tries) {
        if (fitSide > 0 && double(out.jpeg.size()) >= (1.0 - kCloseEnough) * double(bound)) {
            break;
        }
        const int side = std::clamp(predictedSide(measured, target), fitSide + 1, pastSide - 1);
        tryAt(side, 2 * bound, picture);
    }
    for (int side = pastSide / 2; fitSide == 0 && !failed && side >= 1; side /= 2) {
        tryAt(side, bound, picture);
    }
    if (failed) {
        qCWarning(lcImage) << "a picture could not be encoded as JPEG";
        return BoundedJpeg{QByteArray(), QSize(), out.encodings};
    }
    out.jpeg.squeeze();
    return out;
}

namespace {

// The weights are fixed-point, each pixel of the smaller picture's taking
// 2^kWeightBits in all down and as many across: a sum of 255 at both stays
// within 32 bits.
constexpr int kWeightBits = 12;

// How the rows (or columns) of a picture cover each of the smaller one's:
// `count` of them from `first`, each weighed as much as it covers of it
// (the two at the ends in part), from `weight` on in `weights`.
struct Cover {
    int first = 0;
    int count = 0;
    size_t weight = 0;
};
struct Covers {
    std::vector<Cover> spans;
    std::vector<quint32> weights;
};

// Counted in parts of 1 / `to` of a row of the picture, the smaller one's
// row i covers [i * from, (i + 1) * from) and the picture's row j
// [j * to, (j + 1) * to): what each covers of the other is a whole number.
// Each weight is the difference of the rounded parts covered up to its row
// and up to the one before: the weights add up to one exactly, and none is
// below zero, at any ratio. Weights rounded one by one are each off by up
// to half a step, and their sum by as much times the ratio: what is left
// over, put on one weight, takes it below zero past a ratio of some 94.
Covers covers(int from, int to)
{
    Covers out;
    out.spans.resize(size_t(to));
    const qint64 whole = qint64(1) << kWeightBits;
    for (int i = 0; i < to; ++i) {
        const qint64 begin = qint64(i) * from;
        const qint64 end = begin + from;
        Cover& c = out.spans[size_t(i)];
        c.first = int(begin / to);
        const int last = int((end - 1) / to);
        c.count = last - c.first + 1;
        c.weight = out.weights.size();
        qint64 before = 0; // the rounded weight of the rows before
        for (int j = c.first; j <= last; ++j) {
            const qint64 covered = std::min(end, qint64(j + 1) * to) - begin;
            const qint64 upTo = (covered * whole + from / 2) / from;
            out.weights.push_back(quint32(upTo - before));
            before = upTo;
        }
    }
    return out;
}

// acc += weight * row, over `count` bytes: in blocks of a fixed length,
// which the compiler makes vector code of (a weight of 16 bits times a
// byte is one multiplication of 16-bit lanes widened to 32).
void addWeighted(quint32* __restrict acc, const uchar* __restrict row, size_t count, quint16 weight)
{
    constexpr size_t kBlock = 16;
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        for (size_t k = 0; k < kBlock; ++k) {
            acc[i + k] += quint32(weight) * quint32(quint16(row[i + k]));
        }
    }
    for (; i < count; ++i) {
        acc[i] += quint32(weight) * quint32(row[i]);
    }
}

} // namespace

// Down first, into a row of sums as wide as the picture (its bytes summed
// as they lie, four to a pixel), then across: the rows, the bulk of the
// work, are summed in vector code.
QImage shrunkPicture(const QImage& picture, const QSize& size, QImage::Format format)
{
    if (picture.isNull() || size.isEmpty()) {
        return QImage();
    }
    const QImage::Format own = picture.format();
    const bool direct = own == QImage::Format_RGB32 || own == QImage::Format_ARGB32_Premultiplied;
    const QImage source = direct ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize to = size.boundedTo(source.size());
    if (format != QImage::Format_RGB888) {
        format = source.format();
    }
    QImage out(to, format);
    if (out.isNull()) {
        return out;
    }
    const Covers across = covers(source.width(), to.width());
    const Covers down = covers(source.height(), to.height());
    const size_t rowBytes = size_t(source.width()) * 4;
    std::vector<quint32> column(rowBytes);
    const quint32 half = quint32(1) << (2 * kWeightBits - 1);
    for (int y = 0; y < to.height(); ++y) {
        const Cover& c = down.spans[size_t(y)];
        std::fill(column.begin(), column.end(), 0u);
        for (int k = 0; k < c.count; ++k) {
            addWeighted(column.data(), source.constScanLine(c.first + k), rowBytes,
                        quint16(down.weights[c.weight + size_t(k)]));
        }
        uchar* line = out.scanLine(y);
        for (int x = 0; x < to.width(); ++x) {
            const Cover& a = across.spans[size_t(x)];
            quint32 sum[4] = {half, half, half, half};
            const quint32* from = &column[size_t(a.first) * 4];
            for (int k = 0; k < a.count; ++k) {
                const quint32 w = across.weights[a.weight + size_t(k)];
                for (int ch = 0; ch < 4; ++ch) {
                    sum[ch] += w * from[4 * k + ch];
                }
            }
            // The sums are of the pixel's bytes as they lie in memory: read
            // as a little-endian number, whatever the machine's order.
            const quint32 pixel = qFromLittleEndian(
                quint32(sum[0] >> (2 * kWeightBits)) | quint32(sum[1] >> (2 * kWeightBits)) << 8 |
                quint32(sum[2] >> (2 * kWeightBits)) << 16 | quint32(sum[3] >> (2 * kWeightBits)) << 24);
            if (format == QImage::Format_RGB888) {
                line[3 * x] = uchar(qRed(pixel));
                line[3 * x + 1] = uchar(qGreen(pixel));
                line[3 * x + 2] = uchar(qBlue(pixel));
            } else {
                reinterpret_cast<quint32*>(line)[x] = pixel;
            }
        }
    }
    return out;
}

PictureToSend PictureToSend::make(const Image& picture, const Making& making)
{
    PictureToSend made;
    const QImage pixels = picture.qimage();
    if (pixels.isNull()) {
        return made;
    }
    made.pixels = pixels.size();
    BoundedJpeg jpeg = boundedJpeg(pixels, making.jpegBound);
    made.jpeg = std::move(jpeg.jpeg);
    made.sentPixels = jpeg.pixels;
    made.passedBound = made.jpeg.isEmpty();
    const QSize fits = pixels.size().boundedTo(pixels.size().scaled(making.shownPixels, Qt::KeepAspectRatio));
    if (fits.isEmpty() || fits == pixels.size()) {
        made.shown = picture;
        return made;
    }
    const QImage smaller = shrunkPicture(pixels, fits, pixels.format());
    // Drawn in the same room as the picture: its size in points stays.
    made.shown = Image::fromQImage(smaller, picture.scale() * smaller.width() / pixels.width());
    return made;
}

} // namespace platform
