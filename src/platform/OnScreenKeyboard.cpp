/*
 * Draws a soft keyboard at the bottom of the window and types into the Qt editor of the input it
 * is shown for, by sending that editor synthetic key events. One keyboard is shared through
 * currentKeyboard: showFor creates and builds it once, attaches it to the target and slides it up,
 * and hide slides it down and lets it go. In Chinese mode, letter taps feed a PinyinComposer
 * instead of the editor. The candidate bar shows the composition and its candidates and makes the
 * keyboard taller while a composition exists. Other keys, loss of focus and outside edits commit
 * or end the composition first.
 */
#include "platform/OnScreenKeyboard.h"

#include "platform/Label.h"
#include "platform/ScrollView.h"
#include "platform/TextLayout.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <utility>

namespace platform {

const QString OnScreenKeyboard::kSettingKey = QStringLiteral("OnScreenKeyboard");

namespace {

// The keyboard, in points.
struct OnScreenKeyboardStyle {
    double candidateBarHeight = OnScreenKeyboard::kCandidateBarHeight;
    double margin = 6;
    double gap = 8;
    // A key w units wide spans w * unit less one gap, so neighbouring keys in a row sit one gap
    // apart; every row adds up to 12 units.
    double rowUnits = 12; // letter keys per row, gaps included
    QColor background{210, 213, 219};
    QColor candidateBar{240, 241, 243};
    QColor characterKey{255, 255, 255};
    QColor functionKey{172, 179, 188};
    QColor actionKey{0, 122, 255};
    QColor title{0, 0, 0};
    QColor composition{90, 90, 96};
    QColor bestCandidate{0, 122, 255};
    double cornerRadius = 5;
    Font keyFont = Font::systemFontOfSize(22);
    Font wordFont = Font::systemFontOfSize(17);
    Font candidateFont = Font::systemFontOfSize(22);
    Font compositionFont = Font::systemFontOfSize(18);
    double candidatePadding = 14;
    double compositionMostWidth = 300;
    double slide = 0.25;    // seconds, as the keyboard notifications say
    double barSlide = 0.15; // seconds, the candidate bar coming and going
};

const OnScreenKeyboardStyle& onScreenKeyboardStyle()
{
    // Built once, on first use, and shared by every call.
    static const OnScreenKeyboardStyle s;
    return s;
}

// The keyboard shown now; the window owns it.
std::weak_ptr<OnScreenKeyboard> currentKeyboard;
// The input the 收起 key is putting the keyboard away from, while it does.
std::weak_ptr<View> inputPutAway;

// A key lights up while the finger is on it.
class KeyButton : public Button {
public:
    KeyButton(const QColor& normal, const QColor& highlighted)
        : normal_(normal)
        , highlighted_(highlighted)
    {
        setBackgroundColor(normal);
        setCornerRadius(onScreenKeyboardStyle().cornerRadius);
    }
    void setColors(const QColor& normal, const QColor& highlighted)
    {
        normal_ = normal;
        highlighted_ = highlighted;
        stateDidChange();
    }

protected:
    void stateDidChange() override
    {
        // Selected counts as highlighted, so the latched shift key shows the highlight colour.
        setBackgroundColor(isHighlighted() || isSelected() ? highlighted_ : normal_);
        Button::stateDidChange();
    }

private:
    QColor normal_;
    QColor highlighted_;
};

// Default, like any value not listed, falls through to the line-break title.
QString returnTitle(ReturnKeyType type)
{
    switch (type) {
    case ReturnKeyType::Go:
        return QStringLiteral("前往");
    case ReturnKeyType::Google:
    case ReturnKeyType::Yahoo:
    case ReturnKeyType::Search:
        return QStringLiteral("搜索");
    case ReturnKeyType::Join:
        return QStringLiteral("加入");
    case ReturnKeyType::Next:
        return QStringLiteral("下一项");
    case ReturnKeyType::Route:
        return QStringLiteral("路线");
    case ReturnKeyType::Send:
        return QStringLiteral("发送");
    case ReturnKeyType::Done:
        return QStringLiteral("完成");
    case ReturnKeyType::EmergencyCall:
        return QStringLiteral("紧急呼叫");
    case ReturnKeyType::Default:
        break;
    }
    return QStringLiteral("换行");
}

// Chinese text takes the full-width signs.
QString chineseSign(const QString& sign)
{
    // Only comma and period are mapped; any other sign passes unchanged.
    if (sign == QLatin1String(","))
        return QStringLiteral("，");
    if (sign == QLatin1String("."))
        return QStringLiteral("。");
    return sign;
}

} // namespace

// Read on each call, so a change to the setting shows at the next check.
bool OnScreenKeyboard::isEnabled() { return UserDefaults::standardUserDefaults().boolForKey(kSettingKey); }

// The keys alone, flush with the window's bottom edge, without the candidate bar.
QRectF OnScreenKeyboard::shownFrame() { return QRectF(0, Window::kHeight - kKeysHeight, Window::kWidth, kKeysHeight); }

QRectF OnScreenKeyboard::upFrame() const
{
    // Taller by the candidate bar while it is shown; the bottom stays on the window's bottom edge
    // either way.
    const double height = barShown_ ? kKeysHeight + kCandidateBarHeight : kKeysHeight;
    return QRectF(0, Window::kHeight - height, Window::kWidth, height);
}

std::shared_ptr<OnScreenKeyboard> OnScreenKeyboard::current() { return currentKeyboard.lock(); }

OnScreenKeyboard::OnScreenKeyboard()
    : View(shownFrame())
{}

// Drops the textChanged connection, whose handler captures this keyboard.
OnScreenKeyboard::~OnScreenKeyboard() { QObject::disconnect(editorWatch_); }

// Must run once after construction, before any other use: key lookups and updateCandidateBar need
// the views built here. showFor calls it right after creating the keyboard.
void OnScreenKeyboard::build()
{
    setBackgroundColor(onScreenKeyboardStyle().background);
    // A press on a key must not take the Qt focus (and the caret) from the
    // editor it types into.
    layerItem()->setFlag(QGraphicsItem::ItemStopsFocusHandling);
    // Without a pinyin the candidate bar waits above the top edge, cut away.
    setClipsToBounds(true);
    buildCandidateBar();
    buildKeys();
    updateKeyTitles();
    updateCandidateBar();
}

void OnScreenKeyboard::buildCandidateBar()
{
    const OnScreenKeyboardStyle& s = onScreenKeyboardStyle();
    // Starts above the top edge (y is minus its height), cut away by the clipping until
    // placeCandidateBar makes the keyboard taller and moves it to y 0.
    candidateBar_ = std::make_shared<View>(QRectF(0, -s.candidateBarHeight, Window::kWidth, s.candidateBarHeight));
    candidateBar_->setBackgroundColor(s.candidateBar);
    addSubview(candidateBar_);
    // Zero width until updateCandidateBar measures a composition.
    compositionLabel_ = std::make_shared<Label>(QRectF(12, 0, 0, s.candidateBarHeight));
    compositionLabel_->setFont(s.compositionFont);
    compositionLabel_->setTextColor(s.composition);
    candidateBar_->addSubview(compositionLabel_);
    candidateScroll_ = std::make_shared<ScrollView>(QRectF(0, 0, Window::kWidth, s.candidateBarHeight));
    candidateScroll_->setShowsHorizontalScrollIndicator(false);
    candidateScroll_->setShowsVerticalScrollIndicator(false);
    candidateScroll_->setAlwaysBounceHorizontal(true);
    candidateBar_->addSubview(candidateScroll_);
}

void OnScreenKeyboard::buildKeys()
{
    const OnScreenKeyboardStyle& s = onScreenKeyboardStyle();
    // Each character of the row becomes a one-unit key; its named value is unused, because
    // character keys are told apart by a non-empty character.
    auto characters = [](const char* row) {
        std::vector<KeySpec> keys;
        for (const char* c = row; *c; ++c)
            keys.push_back({QString(QLatin1Char(*c)), Key::Space, 1});
        return keys;
    };
    // Named keys have an empty character, which is what key lookups and keyTapped test.
    auto named = [](Key key, double width) { return KeySpec{QString(), key, width}; };
    std::vector<std::vector<KeySpec>> rows(5);
    rows[0] = characters("1234567890");
    rows[0].push_back(named(Key::Backspace, 2));
    rows[1] = characters("qwertyuiop-_");
    rows[2] = characters("asdfghjkl@");
    rows[2].push_back(named(Key::Return, 2));
    rows[3] = {named(Key::Shift, 2)};
    for (const KeySpec& k : characters("zxcvbnm,.'"))
        rows[3].push_back(k);
    rows[4] = {named(Key::Mode, 2), named(Key::Space, 8), named(Key::Hide, 2)};

    // For a window 320 wide: unit = (320 - 12 + 8) / 12 = 26.33, a letter key is 18.33 wide, and a
    // full row ends at 6 + 12 * 26.33 - 8 = 310, leaving the 6-point margin on the right.
    const double unit = (Window::kWidth - 2 * s.margin + s.gap) / s.rowUnits;
    keysView_ = std::make_shared<View>(QRectF(0, 0, Window::kWidth, kKeysHeight));
    addSubview(keysView_);
    const double top = s.gap / 2;
    // Five rows share the height less half a gap at the top and bottom; each key is one pitch tall
    // less one gap.
    const double pitch = (kKeysHeight - top - s.gap / 2) / double(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        double x = s.margin;
        for (const KeySpec& spec : rows[r]) {
            const bool character = !spec.character.isEmpty();
            // Character keys are light and light up in the function colour; function keys do the
            // reverse.
            auto button = std::make_shared<KeyButton>(character ? s.characterKey : s.functionKey,
                                                      character ? s.functionKey : s.characterKey);
            button->setFrame(QRectF(x, top + double(r) * pitch + s.gap / 2, spec.width * unit - s.gap, pitch - s.gap));
            button->titleLabel()->setFont(character ? s.keyFont : s.wordFont);
            button->setTitleColor(s.title);
            // The tap captures the index and reads specs_ when it fires; keys_ and specs_ stay
            // parallel, with one entry pushed to each per key.
            const size_t index = specs_.size();
            button->addTarget(ControlEvent::TouchUpInside, [this, index](Control&) {
                const KeySpec spec = specs_[index];
                keyTapped(spec);
            });
            keysView_->addSubview(button);
            specs_.push_back(spec);
            keys_.push_back(button);
            x += spec.width * unit;
        }
    }
}

std::shared_ptr<Button> OnScreenKeyboard::keyForCharacter(const QString& character) const
{
    for (size_t i = 0; i < specs_.size(); ++i) {
        // Case-insensitive, so a capital letter still finds its key.
        if (!specs_[i].character.isEmpty() && specs_[i].character.compare(character, Qt::CaseInsensitive) == 0)
            return keys_[i];
    }
    return nullptr;
}

std::shared_ptr<Button> OnScreenKeyboard::key(Key which) const
{
    for (size_t i = 0; i < specs_.size(); ++i) {
        if (specs_[i].character.isEmpty() && specs_[i].named == which)
            return keys_[i];
    }
    return nullptr;
}

std::vector<std::shared_ptr<Button>> OnScreenKeyboard::candidateButtons() const
{
    // Only the first shownCandidates_ buttons of the pool; the hidden ones after them are kept for
    // reuse.
    return {candidatePool_.begin(), candidatePool_.begin() + std::ptrdiff_t(shownCandidates_)};
}

QStringList OnScreenKeyboard::candidates() const { return composer_.candidates(); }

QString OnScreenKeyboard::composition() const { return composer_.composition(); }

void OnScreenKeyboard::showFor(const Target& target)
{
    auto input = target.input.lock();
    Window* window = input ? input->window() : nullptr;
    // Without a live input in a window nothing is shown.
    if (!window)
        return;
    auto keyboard = currentKeyboard.lock();
    // currentKeyboard is weak; once added below, the window's subviews keep the keyboard alive.
    if (!keyboard) {
        keyboard = std::shared_ptr<OnScreenKeyboard>(new OnScreenKeyboard());
        keyboard->build();
        currentKeyboard = keyboard;
    }
    // Cleared so that a hide still sliding away sees in its completion that it was called up
    // again, and leaves the keyboard in place.
    keyboard->hiding_ = false;
    keyboard->attach(target);
    const QRectF up = keyboard->upFrame();
    // It slides up when it is in another window or not at its up frame, e.g. halfway down in a
    // hide.
    const bool arriving = keyboard->window() != window || keyboard->frame() != up;
    if (keyboard->window() != window) {
        keyboard->removeFromSuperview();
        // Moved to a new window, it starts just below the bottom edge, so the slide brings it in
        // from there.
        keyboard->setFrame(up.translated(0, up.height()));
    }
    window->addSubview(keyboard);
    if (arriving) {
        AnimationOptions options;
        options.curve = AnimationCurve::EaseOut;
        options.beginFromCurrentState = true;
        options.allowUserInteraction = true;
        View::animate(onScreenKeyboardStyle().slide, 0, options, [keyboard, up] { keyboard->setFrame(up); });
    }
}

void OnScreenKeyboard::keepInputClear()
{
    auto keyboard = currentKeyboard.lock();
    if (!keyboard || keyboard->hiding_)
        return;
    // keepClear gets the keyboard's current top, which includes the candidate bar while that is
    // shown.
    if (auto input = keyboard->target_.input.lock(); input && input->isFirstResponder())
        keyboard->avoidance_.keepClear(*input, keyboard->upFrame().top(), onScreenKeyboardStyle().slide, true);
}

void OnScreenKeyboard::inputDidResign(const View& input)
{
    auto keyboard = currentKeyboard.lock();
    // Only the input the keyboard types into ends its composition; another view resigning leaves
    // it alone.
    if (keyboard && keyboard->target_.input.lock().get() == &input)
        keyboard->endComposition();
}

const View* OnScreenKeyboard::inputBeingPutAway() { return inputPutAway.lock().get(); }

void OnScreenKeyboard::hide()
{
    auto keyboard = currentKeyboard.lock();
    if (!keyboard || keyboard->hiding_)
        return;
    // Everything is dropped before the slide starts, so the bar collapses at once and taps during
    // the slide find no input.
    keyboard->hiding_ = true;
    keyboard->composer_.reset();
    keyboard->updateCandidateBar();
    keyboard->target_ = {};
    QObject::disconnect(keyboard->editorWatch_);
    keyboard->avoidance_.restore(onScreenKeyboardStyle().slide);
    AnimationOptions options;
    options.curve = AnimationCurve::EaseIn;
    options.beginFromCurrentState = true;
    const std::weak_ptr<OnScreenKeyboard> weak = keyboard;
    // Slides straight down by its own height from the up frame.
    const QRectF gone = keyboard->upFrame().translated(0, keyboard->upFrame().height());
    View::animate(
        onScreenKeyboardStyle().slide, 0, options, [keyboard, gone] { keyboard->setFrame(gone); },
        [weak](bool) {
            // Called up again while sliding away: it stays.
            auto self = weak.lock();
            if (self && self->hiding_) {
                self->removeFromSuperview();
                if (currentKeyboard.lock() == self)
                    currentKeyboard.reset();
            }
        });
}

void OnScreenKeyboard::attach(const Target& target)
{
    // Neither owner orders before the other: the same input object, or both empty; the expired
    // check below sets the empty case apart.
    const bool sameInput = !target_.input.owner_before(target.input) && !target.input.owner_before(target_.input);
    target_ = target;
    // An input that takes the keys has just become first responder: a
    // pinyin left from before, for it or another, is not carried over.
    composer_.reset();
    watchEditor();
    // Attaching the same live input again keeps shift and language as the user left them; only the
    // bar is refreshed.
    if (sameInput && !target_.input.expired()) {
        updateCandidateBar();
        return;
    }
    shifted_ = false;
    // Passwords, addresses and numbers are Latin; the guide's other text is
    // Chinese first.
    chinese_ = composer_.isAvailable() && !target.traits.secure && target.traits.keyboardType == KeyboardType::Default;
    // Every key is built as a KeyButton, so the cast holds. Any return type but Default gets the
    // action colour and a white title, e.g. Search.
    if (auto returnKey = std::static_pointer_cast<KeyButton>(key(Key::Return))) {
        returnKey->setTitle(returnTitle(target.traits.returnKeyType));
        const bool action = target.traits.returnKeyType != ReturnKeyType::Default;
        returnKey->setColors(action ? onScreenKeyboardStyle().actionKey : onScreenKeyboardStyle().functionKey,
                             action ? onScreenKeyboardStyle().functionKey : onScreenKeyboardStyle().characterKey);
        returnKey->setTitleColor(action ? QColor(Qt::white) : onScreenKeyboardStyle().title);
    }
    updateKeyTitles();
    updateCandidateBar();
}

bool OnScreenKeyboard::hasInput() const
{
    auto input = target_.input.lock();
    // All three are needed: a live input, still first responder, and an editor widget to send the
    // events to.
    return input && input->isFirstResponder() && target_.editor;
}

void OnScreenKeyboard::keyTapped(const KeySpec& spec)
{
    // A strong reference, so the keyboard stays alive through the events and resignation below
    // even if the window lets it go.
    auto hold = sharedView();
    if (!hasInput()) {
        // Its input lost the focus: nothing is typed, and nothing waits.
        endComposition();
        return;
    }
    if (!spec.character.isEmpty()) {
        typeCharacter(spec.character);
        return;
    }
    switch (spec.named) {
    case Key::Backspace:
        // Backspace removes pinyin letters first; it reaches the editor only when nothing is being
        // composed.
        if (composer_.isComposing())
            composer_.removeLastLetter();
        else
            sendKey(Qt::Key_Backspace, QString());
        break;
    case Key::Return:
        // The letters as typed, not a line break.
        if (composer_.isComposing())
            commitComposition(composer_.composition());
        else
            sendKey(Qt::Key_Return, QStringLiteral("\r"));
        break;
    case Key::Shift:
        // Shift is a one-character latch: typeCharacter turns it off after the next character.
        shifted_ = !shifted_;
        updateKeyTitles();
        break;
    case Key::Mode:
        if (composer_.isComposing())
            commitComposition(composer_.composition());
        // The letters are committed as typed before the switch, and Chinese can only be turned on
        // while the composer is available.
        chinese_ = !chinese_ && composer_.isAvailable();
        updateKeyTitles();
        break;
    case Key::Space:
        // Space takes the first candidate and, if the engine refuses it, puts in the letters as
        // typed.
        if (composer_.isComposing())
            chooseCandidate(0, true);
        else
            sendKey(Qt::Key_Space, QStringLiteral(" "));
        break;
    case Key::Hide:
        if (auto input = target_.input.lock()) {
            // inputPutAway names this input only while resignFirstResponder runs; the previous
            // value is put back afterwards.
            const std::weak_ptr<View> before = std::exchange(inputPutAway, input);
            input->resignFirstResponder();
            inputPutAway = before;
        }
        return;
    }
    updateCandidateBar();
}

void OnScreenKeyboard::typeCharacter(const QString& character)
{
    const bool letter = character.front().isLetter() || character == QLatin1String("'");
    // Shifted letters skip the composer and go to the editor as capitals.
    if (chinese_ && letter && !shifted_) {
        composer_.appendLetter(character.front());
        updateCandidateBar();
        return;
    }
    // Anything else ends the pinyin with its best reading. Every pass
    // finishes it, or covers at least one more letter, or (no reading, or
    // one the engine refuses) puts in what is shown, as typed.
    while (composer_.isComposing()) {
        const PinyinComposer::Choice choice =
            composer_.candidates().isEmpty() ? PinyinComposer::Choice{} : composer_.choose(0);
        if (choice.outcome == PinyinComposer::Choice::Outcome::Refused) {
            commitComposition(composer_.composition());
        } else if (choice.outcome == PinyinComposer::Choice::Outcome::Finished) {
            commitComposition(choice.text);
        }
    }
    // The character itself, after any composition is committed; in capitals when shifted and full
    // width in Chinese mode, e.g. "," goes in as "，".
    QString text = shifted_ ? character.toUpper() : character;
    if (chinese_)
        text = chineseSign(text);
    const QChar c = character.front().toUpper();
    // Only ASCII letters and digits carry a key code, whose upper-case code matches Qt::Key;
    // anything else goes as key 0 with text only.
    const bool plainKey = c.unicode() < 128 && c.isLetterOrNumber();
    sendKey(plainKey ? int(c.unicode()) : 0, text);
    if (shifted_) {
        shifted_ = false;
        updateKeyTitles();
    }
    updateCandidateBar();
}

void OnScreenKeyboard::chooseCandidate(int index, bool lettersIfRefused)
{
    auto hold = sharedView();
    if (!hasInput()) {
        endComposition();
        return;
    }
    // Only Finished or, when asked, Refused commit text; any other outcome leaves the composition
    // going, and the bar then shows its next candidates.
    const PinyinComposer::Choice choice = composer_.choose(index);
    if (choice.outcome == PinyinComposer::Choice::Outcome::Finished)
        commitComposition(choice.text);
    else if (choice.outcome == PinyinComposer::Choice::Outcome::Refused && lettersIfRefused)
        commitComposition(composer_.composition());
    updateCandidateBar();
}

void OnScreenKeyboard::commitComposition(const QString& text)
{
    // Reset before sending; sending_ also keeps the editor's textChanged from ending anything
    // while this text goes in.
    composer_.reset();
    sendKey(0, text);
}

void OnScreenKeyboard::endComposition()
{
    if (!composer_.isComposing())
        return;
    composer_.reset();
    updateCandidateBar();
}

void OnScreenKeyboard::sendKey(int key, const QString& text)
{
    if (!hasInput())
        return;
    QWidget* editor = target_.editor;
    // Saved and put back, so a nested send leaves the outer one still marked as the keyboard's
    // own.
    const bool wasSending = std::exchange(sending_, true);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &press);
    // Checked again, because handling the press can change the editor that target_ holds.
    if (target_.editor) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target_.editor, &release);
    }
    sending_ = wasSending;
}

