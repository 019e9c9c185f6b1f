// The keyword-coloured label: which stretch takes the keyword's look, and
// what it draws.
#include "booking/BookingShared.h"
#include "booking/DetailTextView.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A function, not a global: fonts are made once the application runs.
platform::Font base() { return booking::lightFont(18); }
const QColor kKeyword = Qt::red;

platform::TextAttributes at(const DetailTextView& label, int index)
{
    return label.resultAttributedString().attributesAt(index);
}

QImage render(DetailTextView& label)
{
    QImage image(label.bounds().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    label.draw(painter, label.bounds());
    return image;
}

// The rows of the picture that hold a pixel near the colour (glyph edges
// are smoothed).
QList<int> rowsWith(const QImage& image, QRgb colour)
{
    const auto near = [colour](QRgb pixel) {
        return std::abs(qRed(pixel) - qRed(colour)) < 70 && std::abs(qGreen(pixel) - qGreen(colour)) < 70 &&
               std::abs(qBlue(pixel) - qBlue(colour)) < 70;
    };
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (near(image.pixel(x, y))) {
                rows << y;
                break;
            }
        }
    }
    return rows;
}

TEST(DetailTextView, KeywordsColourTheirFirstOccurrenceUntilTheNextText)
{
    struct Row {
        const char* name;
        QString keyword;
        int coloured; // index of the coloured stretch, -1 for none
    };
    const QString text = QStringLiteral("地点  地点大厅");
    const Row rows[] = {
        {"twice in the text", QStringLiteral("地点"), 0},
        {"later in the text", QStringLiteral("大厅"), 6},
        {"absent", QStringLiteral("剧场"), -1},
        {"empty", QString(), -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DetailTextView label(QRectF(0, 0, 300, 24));
        label.setTextWithFontAndColor(text, base(), booking::kGrey);
        label.setKeyWordTextString(row.keyword, booking::lightFont(22), kKeyword);
        for (int i = 0; i < text.size(); ++i) {
            const bool keyword = row.coloured >= 0 && i >= row.coloured && i < row.coloured + row.keyword.size();
            EXPECT_EQ(at(label, i).foregroundColor, keyword ? kKeyword : booking::kGrey) << i;
            EXPECT_EQ(at(label, i).font->pointSize(), keyword ? 22 : 18) << i;
        }
        EXPECT_EQ(label.text(), text);
        EXPECT_EQ(label.font(), base());
    }

    DetailTextView label(QRectF(0, 0, 300, 24));
    label.setTextWithFontAndColor(text, base(), booking::kGrey);
    label.setKeyWordTextString(QStringLiteral("地点"), base(), kKeyword);
    label.setKeyWordTextString(QStringLiteral("大厅"), base(), Qt::blue);
    EXPECT_EQ(at(label, 0).foregroundColor, kKeyword); // keywords add up
    EXPECT_EQ(at(label, 6).foregroundColor, QColor(Qt::blue));
    label.setTextWithFontAndColor(text, base(), booking::kGrey);
    EXPECT_EQ(at(label, 0).foregroundColor, booking::kGrey);
    EXPECT_EQ(at(label, 6).foregroundColor, booking::kGrey);
}

TEST(DetailTextView, DrawsFromTheTopAndLeavesOutLinesThatDoNotFit)
{
    DetailTextView empty(QRectF(0, 0, 100, 40));
    EXPECT_EQ(rowsWith(render(empty), qRgb(0, 0, 0)), QList<int>());

    // Three lines' worth in a box of one and a half: one line, at the top.
    DetailTextView label(QRectF(0, 0, 60, 30));
    label.setTextWithFontAndColor(QStringLiteral("一二三四五六七八九十一二"), base(), Qt::black);
    const QList<int> inked = rowsWith(render(label), qRgb(0, 0, 0));
    ASSERT_FALSE(inked.isEmpty());
    EXPECT_LT(inked.first(), 6);
    EXPECT_LT(inked.last(), 24);
}

TEST(DetailTextView, TheShadowIsABlackCopyOnePointLowerInTheBaseFont)
{
    const QString text = QStringLiteral("地点 大厅");
    DetailTextView plain(QRectF(0, 0, 120, 30));
    plain.setTextWithFontAndColor(text, base(), Qt::black);
    const QImage expected = render(plain);

    // Only the shadow shows when the text itself is clear; the keyword's
    // own face plays no part in it.
    DetailTextView shadowed(QRectF(0, 0, 120, 30));
    shadowed.setShowShadow(QStringLiteral("YES"));
    shadowed.setTextWithFontAndColor(text, base(), Qt::transparent);
    shadowed.setKeyWordTextString(QStringLiteral("地点"), booking::lightFont(26), Qt::transparent);
    const QImage shadow = render(shadowed);
    EXPECT_EQ(shadow.copy(0, 1, 120, 29), expected.copy(0, 0, 120, 29));
    EXPECT_NE(shadow, expected);

    // Switched off later, the next drawing has none, as a label made without.
    DetailTextView clear(QRectF(0, 0, 120, 30));
    EXPECT_EQ(clear.showShadow(), QStringLiteral("NO"));
    clear.setTextWithFontAndColor(text, base(), Qt::transparent);
    clear.setKeyWordTextString(QStringLiteral("地点"), booking::lightFont(26), Qt::transparent);
    EXPECT_EQ(shadowed.showShadow(), QStringLiteral("YES"));
    shadowed.setShowShadow(QStringLiteral("NO"));
    EXPECT_EQ(render(shadowed), render(clear));
    EXPECT_NE(render(shadowed), shadow);
}

} // namespace
