/*
 * Tracks which text input the keyboard is up for, posts the keyboard's will/did show and hide
 * notifications, and builds TextField on a Qt line editor held by an EditorHost. Typing flows from
 * the LineEdit's textEdited signal to editorTextEdited, which asks the delegate about the computed
 * difference and either stores the new text or has the host put the old text back.
 * becomeFirstResponder and resignFirstResponder pass the delegate's questions and the base-class
 * calls to the host, which then reports to textInputDidBecomeFirstResponder or
 * textInputDidResignFirstResponder. keyboardOwner, handovers and pendingDidNotification are
 * file-wide state shared by every text input.
 */
#include "platform/TextField.h"

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/OnScreenKeyboard.h"
#include "platform/ScrollView.h"
#include "platform/Window.h"

#include "platform/TextInputEditor.h"

#include <QLineEdit>

namespace platform {

const QString KeyboardWillShowNotification = QStringLiteral("KeyboardWillShowNotification");
const QString KeyboardDidShowNotification = QStringLiteral("KeyboardDidShowNotification");
const QString KeyboardWillHideNotification = QStringLiteral("KeyboardWillHideNotification");
const QString KeyboardDidHideNotification = QStringLiteral("KeyboardDidHideNotification");
const QString KeyboardFrameBeginUserInfoKey = QStringLiteral("KeyboardFrameBeginUserInfoKey");
const QString KeyboardFrameEndUserInfoKey = QStringLiteral("KeyboardFrameEndUserInfoKey");
const QString KeyboardBoundsUserInfoKey = QStringLiteral("KeyboardBoundsUserInfoKey");
const QString KeyboardAnimationDurationUserInfoKey = QStringLiteral("KeyboardAnimationDurationUserInfoKey");

namespace {

constexpr double kKeyboardHeight = 352.0;
constexpr double kKeyboardDuration = 0.25;
// The text input the keyboard is up for; a window that went away with its
// editor leaves nothing up.
std::weak_ptr<View> keyboardOwner;
// Count of live KeyboardHandover objects; while it is above zero, a resigning input neither clears
// the owner nor posts the hide notifications.
int handovers = 0;
// Clock id of the scheduled did-show or did-hide post, 0 when none is scheduled.
Clock::Id pendingDidNotification = 0;

// Just below the window.
QRectF hiddenKeyboardFrame() { return QRectF(QPointF(0, Window::kHeight), keyboardFrame().size()); }

// Posts will-show or will-hide now and the matching did notification after kKeyboardDuration; the
// begin and end frames swap with the direction, showing going from just below the window to
// keyboardFrame() and hiding the reverse.
void postKeyboard(bool show)
{
    const QRectF shown = keyboardFrame();
    const QRectF hidden = hiddenKeyboardFrame();
    QVariantMap info;
    info[KeyboardFrameBeginUserInfoKey] = show ? hidden : shown;
    info[KeyboardFrameEndUserInfoKey] = show ? shown : hidden;
    info[KeyboardBoundsUserInfoKey] = QRectF(0, 0, shown.width(), shown.height());
    info[KeyboardAnimationDurationUserInfoKey] = kKeyboardDuration;
    // A quick show then hide cancels the earlier did-show here, so it never arrives after the
    // will-hide.
    Clock::shared().cancel(pendingDidNotification);
    NotificationCenter::defaultCenter().post(show ? KeyboardWillShowNotification : KeyboardWillHideNotification,
                                             nullptr, info);
    // info is captured by value, so the delayed post carries the same frames as the will
    // notification.
    pendingDidNotification = performAfterDelay(kKeyboardDuration, [show, info] {
        // Cleared first, so the stored id no longer names a call once that call is running.
        pendingDidNotification = 0;
        NotificationCenter::defaultCenter().post(show ? KeyboardDidShowNotification : KeyboardDidHideNotification,
                                                 nullptr, info);
    });
}

// Every alignment is centred vertically; Natural, and anything other than Center or Right, maps to
// left.
Qt::Alignment qtAlignment(TextAlignment a)
{
    switch (a) {
    case TextAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TextAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The change that turns `before` into `after`: the replaced range of
// `before` and the text put in its place.
std::pair<TextRange, QString> difference(const QString& before, const QString& after)
{
    // Length of the common start; the suffix search below is bounded by limit - prefix so the two
    // never overlap in the shorter string. Example: "abc" to "abXc" gives prefix 2, suffix 1,
    // range {2, 0} and replacement "X"; "aa" to "aaa" gives prefix 2, suffix 0, range {2, 0} and
    // replacement "a".
    int prefix = 0;
    const int limit = int(std::min(before.size(), after.size()));
    while (prefix < limit && before[prefix] == after[prefix]) {
        ++prefix;
    }
    int suffix = 0;
    while (suffix < limit - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    const TextRange range{prefix, int(before.size()) - prefix - suffix};
    return {range, after.mid(prefix, after.size() - prefix - suffix)};
}

} // namespace

// With the on-screen keyboard enabled its own shown frame, otherwise a strip kKeyboardHeight tall
// across the bottom of the window.
QRectF keyboardFrame()
{
    if (OnScreenKeyboard::isEnabled()) {
        return OnScreenKeyboard::shownFrame();
    }
    return QRectF(0, Window::kHeight - kKeyboardHeight, Window::kWidth, kKeyboardHeight);
}

// Visible only while the recorded owner still exists and is still the first responder.
bool isKeyboardVisible()
{
    auto owner = keyboardOwner.lock();
    return owner && owner->isFirstResponder();
}

namespace detail {

// Scoped counter: the keyboard stays up for exactly as long as such an object lives.
KeyboardHandover::KeyboardHandover() { ++handovers; }
KeyboardHandover::~KeyboardHandover() { --handovers; }

void textInputDidBecomeFirstResponder(View& input, QWidget* editor, const TextInputTraits& traits)
{
    // Read before the owner is replaced, so focus moving from one input to another changes the
    // owner without posting will-show again.
    const bool wasUp = !keyboardOwner.expired();
    keyboardOwner = input.sharedView();
    // Up before the notifications, which tell where it stands.
    if (OnScreenKeyboard::isEnabled()) {
        OnScreenKeyboard::showFor({input.sharedView(), editor, traits});
    }
    if (!wasUp) {
        postKeyboard(true);
    }
    // The screens have moved their forms for it: what it still covers comes
    // into view.
    if (OnScreenKeyboard::isEnabled()) {
        OnScreenKeyboard::keepInputClear();
    }
}

void textInputDidResignFirstResponder(View& input)
{
    // The on-screen keyboard hears of every resign, including one made during a handover.
    OnScreenKeyboard::inputDidResign(input);
    // Only the current owner, and only while no KeyboardHandover is alive, takes the keyboard down
    // and posts will-hide.
    if (keyboardOwner.lock().get() == &input && handovers == 0) {
        keyboardOwner.reset();
        postKeyboard(false);
        OnScreenKeyboard::hide();
    }
}

std::pair<TextRange, QString> textDifference(const QString& before, const QString& after)
{
    return difference(before, after);
}

// Forwards user edits and Return to the owning TextField; owner_ is checked because the host sets
// it to null before destroying the editor. textEdited fires only for user edits, so setText calls
// from code never reach the delegate.
class LineEdit : public TextInputEditor<QLineEdit, TextField> {
public:
    explicit LineEdit(TextField* owner)
        : TextInputEditor(owner)
    {
        // No frame of its own and a see-through background, so the view's border and background
        // show around the text.
        setFrame(false);
        setAttribute(Qt::WA_TranslucentBackground);
        QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
            if (owner_) {
                owner_->editorTextEdited(t);
            }
        });
        QObject::connect(this, &QLineEdit::returnPressed, this, [this] {
            if (owner_) {
                owner_->editorReturnPressed();
            }
        });
    }
    // Used by the host to put back text the delegate refused, with the caret where the refused
    // change ended.
    void restoreText(const QString& text, int cursor)
    {
        setText(text);
        setCursorPosition(cursor);
    }
};

} // namespace detail

struct TextField::Impl {
    // host must be declared before edit, since edit is read from the already built host.
    explicit Impl(TextField& owner)
        : host(owner, [&owner] { return owner.editorFrame(); })
        , edit(host.editor())
    {}
    detail::EditorHost<detail::LineEdit> host;
    detail::LineEdit* edit;
    QString text;
    DelegateRef<TextFieldDelegate> delegate;
};

TextField::TextField(const QRectF& frame)
    : Control(frame)
    , d_(std::make_unique<Impl>(*this))
{
    // The look and placement go to the editor once here; later setters and layoutSubviews repeat
    // them.
    applyLook();
    d_->host.place();
}

TextField::~TextField() = default;

void TextField::setDelegate(TextFieldDelegate* delegate) { d_->delegate.set(delegate); }
void TextField::setDelegate(const std::weak_ptr<TextFieldDelegate>& delegate) { d_->delegate.set(delegate); }
TextFieldDelegate* TextField::delegate() const { return d_->delegate.get(); }

QLineEdit* TextField::editor() const { return d_->edit; }

QString TextField::text() const { return d_->text; }

// The stored text is what text() returns; the editor is written only when it differs, so an
// unchanged value leaves the caret where it is.
void TextField::setText(const QString& text)
{
    d_->text = text;
    if (d_->edit->text() != text) {
        d_->edit->setText(text);
    }
}

void TextField::setPlaceholder(const QString& placeholder)
{
    placeholder_ = placeholder;
    d_->edit->setPlaceholderText(placeholder);
}

void TextField::setPlaceholderColor(const QColor& color)
{
    placeholderColor_ = color;
    applyLook();
}

void TextField::setFont(const Font& font)
{
    font_ = font;
    applyLook();
}

void TextField::setTextColor(const QColor& color)
{
    textColor_ = color;
    applyLook();
}

void TextField::setTextAlignment(TextAlignment alignment)
{
    alignment_ = alignment;
    d_->edit->setAlignment(qtAlignment(alignment));
}

void TextField::setSecureTextEntry(bool secure)
{
    secure_ = secure;
    d_->edit->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setKeyboardType(KeyboardType type)
{
    keyboardType_ = type;
    // Default, and any type not listed, gives the editor no input hints.
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (type) {
    case KeyboardType::NumberPad:
        hints = Qt::ImhDigitsOnly;
        break;
    case KeyboardType::DecimalPad:
    case KeyboardType::NumbersAndPunctuation:
        hints = Qt::ImhFormattedNumbersOnly;
        break;
    case KeyboardType::PhonePad:
    case KeyboardType::NamePhonePad:
        hints = Qt::ImhDialableCharactersOnly;
        break;
    case KeyboardType::EmailAddress:
        hints = Qt::ImhEmailCharactersOnly;
        break;
    case KeyboardType::URL:
        hints = Qt::ImhUrlCharactersOnly;
        break;
    case KeyboardType::ASCIICapable:
        hints = Qt::ImhLatinOnly;
        break;
    default:
        break;
    }
    d_->edit->setInputMethodHints(hints);
}

void TextField::setClearButtonMode(TextFieldViewMode mode)
{
    clearButtonMode_ = mode;
    // Any mode other than Never turns on the editor's clear button.
    d_->edit->setClearButtonEnabled(mode != TextFieldViewMode::Never);
}

void TextField::setBorderStyle(TextBorderStyle style)
{
    borderStyle_ = style;
    switch (style) {
    case TextBorderStyle::None:
        setBorderWidth(0);
        break;
    case TextBorderStyle::Line:
        setBorderWidth(1);
        setBorderColor(Qt::black);
        break;
    case TextBorderStyle::Bezel:
    case TextBorderStyle::RoundedRect:
        setBorderWidth(1);
        setBorderColor(QColor(204, 204, 204));
        setCornerRadius(style == TextBorderStyle::RoundedRect ? 5 : 0);
        break;
    }
}

void TextField::applyLook() { d_->host.setLook(textColor_, font_.qfont(), placeholderColor_); }

QRectF TextField::editorFrame() const
{
    // Bordered styles keep the text 7 points from each side: bounds 200 wide give an editor 186
    // wide starting at x 7.
    const double inset = borderStyle_ == TextBorderStyle::None ? 0.0 : 7.0;
    return bounds().adjusted(inset, 0, -inset, 0);
}

void TextField::layoutSubviews()
{
    Control::layoutSubviews();
    // The editor's proxy follows the new bounds after the base layout.
    d_->host.place();
}

void TextField::touchesEnded(const TouchList& touches)
{
    Control::touchesEnded(touches);
    // A tap on an enabled field that is not yet editing starts editing.
    if (isEnabled() && !isFirstResponder()) {
        becomeFirstResponder();
    }
}

void TextField::willMoveToWindow(Window* newWindow)
{
    // A field taken off the screen while editing gives up the keyboard.
    if (!newWindow && isFirstResponder()) {
        resignFirstResponder();
    }
    Control::willMoveToWindow(newWindow);
}

bool TextField::becomeFirstResponder()
{
    // The delegate's lock is held across every step below that calls delegate().
    auto hold = d_->delegate.lock();
    return d_->host.beginEditing(
        *this, {keyboardType_, returnKeyType_, secure_},
        [this] {
            auto* dl = delegate();
            return !dl || dl->textFieldShouldBeginEditing(*this);
        },
        [this] { return Control::becomeFirstResponder(); },
        [this] {
            sendActionsForControlEvents(ControlEvent::EditingDidBegin);
            if (auto* dl = delegate()) {
                dl->textFieldDidBeginEditing(*this);
            }
        });
}

bool TextField::resignFirstResponder()
{
    auto hold = d_->delegate.lock();
    return d_->host.endEditing(
        *this,
        [this] {
            auto* dl = delegate();
            return !dl || dl->textFieldShouldEndEditing(*this);
        },
        [this] { Control::resignFirstResponder(); },
        [this] {
            sendActionsForControlEvents(ControlEvent::EditingDidEnd);
            if (auto* dl = delegate()) {
                dl->textFieldDidEndEditing(*this);
            }
        });
}

void TextField::editorTextEdited(const QString& newText)
{
    // A signal carrying the text already stored is ignored, so the delegate is asked only about
    // real changes.
    const QString old = d_->text;
    if (newText == old) {
        return;
    }
    // self keeps the field alive while delegate callbacks run, even if one of them removes it.
    auto self = sharedView();
    auto hold = d_->delegate.lock();
    const bool accepted = d_->host.acceptChange(old, newText, [this](TextRange range, const QString& replacement) {
        auto* dl = delegate();
        return !dl || dl->shouldChangeCharactersInRange(*this, range, replacement);
    });
    if (!accepted) {
        return;
    }
    // Only an accepted change is stored and announced; a refused one was already undone in the
    // editor.
    d_->text = newText;
    sendActionsForControlEvents(ControlEvent::EditingChanged);
}

void TextField::editorReturnPressed()
{
    auto self = sharedView();
    auto hold = d_->delegate.lock();
    if (auto* dl = delegate()) {
        // The delegate's answer is not used: EditingDidEndOnExit is sent either way.
        dl->textFieldShouldReturn(*this);
    }
    sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
}

} // namespace platform