void OnScreenKeyboard::watchEditor()
{
    // A pinyin waits for text that is no longer there once the field is
    // cleared (its clear button, or the screen) or changed other than by
    // these keys: it ends with that change.
    QObject::disconnect(editorWatch_);
    auto changed = [this] {
        if (!sending_)
            endComposition();
    };
    // Only a QLineEdit or a QPlainTextEdit is watched; other editors get no connection.
    if (auto* line = qobject_cast<QLineEdit*>(target_.editor.data()))
        editorWatch_ = QObject::connect(line, &QLineEdit::textChanged, line, changed);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(target_.editor.data()))
        editorWatch_ = QObject::connect(plain, &QPlainTextEdit::textChanged, plain, changed);
}

void OnScreenKeyboard::updateKeyTitles()
{
    for (size_t i = 0; i < specs_.size(); ++i) {
        const KeySpec& spec = specs_[i];
        if (!spec.character.isEmpty()) {
            QString title = shifted_ ? spec.character.toUpper() : spec.character;
            keys_[i]->setTitle(chinese_ ? chineseSign(title) : title);
            continue;
        }
        switch (spec.named) {
        case Key::Backspace:
            keys_[i]->setTitle(QStringLiteral("删除"));
            break;
        case Key::Shift:
            keys_[i]->setTitle(QStringLiteral("大写"));
            keys_[i]->setSelected(shifted_);
            break;
        case Key::Mode:
            // The language the letters go in now.
            keys_[i]->setTitle(chinese_ ? QStringLiteral("中") : QStringLiteral("英"));
            break;
        case Key::Space:
            keys_[i]->setTitle(QStringLiteral("空格"));
            break;
        case Key::Hide:
            keys_[i]->setTitle(QStringLiteral("收起"));
            break;
        case Key::Return:
            // attach sets the real return title; the default one is only filled in when none has
            // been set yet.
            if (keys_[i]->titleForState(ControlState::Normal).isEmpty())
                keys_[i]->setTitle(returnTitle(ReturnKeyType::Default));
            break;
        }
    }
}

