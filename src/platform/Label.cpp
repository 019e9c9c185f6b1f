/*
 * Draws attributed text as a view that is not interactive and not opaque. Each setter stores its
 * value, pushes it into the text's own attributes where it applies, and ends in changed(), which
 * drops the cached layouts and asks for a redraw. drawTextInRect builds a TextLayout lazily for
 * the rectangle's size, plus a second one in the shadow colour, centres the block vertically, and
 * records drawing outsets when it draws its own bounds. sizeThatFits measures with the same
 * options as drawing.
 */
#include "platform/Label.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Changes the paragraph styles that the attributed text sets itself; runs
// without one follow the label's own values anyway.
template <typename Fn> void editParagraphStyles(AttributedString& text, Fn&& fn)
{
    // The runs are copied first because addAttributes edits the text being walked.
    const auto runs = text.runs();
    for (const auto& run : runs) {
        if (!run.attributes.paragraphStyle)
            continue;
        // Only the paragraph style is set on the run, so the run's other attributes stay as they
        // are.
        TextAttributes changed;
        changed.paragraphStyle = *run.attributes.paragraphStyle;
        fn(*changed.paragraphStyle);
        text.addAttributes(changed, run.start, run.length);
    }
}

} // namespace

Label::Label(const QRectF& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
    setOpaque(false);
}

Label::~Label() = default;

void Label::changed()
{
    // Both cached layouts are cleared so the next drawTextInRect rebuilds them with the new state.
    laidOut_.reset();
    laidOutShadow_.reset();
    setNeedsDisplay();
}

void Label::setText(const QString& text)
{
    contentWillChange();
    text_ = AttributedString(text);
    changed();
}

void Label::setAttributedText(const AttributedString& text)
{
    contentWillChange();
    text_ = text;
    changed();
}

void Label::setFont(const Font& font)
{
    font_ = font;
    // The font is applied over the whole text and replaces fonts set on single runs.
    if (!text_.isEmpty())
        text_.addAttributes(TextAttributes(font), 0, text_.length());
    changed();
}

void Label::setTextColor(const QColor& color)
{
    textColor_ = color;
    // Only the colour is set here; the font part is left unset.
    if (!text_.isEmpty())
        text_.addAttributes(TextAttributes(std::nullopt, color), 0, text_.length());
    changed();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    alignment_ = alignment;
    // Runs without their own paragraph style take alignment_ through layoutOptions instead.
    editParagraphStyles(text_, [&](ParagraphStyle& s) { s.alignment = alignment; });
    changed();
}

void Label::setNumberOfLines(int lines)
{
    // Negative line counts become 0.
    numberOfLines_ = std::max(0, lines);
    changed();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    lineBreakMode_ = mode;
    editParagraphStyles(text_, [&](ParagraphStyle& s) { s.lineBreakMode = mode; });
    changed();
}

void Label::setShadowColor(const QColor& color)
{
    textShadowColor_ = color;
    changed();
}

void Label::setShadowOffset(const QPointF& offset)
{
    textShadowOffset_ = offset;
    changed();
}

void Label::setHighlightedTextColor(const QColor& color)
{
    highlightedTextColor_ = color;
    changed();
}

void Label::setHighlighted(bool highlighted)
{
    // Setting the same state again skips the relayout.
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    changed();
}

TextLayoutOptions Label::layoutOptions() const
{
    TextLayoutOptions options;
    options.font = font_;
    options.color = textColor_;
    options.alignment = alignment_;
    options.lineBreakMode = lineBreakMode_;
    options.numberOfLines = numberOfLines_;
    // The highlighted colour takes over only while it is valid.
    if (highlighted_ && highlightedTextColor_.isValid())
        options.overrideColor = highlightedTextColor_;
    return options;
}

QSizeF Label::sizeThatFits(const QSizeF& size) const
{
    if (text_.isEmpty())
        return {0, 0};
    // A one-line label ignores the offered width and passes 0 instead.
    const double width = numberOfLines_ == 1 ? 0.0 : size.width();
    const TextMeasurement m = measureText(text_, QSizeF(width, 0), layoutOptions());
    // The size is rounded up to whole units, so 37.2 by 14.6 becomes 38 by 15.
    return {std::ceil(m.size.width()), std::ceil(m.size.height())};
}

void Label::draw(QPainter& painter, const QRectF& rect)
{
    (void)rect;
    // The whole bounds are drawn whatever the dirty rectangle is.
    drawTextInRect(painter, bounds());
}

QMarginsF Label::inkOutsets(const QRectF& rect, const QRectF& textRect, double lineWidth) const
{
    // The widest line where its alignment puts it, with room after it for a
    // slanted last letter, and the shadow's copy: most text lies inside its
    // label, which then reaches no further.
    const double slant = font_.qfont().italic() ? font_.pointSize() / 4 : 0;
    double left = rect.left();
    if (alignment_ == TextAlignment::Center)
        left = rect.center().x() - lineWidth / 2;
    else if (alignment_ == TextAlignment::Right)
        left = rect.right() - lineWidth;
    QRectF ink(left, textRect.top(), lineWidth + slant, textRect.height());
    // The shadow's copy is counted only when a shadow layout exists.
    if (laidOutShadow_)
        ink |= ink.translated(textShadowOffset_);
    // Only ink past an edge counts, and anything inside gives 0. Centred 60 wide with slant 3 and
    // shadow x 2 reaches 85, inside 100, so the right outset is 0.
    return QMarginsF(std::max(0.0, rect.left() - ink.left()), std::max(0.0, rect.top() - ink.top()),
                     std::max(0.0, ink.right() - rect.right()), std::max(0.0, ink.bottom() - rect.bottom()));
}

void Label::drawTextInRect(QPainter& painter, const QRectF& rect)
{
    // Empty text or a degenerate rectangle draws nothing and leaves the outsets as they were.
    if (text_.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    // A shadow is drawn only with a valid, non-transparent colour.
    const bool shadowed = textShadowColor_.isValid() && textShadowColor_.alpha() > 0;
    // The layouts are reused while the rectangle keeps its size; setters clear them through
    // changed().
    if (!laidOut_ || laidOutSize_ != rect.size()) {
        TextLayoutOptions options = layoutOptions();
        laidOut_ = std::make_unique<TextLayout>(text_, options, rect.size());
        // Any old shadow layout is dropped and rebuilt only if a shadow is still wanted.
        laidOutShadow_.reset();
        if (shadowed) {
            options.overrideColor = textShadowColor_;
            laidOutShadow_ = std::make_unique<TextLayout>(text_, options, rect.size());
        }
        laidOutSize_ = rect.size();
    }
    const TextLayout& layout = *laidOut_;
    // The text block sits in the middle of the rectangle's height.
    const double top = rect.top() + (rect.height() - layout.measurement().size.height()) / 2;
    const QRectF textRect(rect.left(), top, rect.width(), layout.measurement().size.height());

    // Outsets are recorded only when drawing into the label's own bounds.
    if (rect == bounds())
        setDrawingOutsets(inkOutsets(rect, textRect, layout.measurement().size.width()));

    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The shadow is drawn first so the text covers it.
    if (laidOutShadow_)
        laidOutShadow_->draw(painter, textRect.translated(textShadowOffset_));
    layout.draw(painter, textRect);
    // Restoring removes the antialiasing hint set above, so it does not leak into later painting.
    painter.restore();
}

} // namespace platform
