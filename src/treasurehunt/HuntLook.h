#pragma once

#include <QColor>
#include <QStringView>

// What the treasure-hunt screens share of their look.
namespace huntlook {

// Chosen themes, the popup's icon border, the main buttons.
inline constexpr QColor kAccent{142, 227, 220};
// Titles on the accent buttons of our own (start, check): darker than white
// for contrast on the light accent.
inline constexpr QColor kAccentTitle{30, 110, 100};
// Shown until a task's picture arrives.
inline constexpr QStringView kPlaceholder = u"loading150.png";
// A blurred task picture is this much larger than its round frame, so that
// the blur's soft rim lies outside the circle.
inline constexpr double kBlurViewScale = 1.2;

} // namespace huntlook
