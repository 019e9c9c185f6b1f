#include "platform/Font.h"
#include "platform/Label.h"
#include "platform/Window.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace platform;

namespace {

// Rows and columns of `image` that hold ink (pixels unlike the background).
QRect inkBounds(const QImage& image, QRgb background)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                r = r.united(QRect(x, y, 1, 1));
    return r;
}

QImage render(Label& label)
{
    const QSizeF s = label.bounds().size();
    QImage image(int(std::ceil(s.width())), int(std::ceil(s.height())), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    label.draw(painter, label.bounds());
    return image;
}

const QString kLong = QStringLiteral("恐龙化石展厅 Dinosaur fossils hall of the natural history museum");

} // namespace

TEST(Label, SizeToFitUsesTheMeasurementAndKeepsTheOrigin)
{
    const Font font = Font::fontWithName("STHeitiSC-Medium", 15);
    auto label = std::make_shared<Label>(QRectF(10, 20, 50, 10));
    label->setFont(font);
    label->setText(kLong);
    label->sizeToFit();

    // One line: as wide as the whole text, whatever the frame was.
    const TextMeasurement m = measureText(kLong, font, {0, 0});
    EXPECT_EQ(label->frame().topLeft(), QPointF(10, 20));
    EXPECT_EQ(label->frame().width(), std::ceil(m.size.width()));
    EXPECT_EQ(label->frame().height(), std::ceil(m.size.height()));

    // Any number of lines: wrapped at the current width, growing downwards.
    label->setFrame(QRectF(10, 20, 174, 15));
    label->setNumberOfLines(0);
    label->sizeToFit();
    const TextMeasurement wrapped = measureText(kLong, font, {174, 0});
    ASSERT_GT(wrapped.lineCount, 1);
    EXPECT_LE(label->frame().width(), 174);
    EXPECT_EQ(label->frame().height(), std::ceil(wrapped.size.height()));

    // Two lines at most.
    label->setNumberOfLines(2);
    label->setFrame(QRectF(0, 0, 100, 15));
    label->sizeToFit();
    EXPECT_EQ(label->frame().height(), std::ceil(measureText(kLong, font, {100, 0}, 2).size.height()));

    label->setText("");
    EXPECT_EQ(label->sizeThatFits({100, 100}), QSizeF(0, 0));
}

TEST(Label, PlainPropertiesApplyToTheWholeAttributedText)
{
    // A two-face mark given a white colour afterwards is white all over.
    Label label;
    AttributedString mark("B", {Font::fontWithName("HelveticaNeue-Light", 18), QColor(201, 85, 56)});
    mark.append("2M", {Font::fontWithName("HelveticaNeue-UltraLight", 18), QColor(201, 85, 56)});
    label.setAttributedText(mark);
    label.setTextColor(Qt::white);
    EXPECT_EQ(label.attributedText().attributesAt(0).foregroundColor, QColor(Qt::white));
    EXPECT_EQ(label.attributedText().attributesAt(2).foregroundColor, QColor(Qt::white));
    // The faces stay.
    EXPECT_EQ(label.attributedText().attributesAt(0).font->fontName(), "HelveticaNeue-Light");
    EXPECT_EQ(label.attributedText().attributesAt(1).font->fontName(), "HelveticaNeue-UltraLight");
    EXPECT_EQ(label.text(), "B2M");

    // Plain text replaces the attributed text.
    label.setText("L1");
    EXPECT_EQ(label.attributedText().runs().size(), 1u);
    EXPECT_FALSE(label.attributedText().attributesAt(0).font.has_value());
}

TEST(Label, PaintsCentredVerticallyWithItsAlignment)
{
    Label label(QRectF(0, 0, 200, 60));
    label.setFont(Font::fontWithName("STHeitiSC-Light", 20));
    label.setText(QStringLiteral("地下一层"));
    label.setTextColor(Qt::black);

    const QSizeF fit = label.sizeThatFits({0, 0});
    struct Case {
        TextAlignment alignment;
        double expectedLeft;
    };
    for (const Case& c : {Case{TextAlignment::Left, 0}, Case{TextAlignment::Center, (200 - fit.width()) / 2},
                          Case{TextAlignment::Right, 200 - fit.width()}}) {
        label.setTextAlignment(c.alignment);
        const QRect ink = inkBounds(render(label), QColor(Qt::white).rgb());
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NEAR(ink.left(), c.expectedLeft, 3.0);
        // Vertically in the middle of the 60-point height.
        EXPECT_NEAR(ink.center().y(), 30, 4.0);
    }

    // A text shadow paints a second copy, offset.
    label.setTextAlignment(TextAlignment::Left);
    const QRect plain = inkBounds(render(label), QColor(Qt::white).rgb());
    label.setShadowColor(Qt::red);
    label.setShadowOffset(QPointF(3, 3));
    const QRect shadowed = inkBounds(render(label), QColor(Qt::white).rgb());
    EXPECT_EQ(shadowed.right(), plain.right() + 3);
    EXPECT_EQ(shadowed.bottom(), plain.bottom() + 3);
}

TEST(Label, TakesNoTouchesAndShowsTheHighlightedColour)
{
    Label label(QRectF(0, 0, 80, 30));
    EXPECT_FALSE(label.isUserInteractionEnabled());
    label.setText("ABC");
    label.setHighlightedTextColor(Qt::blue);
    EXPECT_FALSE(label.layoutOptions().overrideColor.has_value());
    label.setHighlighted(true);
    EXPECT_EQ(label.layoutOptions().overrideColor, QColor(Qt::blue));
}

