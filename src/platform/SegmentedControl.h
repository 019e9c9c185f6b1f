#pragma once

#include "platform/Control.h"
#include "platform/Font.h"

#include <QColor>
#include <QString>
#include <QStringList>

namespace platform {

// A row of equally wide segments with titles, one of them selected. Lifting
// a finger on another segment selects it and sends ValueChanged; setting the
// index from code sends nothing. The selected segment is filled with the tint
// colour and its title drawn in white; the others show their titles in the
// tint colour inside a tinted outline.
class SegmentedControl : public Control {
public:
    static constexpr int kNoSegment = -1;

    explicit SegmentedControl(const QStringList& titles = {}, const QRectF& frame = {});
    ~SegmentedControl() override;

    void setTitle(const QString& title, int index);

    // kNoSegment when none is selected; an index out of range selects none.
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);

    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor& color);
    Font font() const { return font_; }
    void setFont(const Font& font);

    // The segment under a point of the bounds, or kNoSegment.
    int segmentAtPoint(const QPointF& point) const;
    QRectF rectForSegmentAtIndex(int index) const;

    void endTracking(const Touch& touch) override;
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    QStringList titles_;
    int selected_ = kNoSegment;
    QColor tint_ = QColor(0, 122, 255);
    Font font_ = Font::systemFontOfSize(13);
};

} // namespace platform
