/*
 * Draws a label's text from its top edge as one attributed string, with an optional black copy one
 * point lower behind it. setTextWithFontAndColor sets the label's plain text, its font and the
 * attributed string together. setKeyWordTextString finds a keyword in the plain text and restyles
 * that range of the attributed string. draw paints the shadow copy first and the attributed string
 * over it.
 */
#include "booking/DetailTextView.h"

#include <QPainter>

namespace {

platform::TextLayoutOptions topLeftOptions(const platform::Font& font)
{
    platform::TextLayoutOptions options;
    options.font = font;
    options.alignment = platform::TextAlignment::Left;
    options.lineBreakMode = platform::LineBreakMode::WordWrap;
    options.numberOfLines = 0;
    return options;
}

// Draws from the top of `rect`; a text whose first line is taller than the
// box draws nothing, like the lines after it that do not fit.
void drawTopAligned(QPainter& painter, const platform::AttributedString& text, const platform::Font& font,
                    const QRectF& rect)
{
    const platform::TextLayout layout(text, topLeftOptions(font), rect.size());
    const platform::TextMeasurement& m = layout.measurement();
    if (m.lineCount == 1 && m.size.height() > rect.height())
        return;
    // The target is as tall as the measured text rather than the box, which pins the text to the
    // box's top-left corner.
    layout.draw(painter, QRectF(rect.topLeft(), QSizeF(rect.width(), m.size.height())));
}

} // namespace

DetailTextView::DetailTextView(const QRectF& frame)
    : platform::Label(frame)
{}

void DetailTextView::setShowShadow(const QString& yesOrNo)
{
    showShadow_ = yesOrNo;
    setNeedsDisplay();
}

void DetailTextView::setTextWithFontAndColor(const QString& text, const platform::Font& font, const QColor& colour)
{
    setFont(font);
    setText(text);
    result_ = platform::AttributedString(text, platform::TextAttributes(font, colour));
    setNeedsDisplay();
}

void DetailTextView::setKeyWordTextString(const QString& keyword, const platform::Font& font, const QColor& colour)
{
    if (keyword.isEmpty())
        return;
    // The index comes from the plain text but is applied to result_, so both must hold the same
    // string, as setTextWithFontAndColor leaves them.
    const int at = text().indexOf(keyword);
    if (at < 0)
        return;
    result_.setAttributes(platform::TextAttributes(font, colour), at, int(keyword.size()));
    setNeedsDisplay();
}

void DetailTextView::draw(QPainter& painter, const QRectF& rect)
{
    (void)rect;
    if (text().isEmpty())
        return;
    const QRectF box = bounds();
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The shadow is drawn first so that the coloured text lands on top of it.
    if (showShadow_ == QLatin1String("YES")) {
        const platform::AttributedString shadow(text(), platform::TextAttributes(font(), QColor(Qt::black)));
        drawTopAligned(painter, shadow, font(), box.translated(0, 1));
    }
    drawTopAligned(painter, result_, font(), box);
    painter.restore();
}
