/*
 * Keeps attributed strings as text plus attribute runs and lays them out in lines with Qt's
 * QTextLayout. Edits split runs at the range's edges, change the runs inside and merge neighbours
 * with equal attributes, dropping empty runs. TextLayout cuts the string into paragraphs, lays
 * each out in one QTextLayout at the box's width, stacks the lines by the paragraph style's height
 * multiple and spacing, and stops at the line limit or the box's height; a cut text whose last
 * paragraph truncates at the tail has its last line rebuilt with an ellipsis. draw then places the
 * kept lines by alignment and baseline, and measureText returns only the size, line count and
 * truncation flag.
 */
#include "platform/TextLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace platform {

// ---------------------------------------------------------------------------
// TextAttributes / AttributedString

void TextAttributes::merge(const TextAttributes& other)
{
    // Only attributes set in other override; unset ones leave this object's values as they are.
    if (other.font)
        font = other.font;
    if (other.foregroundColor)
        foregroundColor = other.foregroundColor;
    if (other.underline)
        underline = other.underline;
    if (other.paragraphStyle)
        paragraphStyle = other.paragraphStyle;
}

AttributedString::AttributedString(const QString& text, const TextAttributes& attributes)
    : text_(text)
{
    // Empty text gets no run, so attributesAt on it returns default attributes.
    if (!text_.isEmpty())
        runs_.push_back({0, int(text_.size()), attributes});
}

void AttributedString::append(const AttributedString& other)
{
    // other's runs are shifted by the old length, and coalesce then merges the two runs meeting at
    // the seam if they match.
    const int offset = length();
    text_ += other.text_;
    for (Run run : other.runs_) {
        run.start += offset;
        runs_.push_back(std::move(run));
    }
    coalesce();
}

void AttributedString::append(const QString& text, const TextAttributes& attributes)
{
    append(AttributedString(text, attributes));
}

// Splits the one run that strictly contains position: run {0, 10} split at 4 becomes {0, 4} and
// {4, 6}. A position on a run boundary or outside the text changes nothing.
void AttributedString::splitAt(int position)
{
    for (size_t i = 0; i < runs_.size(); ++i) {
        Run& run = runs_[i];
        if (position > run.start && position < run.start + run.length) {
            Run tail = run;
            tail.start = position;
            tail.length = run.start + run.length - position;
            run.length = position - run.start;
            runs_.insert(runs_.begin() + long(i) + 1, std::move(tail));
            return;
        }
    }
}

// Drops runs of length zero or less and merges each run into the previous one when their
// attributes are equal.
void AttributedString::coalesce()
{
    std::vector<Run> merged;
    for (Run& run : runs_) {
        if (run.length <= 0)
            continue;
        if (!merged.empty() && merged.back().attributes == run.attributes)
            merged.back().length += run.length;
        else
            merged.push_back(std::move(run));
    }
    runs_ = std::move(merged);
}

template <typename Fn> void AttributedString::applyToRange(int start, int length, Fn&& fn)
{
    // The range is clamped to the text: in a text 5 long, start 3 length 10 gives 3 to 5; a
    // negative length or a start past the end gives an empty range and no change.
    const int begin = std::clamp(start, 0, this->length());
    const int end = std::clamp(start + std::max(length, 0), begin, this->length());
    if (begin == end)
        return;
    splitAt(begin);
    splitAt(end);
    // After both splits each run lies wholly inside or wholly outside the range, so only whole
    // runs are changed.
    for (Run& run : runs_)
        if (run.start >= begin && run.start + run.length <= end)
            fn(run.attributes);
    coalesce();
}

void AttributedString::setAttributes(const TextAttributes& attributes, int start, int length)
{
    applyToRange(start, length, [&](TextAttributes& a) { a = attributes; });
}

void AttributedString::addAttributes(const TextAttributes& attributes, int start, int length)
{
    applyToRange(start, length, [&](TextAttributes& a) { a.merge(attributes); });
}

// An index outside every run, such as in an empty text, yields default attributes.
TextAttributes AttributedString::attributesAt(int index) const
{
    for (const Run& run : runs_)
        if (index >= run.start && index < run.start + run.length)
            return run.attributes;
    return {};
}

