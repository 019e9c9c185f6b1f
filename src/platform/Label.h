#pragma once

#include "platform/Font.h"
#include "platform/TextLayout.h"
#include "platform/View.h"

#include <QColor>
#include <QString>

#include <memory>

namespace platform {

// A view that shows read-only text: plain text in one font and colour, or
// attributed text. The text is laid out by TextLayout, the same layout that
// measures it, and is centred vertically in the bounds.
//
// Attributed text and the plain properties are one thing, so a screen may
// set either in any order: setting `text` replaces the attributed text with plain text in
// the label's font and colour; setting the font, the colour or the alignment
// after attributed text applies it to the whole attributed text (so a floor
// mark built from two faces and then given a white colour is all white).
class Label : public View {
public:
    explicit Label(const QRectF& frame = {});
    ~Label() override;

    QString text() const { return text_.string(); }
    void setText(const QString& text);
    // Runs without a font, colour or paragraph style take the label's.
    AttributedString attributedText() const { return text_; }
    void setAttributedText(const AttributedString& text);

    Font font() const { return font_; }
    void setFont(const Font& font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0: as many lines as the text needs; 1 by default.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    // Tail truncation by default.
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);

    // The text's shadow (not the layer's: that is View::setShadowColor): a
    // copy of the text in this colour drawn under it at the offset. An
    // invalid colour (the default) draws none.
    QColor shadowColor() const { return textShadowColor_; }
    void setShadowColor(const QColor& color);
    QPointF shadowOffset() const { return textShadowOffset_; }
    void setShadowOffset(const QPointF& offset);

    QColor highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(const QColor& color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // The size the text needs: one line as wide as the text when the label
    // has one line; otherwise wrapped at the given width (any width when it is
    // 0). Rounded up to whole points.
    QSizeF sizeThatFits(const QSizeF& size) const override;
    void draw(QPainter& painter, const QRectF& rect) override;
    // Paints the text in `rect` as the label shows it; subclasses that draw
    // the text their own way build on it.
    virtual void drawTextInRect(QPainter& painter, const QRectF& rect);

    // The options the label lays its text out with (for its subclasses).
    TextLayoutOptions layoutOptions() const;

private:
    void changed();
    // How far the text drawn in `rect` (the bounds) reaches out of it.
    QMarginsF inkOutsets(const QRectF& rect, const QRectF& textRect, double lineWidth) const;

    AttributedString text_;
    // The text as last laid out for drawing, kept until the text, a property
    // of it or the size it is drawn in changes: the frames of a scrolling or
    // animating screen only paint it.
    QSizeF laidOutSize_;
    std::unique_ptr<TextLayout> laidOut_;
    std::unique_ptr<TextLayout> laidOutShadow_;
    Font font_ = Font::systemFontOfSize(17);
    QColor textColor_ = Qt::black;
    TextAlignment alignment_ = TextAlignment::Natural;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
    QColor textShadowColor_;
    QPointF textShadowOffset_ = QPointF(0, -1);
    QColor highlightedTextColor_;
    bool highlighted_ = false;
};

} // namespace platform
