#pragma once

#include "platform/Font.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace platform {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

// How lines end when text is wider than its box. Every mode wraps between
// lines (word wrap at word boundaries, and between any two CJK characters;
// char wrap anywhere); the modes differ in how the last visible line ends when
// more text would follow: tail truncation ends it with an ellipsis, the others
// simply stop.
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateTail };

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    // Extra space between two lines (not after the last one).
    double lineSpacing = 0;
    // Multiplies each line's natural height; 0 keeps the natural height. The
    // extra height goes above the line's text.
    double lineHeightMultiple = 0;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;

    bool operator==(const ParagraphStyle&) const = default;
};

// The attributes of a stretch of text; unset ones take the defaults of
// whoever lays the text out (a label's font and colour, for instance).
struct TextAttributes {
    TextAttributes() = default;
    TextAttributes(std::optional<Font> font, std::optional<QColor> color = std::nullopt)
        : font(std::move(font))
        , foregroundColor(std::move(color))
    {}

    std::optional<Font> font;
    std::optional<QColor> foregroundColor;
    std::optional<bool> underline;
    std::optional<ParagraphStyle> paragraphStyle;

    // The attributes set in `other` replace these.
    void merge(const TextAttributes& other);
    bool operator==(const TextAttributes&) const = default;
};

// Text with attributes over ranges, kept as contiguous runs that cover the
// whole text.
class AttributedString {
public:
    struct Run {
        int start = 0;
        int length = 0;
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(const QString& text, const TextAttributes& attributes = {});

    const QString& string() const { return text_; }
    int length() const { return int(text_.size()); }
    bool isEmpty() const { return text_.isEmpty(); }

    void append(const AttributedString& other);
    void append(const QString& text, const TextAttributes& attributes = {});
    // Replaces the attributes of the range (clamped to the text).
    void setAttributes(const TextAttributes& attributes, int start, int length);
    // Adds to the attributes of the range: set values replace, unset ones stay.
    void addAttributes(const TextAttributes& attributes, int start, int length);
    TextAttributes attributesAt(int index) const;
    AttributedString substring(int start, int length) const;

    const std::vector<Run>& runs() const { return runs_; }

    bool operator==(const AttributedString&) const = default;

private:
    template <typename Fn> void applyToRange(int start, int length, Fn&& fn);
    void splitAt(int position);
    void coalesce();

    QString text_;
    std::vector<Run> runs_;
};

// What the layout of a text needs besides the text: the defaults for runs
// that leave attributes unset, the line limit and the box.
struct TextLayoutOptions {
    Font font;                                             // runs without a font
    QColor color = Qt::black;                              // runs without a colour
    TextAlignment alignment = TextAlignment::Natural;      // paragraphs without a style
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap; // paragraphs without a style
    int numberOfLines = 0;                                 // 0: no limit
    // Paints every run in this colour (text shadows, highlighted labels).
    std::optional<QColor> overrideColor;
};

struct TextMeasurement {
    QSizeF size{0, 0}; // width of the widest line, height of all lines
    int lineCount = 0;
    bool truncated = false; // text was left out (line limit or box height)

    bool operator==(const TextMeasurement&) const = default;
};

// A width or height at or below 0, or beyond this, does not constrain.
constexpr double kUnboundedTextExtent = 1.0e6;

// Lays text out in lines within a box, line by line from the top: wrapping at
// the box's width, stopping at the line limit or at the first line whose
// bottom would pass the box's height (a first line is always kept). Measuring
// and drawing share this one layout, so what is measured is what is painted.
class TextLayout {
public:
    TextLayout(const AttributedString& text, const TextLayoutOptions& options, const QSizeF& box);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    const TextMeasurement& measurement() const { return measurement_; }
    // The text of each laid-out line (an ellipsis ends a truncated one).
    QStringList lineTexts() const;

    // Paints the lines from the top of `rect`, each aligned within its width.
    void draw(QPainter& painter, const QRectF& rect) const;

private:
    struct Line;
    std::vector<Line> lines_;
    std::vector<std::unique_ptr<QTextLayout>> layouts_;
    TextMeasurement measurement_;
};

// THE text measurement: the size of text laid out in a box (see TextLayout).
// Every size that depends on text (labels' sizeThatFits, heights of cells and
// panels) comes from here.
TextMeasurement measureText(const AttributedString& text, const QSizeF& box, const TextLayoutOptions& options = {});
TextMeasurement measureText(const QString& text, const Font& font, const QSizeF& box, int numberOfLines = 0,
                            LineBreakMode lineBreakMode = LineBreakMode::WordWrap);

} // namespace platform
