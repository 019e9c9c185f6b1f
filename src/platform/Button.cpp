/*
 * Keeps a title, title colour, picture and background picture per control state in maps keyed by
 * the state's integer value, and shows the values of the current state. Each setter stores its
 * value and calls updateContent, which pushes the current title, colour and picture into the label
 * and image view, tinting the picture when the state has none of its own. That step also asks for
 * layout and display. layoutSubviews then places the picture and title side by side within the
 * content rect, and draw paints the background picture by the same tinting rule.
 */
#include "platform/Button.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A highlighted picture without its own version is drawn darker, a disabled
// one lighter; both keep their opacity, so that a disabled control over a
// map or a picture does not let what lies under it show through.
Image tinted(const Image& image, const QColor& overlay)
{
    if (image.isNull())
        return image;
    QImage px = image.qimage();
    {
        // The painter lives in its own block so that it has finished painting on px before px is
        // turned back into an Image.
        QPainter p(&px);
        // SourceAtop paints the overlay only where the picture already has pixels, and keeps their
        // alpha, so transparent parts stay transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(px.rect(), overlay);
    }
    // The result keeps the source's scale and, if the source stretches, its cap insets, so a
    // tinted background still stretches the same way.
    Image result = Image::fromQImage(px, image.scale());
    return image.isResizable() ? result.resizableImageWithCapInsets(image.capInsets()) : result;
}

// Black at 85 of 255 darkens by about a third; white at 128 lightens by about half.
constexpr QColor kDarker(0, 0, 0, 85);
constexpr QColor kLighter(255, 255, 255, 128);

// Positive insets shrink the rectangle: (0, 0, 100, 40) with 5 on every side gives (5, 5, 90, 30).
QRectF inset(const QRectF& r, const EdgeInsets& e) { return r.adjusted(e.left, e.top, -e.right, -e.bottom); }

} // namespace

Button::Button(const QRectF& frame)
    : Control(frame)
    , titleLabel_(std::make_shared<Label>())
    , imageView_(std::make_shared<ImageView>())
{
    setOpaque(false);
    titleLabel_->setFont(Font::systemFontOfSize(15));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setLineBreakMode(LineBreakMode::TruncateTail);
    imageView_->setContentMode(ContentMode::Center);
    addSubview(imageView_);
    addSubview(titleLabel_);
    // Only the normal colour is set, so a title in any state without its own colour is drawn
    // white.
    titleColors_[unsigned(ControlState::Normal)] = Qt::white;
    updateContent();
}

Button::~Button() = default;

// Only an exact match counts: Highlighted|Selected without its own entry falls straight to Normal,
// not to Selected; with no Normal entry either, a default-constructed value (empty string, invalid
// colour, null image) is returned.
template <typename T> T Button::lookup(const std::map<unsigned, T>& values, ControlStates state)
{
    auto it = values.find(unsigned(state.toInt()));
    if (it != values.end())
        return it->second;
    it = values.find(unsigned(ControlState::Normal));
    return it != values.end() ? it->second : T();
}

void Button::setTitle(const QString& title, ControlStates state)
{
    titles_[unsigned(state.toInt())] = title;
    updateContent();
}

QString Button::titleForState(ControlStates state) const { return lookup(titles_, state); }

void Button::setTitleColor(const QColor& color, ControlStates state)
{
    titleColors_[unsigned(state.toInt())] = color;
    updateContent();
}

QColor Button::titleColorForState(ControlStates state) const { return lookup(titleColors_, state); }

void Button::setImage(const Image& image, ControlStates state)
{
    images_[unsigned(state.toInt())] = image;
    updateContent();
}

Image Button::imageForState(ControlStates state) const { return lookup(images_, state); }

void Button::setBackgroundImage(const Image& image, ControlStates state)
{
    backgroundImages_[unsigned(state.toInt())] = image;
    updateContent();
}

Image Button::backgroundImageForState(ControlStates state) const { return lookup(backgroundImages_, state); }

void Button::setContentEdgeInsets(const EdgeInsets& insets)
{
    contentInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets)
{
    titleInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets)
{
    imageInsets_ = insets;
    setNeedsLayout();
}

void Button::setAdjustsImageWhenHighlighted(bool adjusts)
{
    adjustsImageWhenHighlighted_ = adjusts;
    updateContent();
}

