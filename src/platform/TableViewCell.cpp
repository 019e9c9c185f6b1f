#include "platform/TableViewCell.h"

#include "platform/Font.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

#include <QPainter>

namespace platform {

namespace {
constexpr double kSideMargin = 15.0;
const QColor kSelectionGrey(217, 217, 217);
} // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, const QString& reuseIdentifier)
    : View(QRectF(0, 0, 320, 44))
    , style_(style)
    , reuseIdentifier_(reuseIdentifier)
{
    setBackgroundColor(Qt::white);
    contentView_ = std::make_shared<View>(bounds());
    addSubview(contentView_);
}

TableViewCell::~TableViewCell() = default;

std::shared_ptr<Label> TableViewCell::textLabel()
{
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        textLabel_->setFont(Font::boldSystemFontOfSize(style_ == TableViewCellStyle::Subtitle ? 18 : 20));
        textLabel_->setTextColor(Qt::black);
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel()
{
    if (style_ == TableViewCellStyle::Default) {
        return nullptr;
    }
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<Label>();
        detailTextLabel_->setFont(Font::systemFontOfSize(style_ == TableViewCellStyle::Subtitle ? 14 : 17));
        detailTextLabel_->setTextColor(style_ == TableViewCellStyle::Value1 ? QColor(128, 128, 128) : Qt::black);
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView()
{
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        contentView_->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view)
{
    if (backgroundView_) {
        backgroundView_->removeFromSuperview();
    }
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        insertSubview(backgroundView_, 0);
    }
    updateSelectionLook();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    if (selectedBackgroundView_) {
        selectedBackgroundView_->removeFromSuperview();
    }
    selectedBackgroundView_ = std::move(view);
    updateSelectionLook();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle s)
{
    selectionStyle_ = s;
    updateSelectionLook();
}

void TableViewCell::setSelected(bool selected, bool animated)
{
    (void)animated;
    selected_ = selected;
    updateSelectionLook();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated)
{
    (void)animated;
    highlighted_ = highlighted;
    updateSelectionLook();
}

void TableViewCell::updateSelectionLook()
{
    const bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    std::shared_ptr<View> shown = selectedBackgroundView_;
    if (!shown && on) {
        if (!defaultSelectedBackground_) {
            defaultSelectedBackground_ = std::make_shared<View>(bounds());
            defaultSelectedBackground_->setBackgroundColor(kSelectionGrey);
        }
        shown = defaultSelectedBackground_;
    }
    if (defaultSelectedBackground_ && defaultSelectedBackground_ != shown) {
        defaultSelectedBackground_->removeFromSuperview();
    }
    if (selectedBackgroundView_ && selectedBackgroundView_ != shown) {
        selectedBackgroundView_->removeFromSuperview();
    }
    if (shown) {
        if (on) {
            shown->setFrame(bounds());
            if (shown->superview() != this) {
                // Above the plain background, below the content.
                insertSubviewBelow(shown, contentView_.get());
            }
        } else {
            shown->removeFromSuperview();
        }
    }
    if (textLabel_) {
        textLabel_->setHighlighted(on);
    }
    if (detailTextLabel_) {
        detailTextLabel_->setHighlighted(on);
    }
}

void TableViewCell::prepareForReuse()
{
    setSelected(false, false);
    setHighlighted(false, false);
    setAlpha(1.0);
}

void TableViewCell::layoutSubviews()
{
    const QRectF b = bounds();
    contentView_->setFrame(QRectF(0, 0, b.width(), b.height()));
    if (backgroundView_) {
        backgroundView_->setFrame(b);
    }
    if (selectedBackgroundView_ && selectedBackgroundView_->superview() == this) {
        selectedBackgroundView_->setFrame(b);
    }
    if (defaultSelectedBackground_ && defaultSelectedBackground_->superview() == this) {
        defaultSelectedBackground_->setFrame(b);
    }

    double x = kSideMargin;
    if (imageView_ && !imageView_->image().isNull()) {
        const QSizeF s = imageView_->image().size();
        imageView_->setFrame(QRectF(x, (b.height() - s.height()) / 2, s.width(), s.height()));
        x += s.width() + kSideMargin;
    }
    const double width = std::max(0.0, b.width() - x - kSideMargin);
    if (style_ == TableViewCellStyle::Subtitle && detailTextLabel_ && textLabel_) {
        const double h1 = textLabel_->font().lineHeight();
        const double h2 = detailTextLabel_->font().lineHeight();
        const double top = (b.height() - h1 - h2) / 2;
        textLabel_->setFrame(QRectF(x, top, width, h1));
        detailTextLabel_->setFrame(QRectF(x, top + h1, width, h2));
        return;
    }
    if (textLabel_) {
        textLabel_->setFrame(QRectF(x, 0, width, b.height()));
    }
    if (detailTextLabel_) {
        detailTextLabel_->setTextAlignment(style_ == TableViewCellStyle::Value1 ? TextAlignment::Right
                                                                                : TextAlignment::Left);
        detailTextLabel_->setFrame(QRectF(x, 0, width, b.height()));
    }
}

void TableViewCell::setSeparatorColor(const QColor& color)
{
    separatorColor_ = color;
    setNeedsDisplay();
}

void TableViewCell::draw(QPainter& painter, const QRectF& rect)
{
    View::draw(painter, rect);
    if (!separatorColor_.isValid()) {
        return;
    }
    const QRectF b = bounds();
    painter.fillRect(QRectF(kSideMargin, b.height() - 0.5, b.width() - kSideMargin, 0.5), separatorColor_);
}

} // namespace platform
