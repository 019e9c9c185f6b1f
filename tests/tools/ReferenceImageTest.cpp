// The rule that compares the key screens with their reference images: what
// another machine's rendering changes passes, what a change of the screen
// changes fails. The cases are made from the community home's reference.
#include "ReferenceImage.h"

#include <QFont>
#include <QPainter>
#include <QRandomGenerator>

#include <functional>

namespace {

// The test checks that the reference has this colour at (540, 115), so the recolour rows below
// really touch pixels.
const QRgb kMuseumBlue = qRgb(0, 164, 227);

QImage communityHome()
{
    QImage image(testsupport::referenceImagePath(QStringLiteral("community-home")));
    // RGB32 stores each pixel as one QRgb, which lets recolour and edgeNoise treat scanLine as a
    // QRgb array and compare pixels with pixel().
    return image.convertToFormat(QImage::Format_RGB32);
}

// Adds `by` to each channel and clamps it to 0..255; for example (0, 164, 227) shifted by 40 gives
// (40, 204, 255).
QRgb shifted(QRgb c, int by)
{
    return qRgb(std::clamp(qRed(c) + by, 0, 255), std::clamp(qGreen(c) + by, 0, 255),
                std::clamp(qBlue(c) + by, 0, 255));
}

// Every pixel of `colour` made `into`.
std::function<void(QImage&)> recolour(QRgb colour, std::function<QRgb(QRgb)> into)
{
    return [colour, into](QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Masking with RGB_MASK drops the alpha byte, so only the colour decides the
                // match.
                if ((line[x] & RGB_MASK) == (colour & RGB_MASK))
                    line[x] = into(line[x]);
            }
        }
    };
}

std::function<void(QImage&)> movedRight(int pixels)
{
    return [pixels](QImage& image) {
        // Draws a copy of the image shifted right; the leftmost `pixels` columns are not covered
        // and keep their old content.
        const QImage before = image.copy();
        QPainter painter(&image);
        painter.drawImage(pixels, 0, before);
    };
}

// Pixels along edges (where the picture is not one colour around them)
// changed by up to `reach` levels a channel, as another antialiasing does.
std::function<void(QImage&)> edgeNoise(int reach)
{
    return [reach](QImage& image) {
        const QImage before = image.copy();
        // The fixed seed makes the noise the same on every run, so the row's result is
        // reproducible.
        QRandomGenerator chance(7);
        // Starting at 1 and stopping before the last row and column keeps the 3 × 3 neighbourhood
        // inside the image.
        for (int y = 1; y + 1 < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 1; x + 1 < image.width(); ++x) {
                // Colours are read from the untouched copy, so pixels already noised do not turn
                // their neighbours into edges.
                const QRgb c = before.pixel(x, y);
                bool edge = false;
                for (int dy = -1; dy <= 1 && !edge; ++dy)
                    for (int dx = -1; dx <= 1 && !edge; ++dx)
                        edge = before.pixel(x + dx, y + dy) != c;
                if (!edge)
                    continue;
                // bounded's upper end is exclusive, so offsets run from -reach to reach; with 48,
                // a channel of 227 ends anywhere in 179..255 after clamping.
                const auto channel = [&](int v) { return std::clamp(v + chance.bounded(-reach, reach + 1), 0, 255); };
                line[x] = qRgb(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c)));
            }
        }
    };
}

std::function<void(QImage&)> filled(const QRect& area, QRgb colour)
{
    // The temporary painter is destroyed at the end of the statement, which ends its painting on
    // the image.
    return [area, colour](QImage& image) { QPainter(&image).fillRect(area, QColor(colour)); };
}

TEST(ReferenceImage, ChangesAnotherMachineMakesPassAndChangesOfTheScreenFail)
{
    const QImage reference = communityHome();
    ASSERT_FALSE(reference.isNull());
    // Fails early if the reference no longer shows the blue there, since the museum-blue rows
    // would then change nothing.
    ASSERT_EQ(reference.pixel(540, 115) & RGB_MASK, kMuseumBlue & RGB_MASK); // the catalog bar

    struct Row {
        const char* name;
        std::function<void(QImage&)> change;
        bool passes;
    };
    // `passes` is the expected result of the comparison: true means blocksUnlike finds no
    // differing blocks.
    const Row rows[] = {
        {"unchanged", nullptr, true},
        {"the museum's blue a little lighter", recolour(kMuseumBlue, [](QRgb c) { return shifted(c, 4); }), true},
        {"moved right by a pixel", movedRight(1), true},
        {"antialiasing otherwise along every edge", edgeNoise(48), true},
        {"the museum's blue turned another blue", recolour(kMuseumBlue, [](QRgb) { return qRgb(0, 122, 255); }), false},
        {"the museum's blue 40 levels darker", recolour(kMuseumBlue, [](QRgb c) { return shifted(c, -40); }), false},
        {"the museum's blue 20 levels darker", recolour(kMuseumBlue, [](QRgb c) { return shifted(c, -20); }), false},
        {"the museum's blue 40 levels lighter", recolour(kMuseumBlue, [](QRgb c) { return shifted(c, 40); }), false},
        {"the page's grey 20 levels darker", recolour(reference.pixel(10, 700), [](QRgb c) { return shifted(c, -20); }),
         false},
        {"moved right by two pixels", movedRight(2), false},
        {"the search icon taken away", filled(QRect(214, 577, 26, 26), reference.pixel(212, 576)), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QImage snapshot = reference.copy();
        if (row.change) {
            row.change(snapshot);
            // Each change must alter the snapshot; otherwise a row expected to fail could never be
            // tested.
            ASSERT_NE(snapshot, reference); // the change reaches the picture
        }
        EXPECT_EQ(testsupport::blocksUnlike(snapshot, reference).empty(), row.passes);
    }
}

// Lines of text as the screens draw them (unhinted, so the layout is the
// same everywhere), or with the vertical hinting another machine's fonts
// may add.
QImage text(QFont::HintingPreference hinting, const QString& name)
{
    // Three lines at pixel sizes 13, 18 and 24; top advances by size + 24, giving tops 8, 45 and
    // 87, and the last box ends at 123, inside the 160-pixel height.
    QImage image(480, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(51, 51, 51));
    int top = 8;
    for (const int size : {13, 18, 24}) {
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(size);
        font.setHintingPreference(hinting);
        painter.setFont(font);
        painter.drawText(QRect(8, top, 464, size + 12), Qt::AlignLeft | Qt::AlignVCenter,
                         name + QStringLiteral(" 兴趣小组 Natural History 2015"));
        top += size + 24;
    }
    return image;
}

TEST(ReferenceImage, TextOfAnotherHintingPassesAndOtherTextFails)
{
    // The reference and the other-hinting image share the name; the third image differs from the
    // reference only in the name's second character.
    const QImage reference = text(QFont::PreferNoHinting, QStringLiteral("游客"));
    const QImage otherHinting = text(QFont::PreferVerticalHinting, QStringLiteral("游客"));
    ASSERT_NE(otherHinting, reference);
    EXPECT_TRUE(testsupport::blocksUnlike(otherHinting, reference).empty());
    EXPECT_FALSE(testsupport::blocksUnlike(text(QFont::PreferNoHinting, QStringLiteral("游戏")), reference).empty());
}

} // namespace