void OnScreenKeyboard::updateCandidateBar()
{
    const OnScreenKeyboardStyle& s = onScreenKeyboardStyle();
    const QString composition = composer_.composition();
    compositionLabel_->setText(composition);
    // The measured single-line width, rounded up and capped at compositionMostWidth: a measurement
    // of 120.4 gives 121, and one of 350 gives 300.
    const double compositionWidth =
        composition.isEmpty()
            ? 0
            : std::min(
                  s.compositionMostWidth,
                  std::ceil(
                      measureText(composition, s.compositionFont, QSizeF(1e6, s.candidateBarHeight), 1).size.width()));
    compositionLabel_->setFrame(QRectF(12, 0, compositionWidth, s.candidateBarHeight));
    // The candidates start 12 points after the composition, or at 0 when there is none.
    const double left = composition.isEmpty() ? 0 : 12 + compositionWidth + 12;
    candidateScroll_->setFrame(QRectF(left, 0, Window::kWidth - left, s.candidateBarHeight));

    // The buttons are kept and given new titles: the one tapped is still
    // sending its actions while the bar changes.
    const QStringList candidates = composer_.candidates();
    double x = 0;
    for (int i = 0; i < candidates.size(); ++i) {
        // The pool only grows; button i is bound to index i once, so a reused button always
        // chooses the candidate at its own place.
        if (size_t(i) == candidatePool_.size()) {
            auto button = std::make_shared<KeyButton>(QColor(Qt::transparent), s.functionKey);
            button->titleLabel()->setFont(s.candidateFont);
            button->addTarget(ControlEvent::TouchUpInside, [this, i](Control&) { chooseCandidate(i); });
            candidateScroll_->addSubview(button);
            candidatePool_.push_back(button);
        }
        // Text width rounded up plus padding on both sides: a text 44.2 wide gives a button 45 +
        // 28 = 73 wide.
        const double width =
            std::ceil(measureText(candidates[i], s.candidateFont, QSizeF(1e6, s.candidateBarHeight), 1).size.width()) +
            2 * s.candidatePadding;
        const auto& button = candidatePool_[size_t(i)];
        button->setFrame(QRectF(x, 0, width, s.candidateBarHeight));
        button->setTitle(candidates[i]);
        button->setTitleColor(i == 0 ? s.bestCandidate : s.title);
        button->setHidden(false);
        x += width;
    }
    // Buttons past the current list are hidden, not removed, so the pool can reuse them.
    for (size_t i = size_t(candidates.size()); i < candidatePool_.size(); ++i)
        candidatePool_[i]->setHidden(true);
    shownCandidates_ = size_t(candidates.size());
    candidateScroll_->setContentSize(QSizeF(x, s.candidateBarHeight));
    // Scrolled back to the start whenever the candidates change.
    candidateScroll_->setContentOffset(QPointF(0, 0));
    placeCandidateBar();
}