void Button::setAdjustsImageWhenDisabled(bool adjusts)
{
    adjustsImageWhenDisabled_ = adjusts;
    updateContent();
}

// Any change of highlighted, selected or enabled refreshes the shown values and the tinting.
void Button::stateDidChange() { updateContent(); }

bool Button::dimsForState() const
{
    return (isHighlighted() && adjustsImageWhenHighlighted_) || (!isEnabled() && adjustsImageWhenDisabled_);
}

void Button::updateContent()
{
    const ControlStates s = state();
    const QString title = currentTitle();
    titleLabel_->setText(title);
    titleLabel_->setTextColor(currentTitleColor());
    titleLabel_->setHidden(title.isEmpty());

    Image image = currentImage();
    // Only a picture that the state does not set itself is adjusted.
    const bool own = images_.count(unsigned(s.toInt())) > 0;
    if (!own && dimsForState())
        image = isHighlighted() ? tinted(image, kDarker) : tinted(image, kLighter);
    imageView_->setImage(image);
    // Hidden views still get frames in layoutSubviews but show nothing.
    imageView_->setHidden(image.isNull());
    setNeedsLayout();
    setNeedsDisplay();
}

QSizeF Button::titleSize() const
{
    // A button without a title sizes and centres its picture alone.
    if (currentTitle().isEmpty())
        return {0, 0};
    return titleLabel_->sizeThatFits(QSizeF(0, 0));
}

QRectF Button::contentRectForBounds(const QRectF& b) const { return inset(b, contentInsets_); }

QRectF Button::imageRectForContentRect(const QRectF& content) const
{
    const QSizeF image = currentImage().size();
    const QSizeF title = titleSize();
    // The title gets only the width the picture leaves: content 100 wide, picture 30 and title 120
    // give a title 70 wide.
    const double titleWidth = std::clamp(title.width(), 0.0, std::max(0.0, content.width() - image.width()));
    const QRectF avail = inset(content, imageInsets_);
    const double groupWidth = image.width() + titleWidth;
    // With content (0, 0, 200, 40), a 20×20 picture, a 60-wide title and no insets, the group is
    // 80 wide, so the picture starts at x = 60 and the title at 80.
    return QRectF(avail.center().x() - groupWidth / 2, avail.center().y() - image.height() / 2, image.width(),
                  image.height());
}

QRectF Button::titleRectForContentRect(const QRectF& content) const
{
    const QSizeF image = currentImage().size();
    const QSizeF title = titleSize();
    const double titleWidth = std::clamp(title.width(), 0.0, std::max(0.0, content.width() - image.width()));
    // The title is centred in its own inset rect, so its insets move it without moving the
    // picture.
    const QRectF avail = inset(content, titleInsets_);
    const double groupWidth = image.width() + titleWidth;
    return QRectF(avail.center().x() - groupWidth / 2 + image.width(), avail.center().y() - title.height() / 2,
                  titleWidth, title.height());
}

QSizeF Button::sizeThatFits(const QSizeF&) const
{
    const QSizeF image = currentImage().size();
    const QSizeF title = titleSize();
    // The size passed in is ignored; the width adds the picture and title, the height takes the
    // taller of them.
    QSizeF size(image.width() + title.width() + contentInsets_.left + contentInsets_.right,
                std::max(image.height(), title.height()) + contentInsets_.top + contentInsets_.bottom);
    const QSizeF background = currentBackgroundImage().size();
    // Each dimension is enlarged to the background's separately.
    return size.expandedTo(background);
}

void Button::layoutSubviews()
{
    const QRectF content = contentRectForBounds(bounds());
    imageView_->setFrame(imageRectForContentRect(content));
    titleLabel_->setFrame(titleRectForContentRect(content));
}

void Button::draw(QPainter& painter, const QRectF& rect)
{
    (void)rect;
    // The rect to redraw is not used: the whole background is drawn stretched to the bounds, or
    // nothing when the state has no background.
    Image background = currentBackgroundImage();
    if (background.isNull())
        return;
    // The background follows the same rule as the picture: only one that the state does not set
    // itself is tinted.
    const bool own = backgroundImages_.count(unsigned(state().toInt())) > 0;
    if (!own && dimsForState())
        background = isHighlighted() ? tinted(background, kDarker) : tinted(background, kLighter);
    background.draw(painter, bounds());
}

} // namespace platform
