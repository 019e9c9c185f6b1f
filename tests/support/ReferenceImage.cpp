#include "ReferenceImage.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

namespace {

// How far each colour channel may be from its counterpart, and how many
// pixels of a block may match nothing. Tried against the screens rendered
// with fontconfig's full autohinting and with subpixel antialiasing in
// place of this machine's slight hinting and grey antialiasing: both pass,
// while an icon taken away, a line of text moved by two pixels or taken
// away, or a bar filled otherwise fail.
constexpr int kChannelTolerance = 64;
constexpr int kBlock = 16;
constexpr int kUnmatchedPerBlock = 12;

bool close(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= kChannelTolerance && std::abs(qGreen(a) - qGreen(b)) <= kChannelTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kChannelTolerance;
}

// True when `in` holds a colour close to `pixel` at (x, y) or one pixel
// beside it.
bool hasNear(const QImage& in, int x, int y, QRgb pixel)
{
    if (close(pixel, in.pixel(x, y)))
        return true;
    for (int dy = -1; dy <= 1; ++dy) {
        const int v = y + dy;
        if (v < 0 || v >= in.height())
            continue;
        const auto* line = reinterpret_cast<const QRgb*>(in.constScanLine(v));
        for (int dx = -1; dx <= 1; ++dx) {
            const int u = x + dx;
            if (u >= 0 && u < in.width() && close(pixel, line[u]))
                return true;
        }
    }
    return false;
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
                    if (a != b && (!hasNear(wanted, x, y, a) || !hasNear(shot, x, y, b)))
                        ++unmatched;
                }
            }
            if (unmatched > kUnmatchedPerBlock)
                failing.push_back(block);
        }
    }
    if (failing.empty())
        return ::testing::AssertionSuccess();

    snapshot.save(snapshotPath, "PNG");
    QImage marked = shot;
    QPainter painter(&marked);
    painter.setPen(QPen(Qt::red, 1));
    for (const QRect& block : failing)
        painter.drawRect(block.adjusted(0, 0, -1, -1));
    painter.end();
    const QString differencesPath = outputPath(name + QStringLiteral("-differences.png"));
    marked.save(differencesPath, "PNG");
    return ::testing::AssertionFailure()
           << failing.size() << " blocks of " << kBlock << " x " << kBlock << " pixels differ from "
           << referencePath.toStdString() << ", the first at (" << failing.front().x() << ", " << failing.front().y()
           << "); the snapshot is " << snapshotPath.toStdString() << ", the blocks are outlined in "
           << differencesPath.toStdString() << "; if the change is meant, copy the snapshot over the reference";
}

} // namespace testsupport
