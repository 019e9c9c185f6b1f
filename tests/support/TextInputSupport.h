#pragma once

#include <QString>

namespace testsupport {

// Typing into the text field or text view that is first responder of the
// key window, through Qt key events on its real editor. "\n" presses Return.
// Returns false when no text input is first responder.
bool typeText(const QString& text);
bool pressReturn();
bool pressBackspace();

} // namespace testsupport
