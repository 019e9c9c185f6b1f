/*
 * Finds the Qt widget behind the key window's first responder and sends it synthetic press and
 * release pairs, so text passes through the editor's own key handling. Each call looks the editor
 * up afresh. OnScreenKeyboardOn sets and then removes the kiosk keyboard setting in the standard
 * user defaults.
 */
#include "TextInputSupport.h"

#include "platform/OnScreenKeyboard.h"
#include "platform/TextField.h"
#include "platform/TextView.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace testsupport {

namespace {

QWidget* focusedEditor()
{
    auto* window = platform::Window::keyWindow();
    if (!window) {
        return nullptr;
    }
    platform::View* responder = window->firstResponder();
    if (auto* field = dynamic_cast<platform::TextField*>(responder)) {
        return field->editor();
    }
    if (auto* view = dynamic_cast<platform::TextView*>(responder)) {
        return view->editor();
    }
    // Any other responder, or none, is not a text input, and the callers then return false.
    return nullptr;
}

void sendKey(QWidget* editor, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &release);
}

} // namespace

bool typeText(const QString& text)
{
    QWidget* editor = focusedEditor();
    if (!editor) {
        return false;
    }
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            sendKey(editor, Qt::Key_Return, QStringLiteral("\r"));
        } else {
            // ASCII letters and digits get their Qt key code, which is the uppercase code point
            // ('a' gives 65, Key_A). Any other character is sent as key 0 with the character as
            // its text.
            const int key = c.isLetterOrNumber() && c.unicode() < 128 ? int(c.toUpper().unicode()) : 0;
            sendKey(editor, key, QString(c));
        }
    }
    return true;
}

bool pressReturn() { return typeText(QStringLiteral("\n")); }

bool pressBackspace()
{
    QWidget* editor = focusedEditor();
    if (!editor) {
        return false;
    }
    sendKey(editor, Qt::Key_Backspace, QString());
    return true;
}

OnScreenKeyboardOn::OnScreenKeyboardOn()
{
    platform::UserDefaults::standardUserDefaults().setBool(true, platform::OnScreenKeyboard::kSettingKey);
}

OnScreenKeyboardOn::~OnScreenKeyboardOn()
{
    // The key is removed rather than set to false, so later reads fall back to the setting's
    // default.
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(platform::OnScreenKeyboard::kSettingKey);
}

} // namespace testsupport
