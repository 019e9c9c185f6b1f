/*
 * Paints the view's translucent grey background, then a half-point hairline of 30% black along the
 * top edge.
 */
#include "platform/Toolbar.h"

#include <QPainter>

namespace platform {

Toolbar::Toolbar(const QRectF& frame)
    : View(frame)
{
    setBackgroundColor(QColor(247, 247, 247, 245));
}

Toolbar::~Toolbar() = default;

void Toolbar::draw(QPainter& painter, const QRectF& rect)
{
    (void)rect;
    const QRectF b = bounds();
    painter.fillRect(QRectF(b.left(), b.top(), b.width(), 0.5), QColor::fromRgbF(0, 0, 0, 0.3));
}

} // namespace platform