void OnScreenKeyboard::placeCandidateBar()
{
    // The bar takes room above the keys only while a pinyin is composed.
    const bool shown = composer_.isComposing();
    // Acts only when composing starts or stops; any other change leaves the frames as they are.
    if (shown == barShown_)
        return;
    barShown_ = shown;
    auto place = [this] {
        const QRectF up = upFrame();
        const double bar = up.height() - kKeysHeight;
        // Up or sliding away, the keys keep their place.
        setFrame(QRectF(0, frame().bottom() - up.height(), up.width(), up.height()));
        candidateBar_->setFrame(QRectF(0, bar - kCandidateBarHeight, up.width(), kCandidateBarHeight));
        keysView_->setFrame(QRectF(0, bar, up.width(), kKeysHeight));
    };
    // While hiding or outside a window, the new frames apply at once without animation.
    if (hiding_ || !window()) {
        View::performWithoutAnimation(place);
        return;
    }
    AnimationOptions options;
    options.curve = AnimationCurve::EaseOut;
    options.beginFromCurrentState = true;
    options.allowUserInteraction = true;
    View::animate(onScreenKeyboardStyle().barSlide, 0, options, place);
    // A taller keyboard may reach the input; a shorter one leaves things
    // where they are until the keys go.
    if (auto input = target_.input.lock(); shown && input && input->isFirstResponder())
        avoidance_.keepClear(*input, upFrame().top(), onScreenKeyboardStyle().barSlide, false);
}

} // namespace platform
