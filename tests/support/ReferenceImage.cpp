#include "ReferenceImage.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

namespace {

// Another machine renders edges otherwise: antialiasing and hinting change
// a few pixels along each edge of a glyph or a rounded corner a lot, and may
// move an edge by a pixel. A colour that changed changes many pixels inside
// flat areas a little. So a pixel where both pictures are flat around it
// must keep its colour within kFlatTolerance; any other pixel is matched
// within kEdgeTolerance by a pixel at its place or one beside it; and a
// block of kBlock x kBlock pixels fails when more than kUnmatchedPerBlock of
// its pixels match nothing. Tried against the screens rendered with
// fontconfig's full autohinting and with subpixel antialiasing in place of
// this machine's slight hinting and grey antialiasing: both pass, while an
// icon taken away, text moved by two pixels or taken away, or a bar filled
// in another colour (also the same colour 20 levels darker) fail; the table
// of tests/tools/ReferenceImageTest.cpp holds such cases.
constexpr int kEdgeTolerance = 64;
constexpr int kFlatTolerance = 8;
constexpr int kBlock = 16;
constexpr int kUnmatchedPerBlock = 12;

bool close(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// True when `in` holds a colour within `tolerance` of `pixel` at (x, y) or
// one pixel beside it.
bool hasNear(const QImage& in, int x, int y, QRgb pixel, int tolerance)
{
    if (close(pixel, in.pixel(x, y), tolerance))
        return true;
    for (int dy = -1; dy <= 1; ++dy) {
        const int v = y + dy;
        if (v < 0 || v >= in.height())
            continue;
        const auto* line = reinterpret_cast<const QRgb*>(in.constScanLine(v));
        for (int dx = -1; dx <= 1; ++dx) {
            const int u = x + dx;
            if (u >= 0 && u < in.width() && close(pixel, line[u], tolerance))
                return true;
        }
    }
    return false;
}

// True when every pixel beside (x, y) keeps its colour within
// kFlatTolerance: no edge passes there.
bool isFlat(const QImage& in, int x, int y)
{
    const QRgb centre = in.pixel(x, y);
    for (int v = std::max(0, y - 1); v <= std::min(in.height() - 1, y + 1); ++v) {
        const auto* line = reinterpret_cast<const QRgb*>(in.constScanLine(v));
        for (int u = std::max(0, x - 1); u <= std::min(in.width() - 1, x + 1); ++u) {
            if (!close(centre, line[u], kFlatTolerance))
                return false;
        }
    }
    return true;
}

// The picture's pixels as they show over black, opaque.
QImage opaque(const QImage& image)
{
    QImage shown(image.size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    QPainter painter(&shown);
    painter.drawImage(0, 0, image);
    return shown;
}

QString outputPath(const QString& name) { return QDir::current().absoluteFilePath(name); }

} // namespace

std::vector<QRect> blocksUnlike(const QImage& snapshot, const QImage& reference, const std::vector<QRect>& leftOut)
{
    const QImage shot = opaque(snapshot);
    const QImage wanted = opaque(reference);
    const auto isLeftOut = [&](int x, int y) {
        return std::any_of(leftOut.begin(), leftOut.end(), [&](const QRect& r) { return r.contains(x, y); });
    };
    std::vector<QRect> failing;
    for (int top = 0; top < shot.height(); top += kBlock) {
        for (int left = 0; left < shot.width(); left += kBlock) {
            const QRect block = QRect(left, top, kBlock, kBlock).intersected(shot.rect());
            int unmatched = 0;
            for (int y = block.top(); y <= block.bottom(); ++y) {
                for (int x = block.left(); x <= block.right(); ++x) {
                    if (isLeftOut(x, y))
                        continue;
                    const QRgb a = shot.pixel(x, y);
                    const QRgb b = wanted.pixel(x, y);
                    if (a == b)
                        continue;
                    const int tolerance = isFlat(shot, x, y) && isFlat(wanted, x, y) ? kFlatTolerance : kEdgeTolerance;
                    if (!hasNear(wanted, x, y, a, tolerance) || !hasNear(shot, x, y, b, tolerance))
                        ++unmatched;
                }
            }
            if (unmatched > kUnmatchedPerBlock)
                failing.push_back(block);
        }
    }
    return failing;
}

QString referenceImagePath(const QString& name)
{
    return QDir(QStringLiteral(MUSEUM_REFERENCE_IMAGES_DIR)).filePath(name + QStringLiteral(".png"));
}

::testing::AssertionResult looksLikeReference(const QImage& snapshot, const QString& name,
                                              const std::vector<QRect>& leftOut)
{
    const QString referencePath = referenceImagePath(name);
    const QString snapshotPath = outputPath(name + QStringLiteral(".png"));
    const QImage reference(referencePath);
    if (reference.isNull()) {
        snapshot.save(snapshotPath, "PNG");
        return ::testing::AssertionFailure() << "no reference image " << referencePath.toStdString()
                                             << "; the snapshot is " << snapshotPath.toStdString();
    }
    if (reference.size() != snapshot.size()) {
        snapshot.save(snapshotPath, "PNG");
        return ::testing::AssertionFailure()
               << "the snapshot is " << snapshot.width() << " x " << snapshot.height() << " pixels, the reference "
               << reference.width() << " x " << reference.height() << " (" << snapshotPath.toStdString() << ", "
               << referencePath.toStdString() << ")";
    }

    const std::vector<QRect> failing = blocksUnlike(snapshot, reference, leftOut);
    if (failing.empty())
        return ::testing::AssertionSuccess();

    snapshot.save(snapshotPath, "PNG");
    QImage marked = opaque(snapshot);
    QPainter painter(&marked);
    painter.setPen(QPen(Qt::red, 1));
    for (const QRect& block : failing)
        painter.drawRect(block.adjusted(0, 0, -1, -1));
    painter.end();
    const QString differencesPath = outputPath(name + QStringLiteral("-differences.png"));
    marked.save(differencesPath, "PNG");
    return ::testing::AssertionFailure() << failing.size() << " blocks of " << kBlock << " x " << kBlock
                                         << " pixels differ from " << referencePath.toStdString() << ", the first at ("
                                         << failing.front().x() << ", " << failing.front().y() << "); the snapshot is "
                                         << snapshotPath.toStdString() << ", the blocks are outlined in "
                                         << differencesPath.toStdString()
                                         << "; if the change is meant, copy the snapshot over the reference";
}

} // namespace testsupport
