#pragma once

#include "platform/Label.h"
#include "platform/TextLayout.h"

#include <QColor>
#include <QString>

// The text label of the booking screens: its text in one font and colour,
// with keywords in fonts and colours of their own ("地点" green in a grey
// place line). Lines start at the top and wrap between words and between any
// two Chinese characters; lines that no longer fit are left out whole,
// without an ellipsis. With the shadow switched on ("YES") a black copy of
// the whole text in the base font lies one point below it.
//
// Fill it with setTextWithFontAndColor, then one setKeyWordTextString per
// keyword; never with the label's plain text setter.
class DetailTextView : public platform::Label {
public:
    explicit DetailTextView(const QRectF& frame = {});

    // "YES" or "NO" ("NO" from creation).
    QString showShadow() const { return showShadow_; }
    void setShowShadow(const QString& yesOrNo);

    // The label's font and text become these, drawn all in `colour`; any
    // keyword colouring given before is gone.
    void setTextWithFontAndColor(const QString& text, const platform::Font& font, const QColor& colour);
    // The first occurrence of `keyword` in the text takes this font and
    // colour; nothing changes when it does not occur. Keywords add up until
    // the next setTextWithFontAndColor.
    void setKeyWordTextString(const QString& keyword, const platform::Font& font, const QColor& colour);

    // What is drawn.
    const platform::AttributedString& resultAttributedString() const { return result_; }

    void draw(QPainter& painter, const QRectF& rect) override;

private:
    QString showShadow_ = QStringLiteral("NO");
    platform::AttributedString result_;
};
