#pragma once

#include "platform/Control.h"
#include "platform/Font.h"
#include "platform/TextLayout.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <memory>
#include <utility>

class QGraphicsProxyWidget;
class QLineEdit;
class QWidget;

namespace platform {

class TextField;
namespace detail {
class LineEdit;
}

// The on-screen keyboard's notifications, posted through the default
// NotificationCenter when a text field or text view becomes first responder
// while no keyboard is up (will-show, did-show) and when the last one
// resigns (will-hide, did-hide). Their user info holds the keyboard's frame
// in window points before and after (QRectF), its bounds (QRectF, origin
// 0, 0) and the animation's duration in seconds (double).
extern const QString KeyboardWillShowNotification;
extern const QString KeyboardDidShowNotification;
extern const QString KeyboardWillHideNotification;
extern const QString KeyboardDidHideNotification;
extern const QString KeyboardFrameBeginUserInfoKey;
extern const QString KeyboardFrameEndUserInfoKey;
extern const QString KeyboardBoundsUserInfoKey;
extern const QString KeyboardAnimationDurationUserInfoKey;

// Where the keyboard stands on the landscape screen.
QRectF keyboardFrame();
bool isKeyboardVisible();

namespace detail {
// Set while one text input takes over from another, so that the keyboard
// does not go down in between.
struct KeyboardHandover {
    KeyboardHandover();
    ~KeyboardHandover();
};
} // namespace detail

// A range of characters (UTF-16 units), as the editing delegates get it.
struct TextRange {
    int location = 0;
    int length = 0;
    bool operator==(const TextRange&) const = default;
};

namespace detail {
// The edit that turns `before` into `after`: the replaced range of `before`
// and the text put there.
std::pair<TextRange, QString> textDifference(const QString& before, const QString& after);
} // namespace detail

enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress,
    DecimalPad
};
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class TextBorderStyle { None, Line, Bezel, RoundedRect };

namespace detail {
// What the on-screen keyboard needs to know of a text input.
struct TextInputTraits {
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    bool secure = false;
};
// Shared by text fields and text views: posts the keyboard notifications as
// text inputs gain and lose the first responder, and brings the on-screen
// keyboard, when it is on, to type into `editor`.
void textInputDidBecomeFirstResponder(View& input, QWidget* editor, const TextInputTraits& traits);
void textInputDidResignFirstResponder(View& input);
} // namespace detail

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField& textField)
    {
        (void)textField;
        return true;
    }
    virtual void textFieldDidBeginEditing(TextField& textField) { (void)textField; }
    virtual bool textFieldShouldEndEditing(TextField& textField)
    {
        (void)textField;
        return true;
    }
    virtual void textFieldDidEndEditing(TextField& textField) { (void)textField; }
    // Asked before typed or pasted text changes the field; false keeps the
    // text as it was.
    virtual bool shouldChangeCharactersInRange(TextField& textField, TextRange range, const QString& replacement)
    {
        (void)textField;
        (void)range;
        (void)replacement;
        return true;
    }
    virtual bool textFieldShouldClear(TextField& textField)
    {
        (void)textField;
        return true;
    }
    virtual bool textFieldShouldReturn(TextField& textField)
    {
        (void)textField;
        return true;
    }
};

// A one-line text editor: a real Qt line editor shown inside the view's
// layer. Typing goes through the delegate's shouldChangeCharactersInRange;
// accepted changes send EditingChanged, Return asks textFieldShouldReturn
// and sends EditingDidEndOnExit.
class TextField : public Control {
public:
    explicit TextField(const QRectF& frame = {});
    ~TextField() override;

    void setDelegate(TextFieldDelegate* delegate);
    void setDelegate(const std::weak_ptr<TextFieldDelegate>& delegate);
    TextFieldDelegate* delegate() const;

    QString text() const;
    // From code: no delegate question, no EditingChanged.
    void setText(const QString& text);
    QString placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& placeholder);
    QColor placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const QColor& color);
    Font font() const { return font_; }
    void setFont(const Font& font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure);
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type);
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode mode);
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style);
    bool isEditing() const { return isFirstResponder(); }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // The Qt editor, for input in tests and by the input method.
    QLineEdit* editor() const;

    void layoutSubviews() override;
    void touchesEnded(const TouchList& touches) override;
    void willMoveToWindow(Window* newWindow) override;

private:
    friend class detail::LineEdit;
    void editorTextEdited(const QString& newText);
    void editorReturnPressed();
    void applyLook();
    // Where the editor goes in the bounds.
    QRectF editorFrame() const;

    struct Impl;
    std::unique_ptr<Impl> d_;
    QString placeholder_;
    QColor placeholderColor_ = QColor(199, 199, 205);
    Font font_ = Font::systemFontOfSize(17);
    QColor textColor_ = Qt::black;
    TextAlignment alignment_ = TextAlignment::Left;
    bool secure_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
};

} // namespace platform
