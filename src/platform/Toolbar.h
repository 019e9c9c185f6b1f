#pragma once

#include "platform/View.h"

namespace platform {

// A bar in the guide's toolbar look: a light, slightly translucent grey
// with a hairline along its top edge. Items are plain subviews.
class Toolbar : public View {
public:
    explicit Toolbar(const QRectF& frame = {});
    ~Toolbar() override;

    void draw(QPainter& painter, const QRectF& rect) override;
};

} // namespace platform
