#include "app/GlowLabel.h"

#include "platform/Application.h"
#include "platform/NotificationCenter.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPixmap>

#include <array>
#include <cmath>
#include <list>

namespace {

// Down, up, right, left: together a white rim around the text.
constexpr std::array<QPointF, 4> kGlowOffsets = {{{0, GlowLabel::kGlowOffset},
                                                  {0, -GlowLabel::kGlowOffset},
                                                  {GlowLabel::kGlowOffset, 0},
                                                  {-GlowLabel::kGlowOffset, 0}}};

// The text's alpha in white, blurred: the shadow every quarter of the rim
// moves by its own offset.
QImage whiteShadow(const QImage& text, double blur, double scale)
{
    QImage shadow = text;
    {
        QPainter p(&shadow);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shadow.rect(), Qt::white);
    }
    if (blur <= 0)
        return shadow;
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
    return blurred;
}

// One quarter of the rim: the shadow moved by the offset (in points), the
// text itself on top.
QImage withShadow(const QImage& text, const QImage& shadow, QPointF offset, double scale)
{
    QImage result(text.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.drawImage(QPointF(offset.x() * scale, offset.y() * scale), shadow);
    p.drawImage(QPointF(0, 0), text);
    return result;
}

// Everything a label's text is drawn from, at one size.
struct GlowLook {
    platform::AttributedString text;
    platform::Font font;
    QColor color;
    platform::TextAlignment alignment;
    platform::LineBreakMode lineBreakMode;
    int numberOfLines;
    std::optional<QColor> overrideColor;
    QColor shadowColor;
    QPointF shadowOffset;
    QSizeF size;

    explicit GlowLook(const GlowLabel& label, const QSizeF& drawnSize)
        : text(label.attributedText())
        , shadowColor(label.shadowColor())
        , shadowOffset(label.shadowOffset())
        , size(drawnSize)
    {
        const platform::TextLayoutOptions options = label.layoutOptions();
        font = options.font;
        color = options.color;
        alignment = options.alignment;
        lineBreakMode = options.lineBreakMode;
        numberOfLines = options.numberOfLines;
        overrideColor = options.overrideColor;
    }
    bool operator==(const GlowLook& other) const
    {
        return text == other.text && font == other.font && color == other.color && alignment == other.alignment &&
               lineBreakMode == other.lineBreakMode && numberOfLines == other.numberOfLines &&
               overrideColor == other.overrideColor && shadowColor == other.shadowColor &&
               shadowOffset == other.shadowOffset && size == other.size;
    }
};

// The four quarters of a rim, drawn as they were made.
using GlowLayers = std::array<QImage, 4>;

// The rims made last, by look: the same titles come back with every opening
// of their screen (a task's, an exhibit's name), and a rim is four blurs.
// Kept up to a size in bytes, the least recently drawn going first, and let
// go on a memory warning.
class GlowPictures {
public:
    static GlowPictures& shared()
    {
        static GlowPictures* const pictures = new GlowPictures; // used until the program ends
        return *pictures;
    }

    const GlowLayers* find(const GlowLook& look)
    {
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->look == look) {
                kept_.splice(kept_.begin(), kept_, it);
                return &kept_.front().layers;
            }
        }
        return nullptr;
    }

    const GlowLayers& keep(const GlowLook& look, GlowLayers layers)
    {
        qint64 bytes = 0;
        for (const QImage& layer : layers)
            bytes += layer.sizeInBytes();
        kept_.push_front({look, std::move(layers), bytes});
        bytes_ += bytes;
        while (bytes_ > kBytes && kept_.size() > 1) {
            bytes_ -= kept_.back().bytes;
            kept_.pop_back();
        }
        return kept_.front().layers;
    }

    qint64 bytes() const { return bytes_; }

private:
    // Three themes of six task titles, or some twenty-five exhibits' names
    // and Latin names.
    static constexpr qint64 kBytes = GlowLabel::kKeptRimBytes;

    struct Kept {
        GlowLook look;
        GlowLayers layers;
        qint64 bytes;
    };

    GlowPictures()
    {
        platform::NotificationCenter::defaultCenter().addObserver(
            platform::Application::didReceiveMemoryWarningNotification(), [this](const platform::Notification&) {
                kept_.clear();
                bytes_ = 0;
            });
    }

    std::list<Kept> kept_;
    qint64 bytes_ = 0;
};

} // namespace

GlowLabel::GlowLabel(const QRectF& frame)
    : platform::Label(frame)
{}

qint64 GlowLabel::keptRimBytes() { return GlowPictures::shared().bytes(); }

void GlowLabel::drawTextInRect(QPainter& painter, const QRectF& rect)
{
    if (rect.isEmpty())
        return;
    const GlowLook look(*this, rect.size());
    const GlowLayers* layers = GlowPictures::shared().find(look);
    if (!layers) {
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
        const QImage shadow = whiteShadow(text, kGlowBlur, kScreenScale);
        GlowLayers made;
        for (std::size_t i = 0; i < kGlowOffsets.size(); ++i)
            made[i] = withShadow(text, shadow, kGlowOffsets[i], kScreenScale);
        layers = &GlowPictures::shared().keep(look, std::move(made));
    }
    painter.save();
    for (const QImage& layer : *layers)
        painter.drawImage(QRectF(rect.topLeft(), rect.size()), layer);
    painter.restore();
}
