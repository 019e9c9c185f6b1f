/*
 * These tests exercise measureText, TextLayout and AttributedString. They cover wrapping to a
 * width, line counts and heights under line limits, box heights and paragraph styles, tail
 * truncation, attribute runs on a string, and right-aligned drawing, which is checked by scanning
 * the rendered pixels. A size of {0, 0} is expected to give a single unwrapped line, so a zero
 * width or height sets no limit in these tests. Heights are compared to multiples of a one-line
 * measurement with a small tolerance rather than exactly.
 */
#include "platform/TextLayout.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace platform;

namespace {
const QString kLatin = QStringLiteral("The quick brown fox jumps over the lazy dog near the museum gate");
const QString kChinese = QStringLiteral("自然博物馆的恐龙化石展厅位于地下一层，欢迎参观。");
Font heiti(double size) { return Font::fontWithName("STHeitiSC-Light", size); }
} // namespace

TEST(TextMeasure, NarrowerBoxesGiveMoreLinesOfTheSameHeight)
{
    const Font font = heiti(15);
    // Zero width: the text stays on one line wider than 300, which is what makes the wide and
    // narrow boxes wrap.
    const auto one = measureText(kLatin, font, {0, 0});
    const auto wide = measureText(kLatin, font, {300, 0});
    const auto narrow = measureText(kLatin, font, {120, 0});

    EXPECT_EQ(one.lineCount, 1);
    EXPECT_GT(one.size.width(), 300);
    EXPECT_GT(wide.lineCount, 1);
    EXPECT_GT(narrow.lineCount, wide.lineCount);
    EXPECT_LE(wide.size.width(), 300);
    EXPECT_LE(narrow.size.width(), 120);
    // Every line of one face is as tall as a single line.
    EXPECT_NEAR(wide.size.height(), wide.lineCount * one.size.height(), 0.01);
    EXPECT_NEAR(narrow.size.height(), narrow.lineCount * one.size.height(), 0.01);
    // The same question gets the same answer.
    EXPECT_EQ(measureText(kLatin, font, {120, 0}), narrow);
}

TEST(TextMeasure, ChineseTextMeasuresAndWrapsBetweenCharacters)
{
    const auto line = measureText(kChinese, heiti(18), {0, 0});
    EXPECT_EQ(line.lineCount, 1);
    EXPECT_GT(line.size.width(), 18 * 10);
    EXPECT_GT(line.size.height(), 18);

    // No spaces at all, yet it wraps within the width.
    const auto wrapped = measureText(kChinese, heiti(18), {100, 0});
    // At 18 points and a width of 100, the sentence's characters need at least four lines, even
    // though it has no spaces to break at.
    EXPECT_GE(wrapped.lineCount, 4);
    EXPECT_LE(wrapped.size.width(), 100);
}

TEST(TextMeasure, LineLimitsBoxHeightsAndParagraphs)
{
    const Font font = Font::systemFontOfSize(19);
    const auto all = measureText(kLatin, font, {150, 0});
    ASSERT_GE(all.lineCount, 3);
    // The height of one line of this font, taken from the unlimited measurement and used as the
    // unit for the limits below.
    const double lineHeight = all.size.height() / all.lineCount;

    const auto two = measureText(kLatin, font, {150, 0}, 2, LineBreakMode::TruncateTail);
    EXPECT_EQ(two.lineCount, 2);
    // Two lines cannot hold the text, so the measurement reports that it was truncated.
    EXPECT_TRUE(two.truncated);
    EXPECT_NEAR(two.size.height(), 2 * lineHeight, 0.01);

    // A box lets in only the lines that fit whole, but always a first one.
    const auto boxed = measureText(kLatin, font, {150, lineHeight * 2.5});
    EXPECT_EQ(boxed.lineCount, 2);
    // A box 3 high is smaller than any line, yet one line is still let in.
    EXPECT_EQ(measureText(kLatin, font, {150, 3}).lineCount, 1);

    // Line feeds start new lines; the last one opens none.
    EXPECT_EQ(measureText("a\nb\n\nc\n", font, {0, 0}).lineCount, 4);
    // Measuring an empty string gives a default TextMeasurement: no lines and no size.
    EXPECT_EQ(measureText("", font, {100, 0}), TextMeasurement{});
}

