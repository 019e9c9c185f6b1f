/*
 * Builds a notification button with a round count badge. The constructor makes the badge
 * invisible, setMessages stores the list and shows or hides the badge by its count, and each
 * layout pins it to the top right corner.
 */
#include "map/NotifyButton.h"

#include "platform/Font.h"

namespace {

// The badge, in points.
struct NotifyButtonStyle {
    QSizeF badge{18, 18};
    QColor background = Qt::red;
    QColor text = Qt::white;
    platform::Font font = platform::Font::systemFontOfSize(14);
};

const NotifyButtonStyle& notifyButtonStyle()
{
    static const NotifyButtonStyle s;
    return s;
}

} // namespace

NotifyButton::NotifyButton(const QRectF& frame)
    : platform::Button(frame)
{
    initializeUI();
}

void NotifyButton::initializeUI()
{
    const NotifyButtonStyle& s = notifyButtonStyle();
    quantityLabel_ = std::make_shared<platform::Label>(QRectF(QPointF(0, 0), s.badge));
    // Half the 18-point side makes the label a circle, and clipping keeps its red background
    // inside it.
    quantityLabel_->setCornerRadius(s.badge.width() / 2);
    quantityLabel_->setBackgroundColor(s.background);
    quantityLabel_->setClipsToBounds(true);
    quantityLabel_->setFont(s.font);
    quantityLabel_->setTextColor(s.text);
    quantityLabel_->setTextAlignment(platform::TextAlignment::Center);
    quantityLabel_->setAlpha(0);
    addSubview(quantityLabel_);
    setNeedsLayout();
}

void NotifyButton::setMessages(const QList<MessageItemPtr>& messages)
{
    messages_ = messages;
    const qsizetype count = messages_.size();
    // The badge is hidden by alpha, not removed, and the old number stays invisible. Three
    // messages show "3".
    if (count > 0) {
        quantityLabel_->setText(QString::number(count));
        quantityLabel_->setAlpha(1);
    } else {
        quantityLabel_->setAlpha(0);
    }
}

void NotifyButton::layoutSubviews()
{
    platform::Button::layoutSubviews();
    // Pinned to the top right corner.
    const QSizeF badge = notifyButtonStyle().badge;
    // A 44-point-wide button puts the badge at x 26, flush with its right edge.
    quantityLabel_->setFrame(QRectF(QPointF(bounds().width() - badge.width(), 0), badge));
    bringSubviewToFront(quantityLabel_.get());
}
