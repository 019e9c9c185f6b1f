#pragma once

#include <QColor>
#include <QRectF>
#include <QStringView>

#include <memory>

namespace platform {
class Button;
class Font;
class ImageView;
} // namespace platform

// What the treasure-hunt screens share of their look.
namespace huntlook {

// Chosen themes, the popup's icon border, the main buttons.
inline constexpr QColor kAccent{142, 227, 220};
// Titles on the accent buttons of our own (start, check): darker than white
// for contrast on the light accent.
inline constexpr QColor kAccentTitle{30, 110, 100};
// Shown until a task's picture arrives.
inline constexpr QStringView kPlaceholder = u"loading150.png";

// The view of a blurred task picture over a round picture frame of
// `frameBounds`: larger than the frame by a fifth, so that the blur's soft
// rim lies outside the circle, centred on it, on white.
std::shared_ptr<platform::ImageView> blurImageViewFor(const QRectF& frameBounds);

// A pill-shaped button in the accent colour.
void makeAccentButton(platform::Button& button, const platform::Font& font, QStringView title);

} // namespace huntlook
