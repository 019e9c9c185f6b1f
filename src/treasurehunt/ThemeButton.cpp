/*
 * A button that holds the theme it stands for.
 */
#include "treasurehunt/ThemeButton.h"

ThemeButton::ThemeButton(const QRectF& frame, GameThemeItemPtr theme)
    : platform::Button(frame)
    , theme_(std::move(theme))
{}