// Runs are clipped to the range and shifted to start at 0: runs {0, 4} and {4, 6} with
// substring(2, 5) give {0, 2} and {2, 3}.
AttributedString AttributedString::substring(int start, int length) const
{
    const int begin = std::clamp(start, 0, this->length());
    const int end = std::clamp(start + std::max(length, 0), begin, this->length());
    AttributedString result;
    result.text_ = text_.mid(begin, end - begin);
    for (const Run& run : runs_) {
        const int s = std::max(run.start, begin);
        const int e = std::min(run.start + run.length, end);
        if (s < e)
            result.runs_.push_back({s - begin, e - s, run.attributes});
    }
    return result;
}

// ---------------------------------------------------------------------------
// TextLayout

namespace {

const QChar kEllipsis(0x2026);

// Zero, negative and kUnboundedTextExtent extents all mean no limit.
bool bounded(double extent) { return extent > 0 && extent < kUnboundedTextExtent; }

// The colour comes from the override, then the run's own colour, then the options' colour; the
// font from the run, else the options; underline only when the run sets it.
QTextCharFormat charFormat(const TextAttributes& a, const TextLayoutOptions& options)
{
    QTextCharFormat format;
    format.setFont((a.font ? *a.font : options.font).qfont());
    format.setForeground(options.overrideColor ? *options.overrideColor
                         : a.foregroundColor   ? *a.foregroundColor
                                               : options.color);
    format.setFontUnderline(a.underline.value_or(false));
    return format;
}

// The formats of `text`'s runs, shifted so that `from` is 0, for `count`
// characters.
QList<QTextLayout::FormatRange> formatsFor(const AttributedString& text, int from, int count,
                                           const TextLayoutOptions& options)
{
    // Example: a run {3, 4} with from 5 and count 10 becomes a format over 0 to 2 of the slice.
    QList<QTextLayout::FormatRange> formats;
    for (const auto& run : text.runs()) {
        const int s = std::max(run.start, from);
        const int e = std::min(run.start + run.length, from + count);
        if (s < e)
            formats.append({s - from, e - s, charFormat(run.attributes, options)});
    }
    return formats;
}

QTextOption textOption(LineBreakMode mode)
{
    QTextOption option;
    // CharWrap breaks between any characters; every other mode breaks at word boundaries and falls
    // back to any character for a word wider than the line.
    option.setWrapMode(mode == LineBreakMode::CharWrap ? QTextOption::WrapAnywhere
                                                       : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    return option;
}

QTextOption singleLineOption()
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    return option;
}

} // namespace

struct TextLayout::Line {
    // Points into one of layouts_, which owns it.
    QTextLayout* layout = nullptr;
    int lineIndex = 0;
    QString text;
    double top = 0;      // top of the line's box
    double baseline = 0; // from the text's top
    double width = 0;    // natural width of the line's text
    TextAlignment alignment = TextAlignment::Natural;
    int paragraph = 0;
    bool truncateTail = false;
};

TextLayout::~TextLayout() = default;

