/*
 * Builds one table row: a white view holding a content view, whose labels and picture are made on
 * first request and placed by layoutSubviews. Selection and highlight both feed
 * updateSelectionLook, which picks the custom selected background or a grey fill made on demand,
 * and sets the labels' highlight to match. The delete confirmation is a flag plus a button made
 * once; showing and hiding flip the flag and rerun layoutSubviews inside an animation, so the
 * content slides left while the button slides in from the right edge. prepareForReuse clears
 * confirmation, selection, highlight and alpha before a dequeued cell is used again.
 */
#include "platform/TableViewCell.h"

#include "platform/Button.h"
#include "platform/CellBackground.h"
#include "platform/Font.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

#include <QPainter>

namespace platform {

namespace {
// Left inset of the picture and labels and their right inset; the separator line also starts at
// this x.
constexpr double kSideMargin = 15.0;
const QColor kSelectionGrey(217, 217, 217);
const QColor kDeleteRed(255, 59, 48);
} // namespace

// The 320 by 44 frame is only a start; the content view's frame is set again on every layout pass.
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
    // Each part made on demand calls setNeedsLayout so the next layout pass gives it its frame.
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        // Subtitle style stacks two lines, so its title gets 18 points instead of 20.
        textLabel_->setFont(Font::boldSystemFontOfSize(style_ == TableViewCellStyle::Subtitle ? 18 : 20));
        textLabel_->setTextColor(Qt::black);
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel()
{
    // The default style never makes a detail label, so callers must handle the null result.
    if (style_ == TableViewCellStyle::Default) {
        return nullptr;
    }
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<Label>();
        detailTextLabel_->setFont(Font::systemFontOfSize(style_ == TableViewCellStyle::Subtitle ? 14 : 17));
        // Value1 shows grey detail text; the other styles show black.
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
    setBackgroundViewOf(*this, backgroundView_, std::move(view));
    updateSelectionLook();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    // The old custom view is detached here; updateSelectionLook then decides whether the new one
    // is shown.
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
    // The animated flag is ignored; the look switches at once.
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
    // Either selected or highlighted turns the look on, except with selection style None. Example:
    // highlighted true, selected false and style Gray give on = true.
    const bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    // A custom selected background is the shown view even while off (the helper then gets on =
    // false); the grey fill is chosen only while on and no custom view exists.
    std::shared_ptr<View> shown = selectedBackgroundView_;
    if (!shown && on) {
        if (!defaultSelectedBackground_) {
            defaultSelectedBackground_ = std::make_shared<View>(bounds());
            defaultSelectedBackground_->setBackgroundColor(kSelectionGrey);
        }
        shown = defaultSelectedBackground_;
    }
    // Whichever of the two views was not chosen is detached, so switching between the grey fill
    // and a custom view never leaves both in the cell.
    if (defaultSelectedBackground_ && defaultSelectedBackground_ != shown) {
        defaultSelectedBackground_->removeFromSuperview();
    }
    if (selectedBackgroundView_ && selectedBackgroundView_ != shown) {
        selectedBackgroundView_->removeFromSuperview();
    }
    if (shown) {
        showSelectedBackgroundView(*this, shown, contentView_.get(), on);
    }
    // The labels follow the same on/off as the background.
    if (textLabel_) {
        textLabel_->setHighlighted(on);
    }
    if (detailTextLabel_) {
        detailTextLabel_->setHighlighted(on);
    }
}

std::shared_ptr<Button> TableViewCell::deleteConfirmationButton()
{
    // The button is made once and reused on every show; its tap handler captures the cell weakly,
    // since the cell owns the button and a strong capture would keep the cell alive through its
    // own button.
    if (!deleteButton_) {
        deleteButton_ = std::make_shared<Button>();
        deleteButton_->setBackgroundColor(kDeleteRed);
        deleteButton_->setTitle(QStringLiteral("删除"));
        deleteButton_->setTitleColor(Qt::white);
        deleteButton_->titleLabel()->setFont(Font::systemFontOfSize(17));
        std::weak_ptr<View> weak = weak_from_this();
        deleteButton_->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            auto self = std::static_pointer_cast<TableViewCell>(weak.lock());
            // A tap counts only while the confirmation shows and a callback is set; the callback
            // is copied first because running it can hide the confirmation, which clears onDelete_
            // while it is still running.
            if (self && self->showingDeleteConfirmation_ && self->onDelete_) {
                auto onDelete = self->onDelete_;
                onDelete();
            }
        });
    }
    return deleteButton_;
}

