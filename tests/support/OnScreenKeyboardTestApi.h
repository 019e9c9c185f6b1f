#pragma once

#include "platform/OnScreenKeyboard.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace platform {

// Reaches into the on-screen keyboard for tests: the keyboard up now, its
// keys, its candidate bar and the pinyin it composes.
struct OnScreenKeyboardTestApi {
    // The keyboard on the screen (also while it slides away), or null.
    static std::shared_ptr<OnScreenKeyboard> current() { return OnScreenKeyboard::current(); }

    explicit OnScreenKeyboardTestApi(const OnScreenKeyboard& keyboard) : keyboard(keyboard) {}

    // The key that types `character` ("k", "7", "@"), or null.
    std::shared_ptr<Button> keyForCharacter(const QString& character) const
    {
        return keyboard.keyForCharacter(character);
    }
    std::shared_ptr<Button> key(OnScreenKeyboard::Key which) const { return keyboard.key(which); }
    // The candidate bar's buttons, best candidate first.
    std::vector<std::shared_ptr<Button>> candidateButtons() const { return keyboard.candidateButtons(); }
    QStringList candidates() const { return keyboard.candidates(); }
    // The pinyin being composed, as the candidate bar shows it.
    QString composition() const { return keyboard.composition(); }
    // Letters make pinyin (true) or go in as typed (false).
    bool isChinese() const { return keyboard.isChinese(); }

    const OnScreenKeyboard& keyboard;
};

} // namespace platform
