/*
 * Masks a view's drawn layer by another view's picture through a Qt graphics effect. setLayerMask
 * records the mask on the view and installs a MaskEffect on its layer item. The effect paints the
 * mask's contents, or failing that its background colour, into an alpha image aligned with the
 * source pixmap, and keeps only the source pixels under that alpha. A clock frame handler compares
 * the mask's transform, bounds and picture key with those of the last draw and asks for a repaint
 * only when they differ.
 */
#include "platform/LayerMask.h"

#include "platform/Clock.h"

#include <QGraphicsEffect>
#include <QGraphicsItem>
#include <QPainter>

namespace platform {

namespace {

// Keeps only the part of the drawing where the mask view's picture is
// opaque. It watches the mask's geometry on the clock's frames, since the
// mask view is not part of any tree that would repaint on its changes.
class MaskEffect : public QGraphicsEffect {
public:
    explicit MaskEffect(std::shared_ptr<View> mask)
        : mask_(std::move(mask))
    {
        frameHandler_ = Clock::shared().addFrameHandler([this](double) {
            if (state() != last_) {
                update();
            }
        });
    }
    // Removes the handler that captures this, so no frame reaches a destroyed effect.
    ~MaskEffect() override { Clock::shared().removeFrameHandler(frameHandler_); }

protected:
    struct State {
        QTransform transform;
        QRectF bounds;
        qint64 key = 0;
        bool operator==(const State&) const = default;
    };
    State state() const
    {
        return State{mask_->transformToSuperview(), mask_->bounds(), mask_->contents().cacheKey()};
    }

    void draw(QPainter* painter) override
    {
        // Saved before drawing, so the frame handler sees no change until the mask moves or its
        // picture is replaced.
        last_ = state();
        QPoint offset;
        QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (source.isNull()) {
            return;
        }
        QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage alpha(image.size(), QImage::Format_ARGB32_Premultiplied);
        alpha.fill(Qt::transparent);
        {
            QPainter p(&alpha);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // The mask's own transform places it in the masked view; the translation by minus the
            // offset moves that into the alpha image, whose origin is the source pixmap's
            // top-left.
            p.setTransform(last_.transform * QTransform::fromTranslate(-offset.x(), -offset.y()));
            const QImage contents = mask_->contents();
            if (!contents.isNull()) {
                p.drawImage(mask_->bounds(), contents);
            } else if (mask_->backgroundColor().isValid()) {
                p.fillRect(mask_->bounds(), mask_->backgroundColor());
            }
        }
        {
            QPainter p(&image);
            // DestinationIn scales each pixel by the alpha image's opacity there, so where the
            // mask drew nothing the result is transparent.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, alpha);
        }
        painter->drawImage(offset, image);
    }

private:
    std::shared_ptr<View> mask_;
    Clock::Id frameHandler_ = 0;
    State last_;
};

} // namespace

void setLayerMask(View& view, std::shared_ptr<View> mask)
{
    view.setMaskView(mask);
    QGraphicsItem* item = view.layerItem();
    // Without a layer item only maskView is recorded and nothing is drawn differently.
    if (!item) {
        return;
    }
    if (!mask) {
        item->setGraphicsEffect(nullptr);
        return;
    }
    // The item owns the effect and deletes any effect it held before.
    item->setGraphicsEffect(new MaskEffect(std::move(mask)));
}

} // namespace platform
