#pragma once

#include <QString>

namespace testsupport {

// Typing into the text field or text view that is first responder of the
// key window, through Qt key events on its real editor. "\n" presses Return.
// Returns false when no text input is first responder.
bool typeText(const QString& text);
bool pressReturn();
bool pressBackspace();

// The kiosk's on-screen keyboard switched on (its setting) for the life of
// the object, off again after.
struct OnScreenKeyboardOn {
    OnScreenKeyboardOn();
    ~OnScreenKeyboardOn();
    OnScreenKeyboardOn(const OnScreenKeyboardOn&) = delete;
    OnScreenKeyboardOn& operator=(const OnScreenKeyboardOn&) = delete;
};

} // namespace testsupport