TEST(TextMeasure, TailTruncationEndsTheLastLineWithAnEllipsis)
{
    TextLayoutOptions options;
    options.font = Font::systemFontOfSize(15);
    options.numberOfLines = 1;
    options.lineBreakMode = LineBreakMode::TruncateTail;
    TextLayout layout(AttributedString(kLatin), options, {140, 0});
    ASSERT_EQ(layout.lineTexts().size(), 1);
    const QString shown = layout.lineTexts().front();
    // U+2026 is the horizontal ellipsis; the stream output shows the line on failure.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Without its ellipsis, the shown line is a prefix of the source text.
    EXPECT_TRUE(kLatin.startsWith(shown.chopped(1)));
    EXPECT_LE(layout.measurement().size.width(), 140);

    options.lineBreakMode = LineBreakMode::Clip;
    TextLayout clipped(AttributedString(kLatin), options, {140, 0});
    EXPECT_FALSE(clipped.lineTexts().front().endsWith(QChar(0x2026)));
}

TEST(TextMeasure, AttributedRunsAndLineHeightMultiple)
{
    // A 1.5 line-height multiple makes every line half as tall again.
    const Font font = heiti(12);
    TextAttributes plain{font};
    TextAttributes tall{font};
    tall.paragraphStyle = ParagraphStyle{};
    tall.paragraphStyle->lineHeightMultiple = 1.5;
    const auto a = measureText(AttributedString(kChinese, plain), {100, 0});
    const auto b = measureText(AttributedString(kChinese, tall), {100, 0});
    EXPECT_EQ(a.lineCount, b.lineCount);
    // Same wrapping at the same width, so the taller paragraph style only scales the height of
    // each line.
    EXPECT_NEAR(b.size.height(), a.size.height() * 1.5, 0.01);

    // Two faces in one line: the line is as tall as its largest run.
    AttributedString mark("B", {Font::fontWithName("HelveticaNeue-Light", 50)});
    mark.append("2M", {Font::fontWithName("HelveticaNeue-UltraLight", 50)});
    const auto big = measureText(mark, {0, 0});
    EXPECT_EQ(big.lineCount, 1);
    EXPECT_NEAR(big.size.height(), Font::fontWithName("HelveticaNeue-Light", 50).lineHeight(), 1.0);
    AttributedString small("B", {Font::fontWithName("HelveticaNeue-Light", 18)});
    small.append("2M", {Font::fontWithName("HelveticaNeue-UltraLight", 50)});
    // Shrinking the first run to 18 points leaves the height unchanged, because the 50-point run
    // is still the largest.
    EXPECT_NEAR(measureText(small, {0, 0}).size.height(), big.size.height(), 1.0);
}

TEST(AttributedString, RunsSplitMergeAndCoverTheText)
{
    const QColor green(0, 164, 227);
    // The string has 7 characters; indices 5 and 6 are the digits "12", which the next call
    // colours green over the grey base.
    AttributedString s(QStringLiteral("社区积分：12"), {std::nullopt, QColor(102, 102, 102)});
    s.addAttributes({std::nullopt, green}, 5, 2);
    ASSERT_EQ(s.runs().size(), 2u);
    EXPECT_EQ(s.runs()[0].length, 5);
    EXPECT_EQ(s.attributesAt(6).foregroundColor, green);

    TextAttributes underline;
    underline.underline = true;
    // Asking for 100 characters covers only the 7 that exist.
    s.addAttributes(underline, 0, 100); // clamped to the text
    EXPECT_EQ(s.attributesAt(0).underline, true);
    EXPECT_EQ(s.attributesAt(6).foregroundColor, green); // kept by add
    // Replacing the attributes across the whole text leaves nothing to tell runs apart, so they
    // merge into one run.
    s.setAttributes({}, 0, 7);
    EXPECT_EQ(s.runs().size(), 1u);
    // Characters 2 through 4.
    EXPECT_EQ(s.substring(2, 3).string(), QStringLiteral("积分："));
}

TEST(TextLayout, DrawsInsideTheRectAsMeasured)
{
    TextLayoutOptions options;
    options.font = heiti(20);
    options.color = Qt::black;
    options.alignment = TextAlignment::Right;
    TextLayout layout(AttributedString(QStringLiteral("地上二层")), options, {0, 0});
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        layout.draw(painter, QRectF(0, 0, 200, 40));
    }
    // Right-aligned: ink in the right part only, within the measured width.
    int minX = 200, maxX = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_GE(maxX, 0);
    // Right alignment puts the leftmost ink no further left than the measured width from the right
    // edge, with one pixel of slack for antialiasing.
    EXPECT_GE(minX, 200 - layout.measurement().size.width() - 1);
    EXPECT_GE(maxX, 190);
}