TextLayout::TextLayout(const AttributedString& text, const TextLayoutOptions& options, const QSizeF& box)
{
    const QString& s = text.string();
    // An unbounded width lays each paragraph out on lines as long as kUnboundedTextExtent, so
    // nothing wraps.
    const double maxWidth = bounded(box.width()) ? box.width() : kUnboundedTextExtent;
    const double maxHeight = bounded(box.height()) ? box.height() : kUnboundedTextExtent;
    // numberOfLines 0 or below means no line limit.
    const int lineLimit = options.numberOfLines > 0 ? options.numberOfLines : INT_MAX;

    // Paragraphs end at line feeds; a text's final line feed opens no new line.
    struct Paragraph {
        int start;
        int length;
    };
    std::vector<Paragraph> paragraphs;
    // "ab\ncd\n" gives {0, 2} and {3, 2}: after the last line feed start equals the size and the
    // loop ends, so no empty paragraph follows. "\r\n" ends a paragraph without its "\r"; an empty
    // string gives no paragraphs, no lines and size 0 by 0.
    for (int start = 0; start < s.size();) {
        int end = start;
        while (end < s.size() && s[end] != u'\n' && s[end] != QChar::ParagraphSeparator)
            ++end;
        int length = end - start;
        if (length > 0 && s[end - 1] == u'\r')
            --length;
        paragraphs.push_back({start, length});
        start = end + 1;
    }

    double y = 0;
    double width = 0;
    bool stopped = false;
    double lastSpacing = 0;
    for (size_t p = 0; p < paragraphs.size() && !stopped; ++p) {
        const Paragraph& para = paragraphs[p];
        // The paragraph's first character decides its style and base font for all its lines.
        const TextAttributes first = text.attributesAt(para.start < s.size() ? para.start : 0);
        const ParagraphStyle style =
            first.paragraphStyle.value_or(ParagraphStyle{options.alignment, 0, 0, options.lineBreakMode});
        const Font paraFont = first.font ? *first.font : options.font;

        auto layout = std::make_unique<QTextLayout>(s.mid(para.start, para.length), paraFont.qfont());
        layout->setTextOption(textOption(style.lineBreakMode));
        layout->setFormats(formatsFor(text, para.start, para.length, options));
        layout->beginLayout();
        std::vector<QTextLine> made;
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            // Every line gets the full width at position 0; their vertical places are kept in Line
            // and applied in draw.
            line.setLineWidth(maxWidth);
            line.setPosition(QPointF(0, 0));
            made.push_back(line);
        }
        layout->endLayout();

        for (size_t i = 0; i < made.size(); ++i) {
            const QTextLine& line = made[i];
            const double natural = line.ascent() + line.descent();
            const double height = style.lineHeightMultiple > 0 ? natural * style.lineHeightMultiple : natural;
            // Spacing goes only between lines, and it is the spacing of the previous line's
            // paragraph.
            const double top = y + (lines_.empty() ? 0 : lastSpacing);
            // The first line is always kept, even if taller than the box; a later line stops the
            // layout at the line limit or when it would pass the box's bottom, with 1e-6 allowed
            // for rounding.
            if (!lines_.empty() && (int(lines_.size()) >= lineLimit || top + height > maxHeight + 1e-6)) {
                stopped = true;
                break;
            }
            Line out;
            out.layout = layout.get();
            out.lineIndex = line.lineNumber();
            out.text = layout->text().mid(line.textStart(), line.textLength());
            out.top = top;
            out.baseline = top + height - line.descent();
            out.width = line.naturalTextWidth();
            out.alignment = style.alignment;
            out.paragraph = int(p);
            out.truncateTail = style.lineBreakMode == LineBreakMode::TruncateTail;
            lines_.push_back(out);
            y = top + height;
            lastSpacing = style.lineSpacing;
        }
        // Kept even when only some of its lines were used, since those lines point into it.
        layouts_.push_back(std::move(layout));

        // A paragraph that fills the limit exactly with more paragraphs after it also marks the
        // text as cut.
        if (!stopped && p + 1 < paragraphs.size() && int(lines_.size()) >= lineLimit)
            stopped = true;
    }
    // The last kept line of a cut text ends with an ellipsis when its
    // paragraph asks for tail truncation: it shows as much of the rest of its
    // paragraph as fits before the ellipsis.
    if (stopped && !lines_.empty() && lines_.back().truncateTail) {
        Line& last = lines_.back();
        const Paragraph& para = paragraphs[size_t(last.paragraph)];
        // Absolute offset of the last kept line's start; the ellipsis line shows from there to the
        // paragraph's end.
        const int from = para.start + last.layout->lineAt(last.lineIndex).textStart();
        const int count = para.start + para.length - from;
        // Attributes of the paragraph's last character; the max keeps the index at from when count
        // is 0.
        const TextAttributes endAttrs = text.attributesAt(std::max(from, from + count - 1));
        const Font endFont = endAttrs.font ? *endAttrs.font : options.font;
        const double ellipsisWidth = QFontMetricsF(endFont.qfont()).horizontalAdvance(kEllipsis);
        const QFont baseFont = last.layout->font();

        // The rest of the paragraph laid out on one unbounded line, to find how many characters
        // fit before the ellipsis.
        QTextLayout probe(s.mid(from, count), baseFont);
        probe.setTextOption(singleLineOption());
        probe.setFormats(formatsFor(text, from, count, options));
        probe.beginLayout();
        QTextLine whole = probe.createLine();
        if (whole.isValid())
            whole.setLineWidth(kUnboundedTextExtent);
        probe.endLayout();
        int keep = whole.isValid()
                       ? whole.xToCursor(std::max(0.0, maxWidth - ellipsisWidth), QTextLine::CursorOnCharacter)
                       : 0;
        keep = std::clamp(keep, 0, count);
        // Steps back one character when the one at keep still ends past the room left for the
        // ellipsis.
        if (keep < count && whole.isValid() && whole.cursorToX(keep) > maxWidth - ellipsisWidth)
            --keep;
        // Spaces before the ellipsis are dropped, so it sits against the last visible character.
        while (keep > 0 && probe.text()[keep - 1].isSpace())
            --keep;
        keep = std::max(keep, 0);

        const QString shown = s.mid(from, keep) + kEllipsis;
        auto formats = formatsFor(text, from, keep, options);
        // The ellipsis takes the format of the last kept character, or of the paragraph's end when
        // nothing is kept.
        formats.append({keep, 1, charFormat(keep > 0 ? text.attributesAt(from + keep - 1) : endAttrs, options)});
        auto elided = std::make_unique<QTextLayout>(shown, baseFont);
        elided->setTextOption(singleLineOption());
        elided->setFormats(formats);
        elided->beginLayout();
        QTextLine line = elided->createLine();
        line.setLineWidth(kUnboundedTextExtent);
        line.setPosition(QPointF(0, 0));
        elided->endLayout();
        // The last line now draws from the elided layout; its top and baseline stay those of the
        // line it replaces.
        last.layout = elided.get();
        last.lineIndex = 0;
        last.text = shown;
        last.width = line.naturalTextWidth();
        layouts_.push_back(std::move(elided));
    }
    for (const Line& line : lines_)
        width = std::max(width, line.width);

    // y is the bottom of the last kept line, since a stopped line never updated it.
    measurement_.size = QSizeF(width, y);
    measurement_.lineCount = int(lines_.size());
    measurement_.truncated = stopped;
}

