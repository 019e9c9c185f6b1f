#pragma once

#include "platform/Button.h"
#include "platform/KeyboardAvoidance.h"
#include "platform/PinyinComposer.h"
#include "platform/TextField.h"
#include "platform/View.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace platform {

class Label;
class ScrollView;

// The keyboard a touch-only kiosk types with: letters, digits and a few
// signs, Chinese from pinyin through a candidate bar, and English. It is a
// view of the window (drawn with the other views, in snapshots, touched
// through the window's own dispatch) that slides up over the bottom of the
// screen while a text field or text view is first responder and the setting
// "OnScreenKeyboard" is on; the keyboard notifications then carry its frame.
// The candidate bar stands above the keys only while a pinyin is composed.
// Keys go to the text input's Qt editor as key presses, so they pass through
// the same delegate questions and control events as typing on a real
// keyboard. The input being typed into is kept in view above it
// (detail::KeyboardAvoidance). With the setting off none is made.
class OnScreenKeyboard : public View {
public:
    // The setting (the user defaults; the command line's switch is an
    // argument layer over it).
    static const QString kSettingKey;
    static bool isEnabled();

    static constexpr double kKeysHeight = 296.0;
    static constexpr double kCandidateBarHeight = 56.0;
    // Where it stands when up with no pinyin composed: the keys along the
    // bottom of the window.
    static QRectF shownFrame();
    // Where it stands when up now: with the candidate bar while composing.
    QRectF upFrame() const;

    enum class Key { Backspace, Return, Shift, Mode, Space, Hide };

    ~OnScreenKeyboard() override;

    // For the text inputs: the keyboard comes up for (or moves over to)
    // `input` and types into `editor`; it goes down when no input is left.
    struct Target {
        std::weak_ptr<View> input;
        QPointer<QWidget> editor;
        detail::TextInputTraits traits;
    };
    static void showFor(const Target& target);
    // Once the screens have moved their forms for the keyboard: the input is
    // brought into view above it where it still lies under it.
    static void keepInputClear();
    // The input no longer takes the keys: its pending pinyin ends.
    static void inputDidResign(const View& input);
    static void hide();
    // While the visitor's 收起 key puts the keyboard away, the input it was
    // typing into (null otherwise). Hiding the keys closes no form: what a
    // screen closes as the keyboard goes (a popover) stays when it holds
    // this input, and keeps what was typed.
    static const View* inputBeingPutAway();

private:
    // What the tests reach (tests/support/OnScreenKeyboardTestApi.h); the
    // screens only ever bring the keyboard up and down.
    friend struct OnScreenKeyboardTestApi;

    // The keyboard on the screen (also while it slides away), or null.
    static std::shared_ptr<OnScreenKeyboard> current();
    // The key that types `character` ("k", "7", "@"), or null.
    std::shared_ptr<Button> keyForCharacter(const QString& character) const;
    std::shared_ptr<Button> key(Key which) const;
    // The candidate bar's buttons, best candidate first.
    std::vector<std::shared_ptr<Button>> candidateButtons() const;
    QStringList candidates() const;
    // The pinyin being composed, as the candidate bar shows it.
    QString composition() const;
    // Letters make pinyin (true) or go in as typed (false).
    bool isChinese() const { return chinese_; }

    // One key: the character it types, or what else it does.
    struct KeySpec {
        QString character;
        Key named = Key::Space;
        double width = 1; // in letter keys
    };

    OnScreenKeyboard();
    void build();
    void buildCandidateBar();
    void buildKeys();
    void attach(const Target& target);
    void keyTapped(const KeySpec& spec);
    void typeCharacter(const QString& character);
    // Refused by the engine, the pinyin stays, or goes in as shown.
    void chooseCandidate(int index, bool lettersIfRefused = false);
    void commitComposition(const QString& text);
    void endComposition();
    void sendKey(int key, const QString& text);
    bool hasInput() const;
    void watchEditor();
    void updateKeyTitles();
    void updateCandidateBar();
    void placeCandidateBar();

    Target target_;
    PinyinComposer composer_;
    bool chinese_ = true;
    bool shifted_ = false;
    bool hiding_ = false;
    bool barShown_ = false;
    // Text changed by our own keys, not by the visitor's other means.
    bool sending_ = false;
    QMetaObject::Connection editorWatch_;
    detail::KeyboardAvoidance avoidance_;
    std::vector<KeySpec> specs_;
    std::vector<std::shared_ptr<Button>> keys_;
    std::shared_ptr<View> keysView_;
    std::shared_ptr<View> candidateBar_;
    std::shared_ptr<Label> compositionLabel_;
    std::shared_ptr<ScrollView> candidateScroll_;
    std::vector<std::shared_ptr<Button>> candidatePool_;
    size_t shownCandidates_ = 0;
};

} // namespace platform
