#include "app/GlowLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

// The picture drawn with a white shadow of the given offset (in points) and
// blur, the picture itself on top: one quarter of the rim.
QImage withWhiteShadow(const QImage& text, QPointF offset, double blur, double scale)
{
    QImage result(text.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);

    // The shadow: the text's alpha in white, blurred, moved by the offset.
    QImage shadow = text;
    {
        QPainter p(&shadow);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shadow.rect(), Qt::white);
    }
    if (blur > 0) {
        QGraphicsScene scene;
        auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(shadow));
        auto* effect = new QGraphicsBlurEffect;
        effect->setBlurRadius(blur * scale);
        item->setGraphicsEffect(effect);
        scene.addItem(item);
        QImage blurred(shadow.size(), QImage::Format_ARGB32_Premultiplied);
        blurred.fill(Qt::transparent);
        QPainter p(&blurred);
        scene.render(&p, QRectF(), QRectF(0, 0, shadow.width(), shadow.height()));
        p.end();
        shadow = blurred;
    }
    QPainter p(&result);
    p.drawImage(QPointF(offset.x() * scale, offset.y() * scale), shadow);
    p.drawImage(QPointF(0, 0), text);
    return result;
}

} // namespace

GlowLabel::GlowLabel(const QRectF& frame)
    : platform::Label(frame)
{}

void GlowLabel::drawTextInRect(QPainter& painter, const QRectF& rect)
{
    if (rect.isEmpty())
        return;
    // The text as the label draws it, off screen at the screen's scale.
    const QSize pixels(int(std::ceil(rect.width() * kScreenScale)), int(std::ceil(rect.height() * kScreenScale)));
    QImage text(pixels, QImage::Format_ARGB32_Premultiplied);
    text.fill(Qt::transparent);
    {
        QPainter p(&text);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.scale(kScreenScale, kScreenScale);
        platform::Label::drawTextInRect(p, QRectF(QPointF(0, 0), rect.size()));
    }

    // Down, up, right, left: together a white rim around the text.
    const QPointF offsets[] = {{0, kGlowOffset}, {0, -kGlowOffset}, {kGlowOffset, 0}, {-kGlowOffset, 0}};
    painter.save();
    for (const QPointF& offset : offsets) {
        const QImage layer = withWhiteShadow(text, offset, kGlowBlur, kScreenScale);
        painter.drawImage(QRectF(rect.topLeft(), rect.size()), layer);
    }
    painter.restore();
}