QStringList TextLayout::lineTexts() const
{
    QStringList texts;
    for (const Line& line : lines_)
        texts << line.text;
    return texts;
}

void TextLayout::draw(QPainter& painter, const QRectF& rect) const
{
    for (const Line& line : lines_) {
        const QTextLine qline = line.layout->lineAt(line.lineIndex);
        double x = rect.x();
        // Left, Natural and any other alignment start at the rect's left; Center with rect width
        // 200 and line width 120 starts at x + 40.
        switch (line.alignment) {
        case TextAlignment::Center:
            x += (rect.width() - line.width) / 2;
            break;
        case TextAlignment::Right:
            x += rect.width() - line.width;
            break;
        default:
            break;
        }
        // QTextLine draws relative to its own top; move its baseline to ours.
        const QPointF origin(x - qline.x(), rect.y() + line.baseline - qline.ascent() - qline.y());
        qline.draw(&painter, origin);
    }
}

TextMeasurement measureText(const AttributedString& text, const QSizeF& box, const TextLayoutOptions& options)
{
    // Builds the whole layout and keeps only its measurement.
    return TextLayout(text, options, box).measurement();
}

TextMeasurement measureText(const QString& text, const Font& font, const QSizeF& box, int numberOfLines,
                            LineBreakMode lineBreakMode)
{
    // Wraps plain text in one run with default attributes, so font and break mode come from these
    // options.
    TextLayoutOptions options;
    options.font = font;
    options.numberOfLines = numberOfLines;
    options.lineBreakMode = lineBreakMode;
    return measureText(AttributedString(text), box, options);
}

} // namespace platform
