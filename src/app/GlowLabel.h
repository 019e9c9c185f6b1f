#pragma once

#include "platform/Label.h"

// A label whose text has a white rim about two points wide, so that it reads
// on any background.
class GlowLabel : public platform::Label {
public:
    explicit GlowLabel(const QRectF& frame = {});

    static constexpr double kGlowBlur = 0.75;
    static constexpr double kGlowOffset = 2.0;
    static constexpr double kScreenScale = 2.0;

    void drawTextInRect(QPainter& painter, const QRectF& rect) override;

    // The rims kept for labels drawn again, in bytes, and their bound.
    static qint64 keptRimBytes();
    static constexpr qint64 kKeptRimBytes = 8ll * 1024 * 1024;
};
