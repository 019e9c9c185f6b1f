/*
 * Draws one round floor button: a 56-point ringed circle holding a 52-point round grey label that
 * shows the floor title. The constructor stores the title, colour and floor type, then
 * initializeUI builds the label. setSelected switches the border and text between the floor's
 * colour and the resting colours.
 */
#include "map/FloorButton.h"

#include "app/Help.h"

namespace {

// A floor button, in points.
struct FloorButtonStyle {
    QRectF button{0, 0, 56, 56};
    QSizeF label{52, 52};
    double borderWidth = 2.0;
    QColor labelBackground = QColor::fromRgbF(102 / 255.0, 102 / 255.0, 102 / 255.0, 0.7);
    QColor restBorder = QColor::fromRgbF(3 / 255.0, 7 / 255.0, 4 / 255.0, 0.14);
    QColor restText = Qt::white;
};

const FloorButtonStyle& floorButtonStyle()
{
    static const FloorButtonStyle s;
    return s;
}

} // namespace

FloorButton::FloorButton(const QString& title, const QColor& selectedColor, int floorType)
    : platform::Button(floorButtonStyle().button)
    , title_(title)
    , selectedColor_(selectedColor)
    , floorType_(floorType)
{
    // Runs after the fields are set, because the label text comes from title_ and the final
    // setSelected reads selectedColor_.
    initializeUI();
}

void FloorButton::initializeUI()
{
    const FloorButtonStyle& s = floorButtonStyle();
    setBackgroundColor(Qt::transparent);
    // Half the 56-point width, 28, makes the button a circle; the label uses 26 for its 52 points
    // in the same way.
    setCornerRadius(bounds().width() / 2);
    setBorderWidth(s.borderWidth);
    setClipsToBounds(true);

    customLabel_ = std::make_shared<platform::Label>(QRectF(QPointF(0, 0), s.label));
    customLabel_->setCenter(bounds().center());
    customLabel_->setCornerRadius(s.label.width() / 2);
    customLabel_->setClipsToBounds(true);
    customLabel_->setBackgroundColor(s.labelBackground);
    customLabel_->setTextAlignment(platform::TextAlignment::Center);
    customLabel_->setUserInteractionEnabled(false);
    // The first character and the rest of the title get different attributes; for a one-character
    // title, mid(1) is empty.
    platform::AttributedString mark(title_.left(1), Help::floorTitleAttribute1());
    mark.append(title_.mid(1), Help::floorTitleAttribute2());
    customLabel_->setAttributedText(mark);
    // The two faces stay; the colour is the button's state's.
    customLabel_->setTextColor(s.restText);
    addSubview(customLabel_);
    // Comes last because the override dereferences customLabel_; it is also the call that sets the
    // resting border colour.
    setSelected(false);
}

void FloorButton::setSelected(bool selected)
{
    platform::Button::setSelected(selected);
    const FloorButtonStyle& s = floorButtonStyle();
    // Selected, both the border and the text take the floor colour; otherwise the border is faint
    // and dark and the text is white.
    setBorderColor(selected ? selectedColor_ : s.restBorder);
    customLabel_->setTextColor(selected ? selectedColor_ : s.restText);
}
