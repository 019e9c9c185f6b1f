#pragma once

#include "model/GameThemeItem.h"

#include "platform/Button.h"

// A theme in the treasure-hunt screen's theme bar.
class ThemeButton : public platform::Button {
public:
    ThemeButton(const QRectF& frame, GameThemeItemPtr theme);

    const GameThemeItemPtr& theme() const { return theme_; }

private:
    GameThemeItemPtr theme_;
};
