#pragma once

#include <QColor>

// The colours the guide's screens share across folders. A screen's own look
// table still names what it dresses (`QColor accent = guidelook::kBrand;`);
// only the value lives here, so that a change of the house colours is one line.
namespace guidelook {

// The museum's blue: accents, bars and buttons of the sign-in and forum screens.
inline constexpr QColor kBrand{0, 164, 227};
// Routes: the route being built and shown, its line on the map; the forum's hot mark.
inline constexpr QColor kOrange{253, 132, 43};
// Booking's captions and choices, the study button, the popover's list.
inline constexpr QColor kGreen{92, 122, 59};
// The light grey ground of the sign-in, account and personal summary panels.
inline constexpr QColor kPanelGrey{244, 244, 244};

} // namespace guidelook