TEST(Label, ShowsInTheWindowSnapshot)
{
    auto window = std::make_shared<Window>();
    window->setBackgroundColor(Qt::white);
    auto label = std::make_shared<Label>(QRectF(300, 200, 200, 40));
    label->setFont(Font::fontWithName("STHeitiSC-Light", 24));
    label->setText(QStringLiteral("恐龙厅"));
    label->setTextAlignment(TextAlignment::Center);
    window->addSubview(label);

    const QImage shot = window->snapshot();
    const QRect ink = inkBounds(shot, shot.pixel(5, 5));
    ASSERT_FALSE(ink.isEmpty());
    const double width = label->sizeThatFits({0, 0}).width();
    EXPECT_NEAR(ink.left(), 300 + (200 - width) / 2, 3.0);
    EXPECT_NEAR(ink.center().y(), 220, 4.0);
    EXPECT_TRUE(QRect(300, 200, 200, 40).contains(ink));
}

// The laid-out text is kept between frames: every change of the text, of a
// property or of the size shows as a fresh label shows it.
TEST(Label, RepaintsEveryChangeAsAFreshLabelWould)
{
    const auto picture = [](Label& label) {
        QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        label.draw(painter, label.bounds());
        return image;
    };
    using Change = std::function<void(Label&)>;
    const std::vector<Change> changes{
        [](Label& l) { l.setText(QStringLiteral("始祖鸟")); },
        [](Label& l) { l.setFont(Font::fontWithName("STHeitiSC-Light", 24)); },
        [](Label& l) { l.setTextColor(Qt::red); },
        [](Label& l) { l.setTextAlignment(TextAlignment::Right); },
        [](Label& l) { l.setShadowColor(Qt::gray); },
        [](Label& l) {
            l.setHighlightedTextColor(Qt::blue);
            l.setHighlighted(true);
        },
        // Narrower than the text: laid out again, it ends in an ellipsis.
        [](Label& l) { l.setFrame(QRectF(0, 0, 30, 40)); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        Label shown(QRectF(0, 0, 200, 40));
        shown.setText(QStringLiteral("霸王龙"));
        const QImage before = picture(shown);
        changes[i](shown);
        Label fresh(QRectF(0, 0, 200, 40));
        fresh.setText(QStringLiteral("霸王龙"));
        changes[i](fresh);
        EXPECT_EQ(picture(shown), picture(fresh)) << "change " << i;
        EXPECT_NE(picture(shown), before) << "change " << i;
    }
}

// A label no taller than its font (the top bar's English area name: 12 points
// high, a 12-point face) shows every letter of its text, in the window as a
// roomy label shows it: nothing is cut at its rectangle, and no narrow letter
// (the I of BEGINNINGS) is lost to its placement.
TEST(Label, ALabelAsTallAsItsFontDrawsItsTextAsARoomyOneDoes)
{
    struct Case {
        const char* text;
        double points;
        QSizeF tight;
    };
    const Case cases[] = {
        {"MYSTERIOUS BEGINNINGS", 12, {200, 12}},
        {"起源之迷", 24, {200, 24}},
        {"Illinois iii lll", 12, {90, 12}},
        {"QUORVEL gypsy jig", 12, {120, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto window = std::make_shared<Window>();
        window->setBackgroundColor(Qt::white);
        // Both centred on a whole point, 200 points apart vertically, so each
        // letter falls on the same fraction of a pixel in both.
        const QPointF tightCentre(412, 64);
        const QPointF roomyCentre(412, 264);
        const QSizeF roomy(400, 60);
        for (const auto& [centre, size] : {std::pair{tightCentre, c.tight}, std::pair{roomyCentre, roomy}}) {
            auto label = std::make_shared<Label>(
                QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size));
            label->setFont(Font::fontWithName(facenames::kHeitiSCLight, c.points));
            label->setTextAlignment(TextAlignment::Center);
            label->setText(QString::fromUtf8(c.text));
            window->addSubview(label);
        }
        const QImage shot = window->snapshot();
        ASSERT_EQ(shot.size(), QSize(1024, 768)); // a point is a pixel
        const QRect around(-200, -30, 400, 60);
        const QImage tight = shot.copy(around.translated(tightCentre.toPoint()));
        const QImage wide = shot.copy(around.translated(roomyCentre.toPoint()));
        ASSERT_FALSE(inkBounds(wide, QColor(Qt::white).rgb()).isEmpty());
        EXPECT_EQ(tight, wide);
        // Every letter inks the columns of its own advance.
        const QString text = QString::fromUtf8(c.text);
        const QFontMetricsF metrics(Font::fontWithName(facenames::kHeitiSCLight, c.points).qfont());
        const double left = tight.width() / 2.0 - metrics.horizontalAdvance(text) / 2;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i].isSpace())
                continue;
            const int from = int(std::ceil(left + metrics.horizontalAdvance(text.left(i)) + 0.5));
            const int to = int(std::floor(left + metrics.horizontalAdvance(text.left(i + 1)) - 0.5));
            int darkest = 0;
            for (int x = from; x <= to; ++x)
                for (int y = 0; y < tight.height(); ++y)
                    darkest = std::max(darkest, 255 - qGray(tight.pixel(x, y)));
            EXPECT_GT(darkest, 128) << "letter " << i << " (" << text.mid(i, 1).toStdString() << ")";
        }
    }
}