void TableViewCell::showDeleteConfirmation(std::function<void()> onDelete, bool animated)
{
    // The callback is replaced even when the confirmation already shows, so a second show changes
    // what a tap does without rerunning the animation.
    onDelete_ = std::move(onDelete);
    if (showingDeleteConfirmation_) {
        return;
    }
    auto button = deleteConfirmationButton();
    // The button is attached and laid out beyond the right edge without animation, after any
    // pending layout, so the animated layout that follows slides it in. Clipping is saved only
    // when the button is attached, so a show during an unfinished hide does not save the forced
    // true.
    if (button->superview() != this) {
        clipsBeforeConfirmation_ = clipsToBounds();
        View::performWithoutAnimation([&] {
            layoutIfNeeded();
            addSubview(button);
            layoutSubviews(); // the button waits beyond the right end
        });
    }
    // Clipping keeps the waiting button and the content pushed off the left edge out of sight.
    setClipsToBounds(true);
    showingDeleteConfirmation_ = true;
    if (animated) {
        View::animate(kDeleteConfirmationDuration, [this] { layoutSubviews(); });
    } else {
        View::performWithoutAnimation([this] { layoutSubviews(); });
    }
}

void TableViewCell::hideDeleteConfirmation(bool animated)
{
    if (!showingDeleteConfirmation_) {
        return;
    }
    // The flag flips now so layoutSubviews slides the content back; removing the button and
    // restoring clipping wait for the animation to end.
    showingDeleteConfirmation_ = false;
    onDelete_ = nullptr;
    std::weak_ptr<View> weak = weak_from_this();
    auto done = [weak](bool) {
        auto self = std::static_pointer_cast<TableViewCell>(weak.lock());
        // Unless it was shown again meanwhile.
        if (!self || self->showingDeleteConfirmation_) {
            return;
        }
        if (self->deleteButton_) {
            self->deleteButton_->removeFromSuperview();
        }
        self->setClipsToBounds(self->clipsBeforeConfirmation_);
    };
    if (animated) {
        View::animate(
            kDeleteConfirmationDuration, [this] { layoutSubviews(); }, done);
    } else {
        View::performWithoutAnimation([this] { layoutSubviews(); });
        // Without animation the cleanup runs at once.
        done(true);
    }
}

void TableViewCell::prepareForReuse()
{
    // The confirmation is hidden without animation so the button is removed and clipping restored
    // at once, before selection, highlight and alpha are reset.
    hideDeleteConfirmation(false);
    setSelected(false, false);
    setHighlighted(false, false);
    setAlpha(1.0);
}

void TableViewCell::layoutSubviews()
{
    const QRectF b = bounds();
    // Example: width 320 with the confirmation showing gives shift 82, so the content spans x -82
    // to 238 and the button 238 to 320; when hidden, the button waits at x 320, just past the
    // edge.
    const double shift = showingDeleteConfirmation_ ? kDeleteConfirmationWidth : 0;
    contentView_->setFrame(QRectF(-shift, 0, b.width(), b.height()));
    if (deleteButton_ && deleteButton_->superview() == this) {
        deleteButton_->setFrame(QRectF(b.width() - shift, 0, kDeleteConfirmationWidth, b.height()));
    }
    if (backgroundView_) {
        backgroundView_->setFrame(b);
    }
    if (selectedBackgroundView_ && selectedBackgroundView_->superview() == this) {
        selectedBackgroundView_->setFrame(b);
    }
    if (defaultSelectedBackground_ && defaultSelectedBackground_->superview() == this) {
        defaultSelectedBackground_->setFrame(b);
    }

    // The picture sits first at its image's own size, centred vertically, and the labels start one
    // margin after it. Example: width 320 and a 30-wide image give x = 15 + 30 + 15 = 60 and a
    // label width of 320 - 60 - 15 = 245.
    double x = kSideMargin;
    if (imageView_ && !imageView_->image().isNull()) {
        const QSizeF s = imageView_->image().size();
        imageView_->setFrame(QRectF(x, (b.height() - s.height()) / 2, s.width(), s.height()));
        x += s.width() + kSideMargin;
    }
    // Clamped at 0 so a narrow cell or a wide picture never gives a negative width.
    const double width = std::max(0.0, b.width() - x - kSideMargin);
    // Subtitle with both labels stacks them as one block centred vertically, each one line-height
    // tall.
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
        // The other styles lay both labels over the full row; Value1 right-aligns the detail so it
        // sits opposite the title.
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
    // An invalid colour, as a default-constructed one is, draws no line.
    if (!separatorColor_.isValid()) {
        return;
    }
    const QRectF b = bounds();
    // A half-point line along the bottom, from the side margin to the right edge.
    painter.fillRect(QRectF(kSideMargin, b.height() - 0.5, b.width() - kSideMargin, 0.5), separatorColor_);
}

} // namespace platform
