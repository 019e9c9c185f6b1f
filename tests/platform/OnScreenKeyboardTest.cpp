/*
 * Tests the on-screen keyboard inside a Window. The tests cover whether it comes up (stored
 * setting, command-line argument, or neither), Latin and pinyin typing into TextField and
 * TextView, the candidate bar, and the will-show and will-hide notifications with their frames.
 * They also cover how inputs, scroll views, screens and popovers are moved clear of the keys and
 * put back once the keyboard goes. The fixture puts one field with a recording delegate in a key
 * window, observes both notifications with itself as owner, and turns the setting on. TearDown
 * ends editing, lets the hide animation finish on the virtual clock, drops every observer owned by
 * the fixture and removes the setting. Keys are found through OnScreenKeyboardTestApi and tapped,
 * and animations advance only as the tests move the virtual clock.
 */
#include "platform/NotificationCenter.h"
#include "platform/OnScreenKeyboard.h"
#include "platform/PinyinComposer.h"
#include "platform/PopoverController.h"
#include "platform/ScrollView.h"
#include "platform/TextField.h"
#include "platform/TextView.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "OnScreenKeyboardTestApi.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>

using namespace platform;
using KeyboardApi = OnScreenKeyboardTestApi;

namespace {

// Delegate that allows every change and records each replacement string it is asked about, in
// order. On return it counts the call and resigns the field, so Return ends editing.
struct Recorder : TextFieldDelegate {
    int returns = 0;
    std::vector<QString> replacements;
    bool shouldChangeCharactersInRange(TextField&, TextRange, const QString& replacement) override
    {
        replacements.push_back(replacement);
        return true;
    }
    bool textFieldShouldReturn(TextField& field) override
    {
        ++returns;
        field.resignFirstResponder();
        return true;
    }
};

// One received keyboard notification: its name plus the begin frame, end frame and bounds read
// from its user info.
struct Notified {
    QString name;
    QRectF begin, end, bounds;
};

class OnScreenKeyboardTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<TextField> field = std::make_shared<TextField>(QRectF(100, 100, 300, 30));
    Recorder recorder;
    int changes = 0;
    std::vector<Notified> notified;

    void SetUp() override
    {
        window->makeKeyAndVisible();
        window->addSubview(field);
        field->setDelegate(&recorder);
        field->addTarget(ControlEvent::EditingChanged, [this](Control&) { ++changes; });
        // The fixture is the owner, so TearDown's removeObserver(this) drops these observers. It
        // also drops the extra observers that some tests register with this as owner.
        for (const QString& name : {KeyboardWillShowNotification, KeyboardWillHideNotification}) {
            NotificationCenter::defaultCenter().addObserver(
                name,
                [this](const Notification& n) {
                    notified.push_back({n.name, n.userInfo.value(KeyboardFrameBeginUserInfoKey).toRectF(),
                                        n.userInfo.value(KeyboardFrameEndUserInfoKey).toRectF(),
                                        n.userInfo.value(KeyboardBoundsUserInfoKey).toRectF()});
                },
                this);
        }
        // Every test starts with the stored setting on; the first test overrides it row by row.
        setSetting(true);
    }
    void TearDown() override
    {
        window->endEditing(true);
        // Half a second covers the 0.3 s hide that the tests wait for, so no keyboard carries over
        // into the next test.
        clock.advance(0.5);
        NotificationCenter::defaultCenter().removeObserver(this);
        setSetting(false);
    }
    static void setSetting(bool on)
    {
        // Off removes the key rather than storing false, leaving the defaults as they were before
        // the test.
        if (on)
            UserDefaults::standardUserDefaults().setBool(true, OnScreenKeyboard::kSettingKey);
        else
            UserDefaults::standardUserDefaults().removeObjectForKey(OnScreenKeyboard::kSettingKey);
    }

    // Focuses the field with a finger and waits for the keyboard to be up.
    std::shared_ptr<OnScreenKeyboard> focus(const View& input)
    {
        // Returns whatever keyboard is current after 0.3 s. That is null when no keyboard view is
        // made, as in the Off case of the first test.
        testsupport::tap(input);
        clock.advance(0.3);
        return KeyboardApi::current();
    }
    void press(const OnScreenKeyboard& keyboard, const QString& characters)
    {
        // Every character must have a key on the current layout. An ASSERT failure returns only
        // from this helper, not from the calling test.
        for (const QChar c : characters) {
            auto key = KeyboardApi(keyboard).keyForCharacter(QString(c));
            ASSERT_TRUE(key) << QString(c).toStdString();
            testsupport::tap(*key);
        }
    }
    void press(const OnScreenKeyboard& keyboard, OnScreenKeyboard::Key which)
    {
        auto key = KeyboardApi(keyboard).key(which);
        ASSERT_TRUE(key);
        testsupport::tap(*key);
    }
    void choose(const OnScreenKeyboard& keyboard, const QString& candidate)
    {
        // The candidate's index in the candidate list must match a button at the same index with
        // the same title. This checks that the list and the bar agree before the button is tapped.
        const int index = int(KeyboardApi(keyboard).candidates().indexOf(candidate));
        ASSERT_GE(index, 0) << candidate.toStdString() << " not among "
                            << KeyboardApi(keyboard).candidates().join(QLatin1Char(' ')).toStdString();
        const auto buttons = KeyboardApi(keyboard).candidateButtons();
        ASSERT_LT(size_t(index), buttons.size());
        EXPECT_EQ(buttons[size_t(index)]->currentTitle(), candidate);
        testsupport::tap(*buttons[size_t(index)]);
    }

    // Letters typed in pinyin, then what ends the pinyin, and what it added
    // to the field.
    struct PinyinRow {
        // Row name, shown in failure traces.
        const char* name;
        const char* letters;
        std::function<void()> then;
        const char* added;
    };
    template <size_t N>
    void typeRows(const OnScreenKeyboard& keyboard, const PinyinRow (&rows)[N])
    {
        for (const PinyinRow& row : rows) {
            SCOPED_TRACE(row.name);
            const QString before = field->text();
            press(keyboard, QString::fromLatin1(row.letters));
            EXPECT_EQ(field->text(), before);
            EXPECT_FALSE(KeyboardApi(keyboard).candidates().isEmpty());
            row.then();
            EXPECT_EQ(field->text(), before + QString::fromUtf8(row.added));
            EXPECT_EQ(KeyboardApi(keyboard).composition(), QString());
            EXPECT_TRUE(KeyboardApi(keyboard).candidateButtons().empty());
            EXPECT_TRUE(KeyboardApi(keyboard).isChinese());
        }
    }
};

} // namespace

TEST_F(OnScreenKeyboardTest, ComesUpWithTheSettingOrTheSwitchAndNotOtherwise)
{
    // Off has neither a setting nor an argument; Setting is the stored default; Switch is the
    // argument alone.
    enum class Source { Off, Setting, Switch };
    for (const Source source : {Source::Off, Source::Setting, Source::Switch}) {
        SCOPED_TRACE(int(source));
        setSetting(source == Source::Setting);
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setArgument(source == Source::Switch ? QVariant(true) : QVariant(), OnScreenKeyboard::kSettingKey);
        notified.clear();
        const size_t viewsBefore = window->subviews().size();

        auto keyboard = focus(*field);
        ASSERT_TRUE(field->isFirstResponder());
        // Exactly one will-show notification arrives for all three sources, including Off where no
        // view is made.
        ASSERT_EQ(notified.size(), 1u);
        EXPECT_EQ(notified[0].name, KeyboardWillShowNotification);
        if (source == Source::Off) {
            // As before: the notifications alone, no view.
            EXPECT_FALSE(keyboard);
            EXPECT_EQ(window->subviews().size(), viewsBefore);
            // With no keyboard view, the notification still reports this fixed end frame.
            EXPECT_EQ(notified[0].end, QRectF(0, 416, 1024, 352));
        } else {
            ASSERT_TRUE(keyboard);
            EXPECT_EQ(keyboard->window(), window.get());
            EXPECT_EQ(window->subviews().back(), keyboard);
            EXPECT_EQ(keyboard->presentationFrame(), keyboard->frame());
            // The notifications tell where the keyboard really is.
            EXPECT_EQ(notified[0].end, keyboard->frame());
            // The begin frame is the end frame moved down by its own height. Because the
            // keyboard's bottom is Window::kHeight, that puts the begin frame just below the
            // window.
            EXPECT_EQ(notified[0].begin, keyboard->frame().translated(0, keyboard->frame().height()));
            EXPECT_EQ(notified[0].bounds, keyboard->bounds());
            EXPECT_EQ(keyboard->frame().bottom(), Window::kHeight);
            // A non-uniform picture of the keyboard's area shows that keys were actually drawn.
            EXPECT_FALSE(testsupport::isUniform(window->snapshot().copy(keyboard->frame().toRect())));

            press(*keyboard, OnScreenKeyboard::Key::Hide);
            EXPECT_FALSE(field->isFirstResponder());
            ASSERT_EQ(notified.size(), 2u);
            EXPECT_EQ(notified[1].name, KeyboardWillHideNotification);
            // The hide notification starts where the show notification ended.
            EXPECT_EQ(notified[1].begin, notified[0].end);
            clock.advance(0.3);
            // After the 0.3 s hide, no keyboard is current and its view has left the window.
            EXPECT_FALSE(KeyboardApi::current());
            EXPECT_EQ(window->subviews().size(), viewsBefore);
        }
        window->endEditing(true);
        defaults.setArgument(QVariant(), OnScreenKeyboard::kSettingKey);
    }
}

TEST_F(OnScreenKeyboardTest, LatinLettersDigitsAndSignsGoInAsTyped)
{
    // An ASCII-capable field gets the Latin layout instead of pinyin.
    field->setKeyboardType(KeyboardType::ASCIICapable);
    auto keyboard = focus(*field);
    ASSERT_TRUE(keyboard);
    EXPECT_FALSE(KeyboardApi(*keyboard).isChinese());

    press(*keyboard, QStringLiteral("museum7"));
    press(*keyboard, OnScreenKeyboard::Key::Shift);
    // Shift applies to one letter only, giving "A" followed by lowercase "b".
    press(*keyboard, QStringLiteral("a")); // one capital, then small letters again
    press(*keyboard, QStringLiteral("b@2-_,.'"));
    press(*keyboard, OnScreenKeyboard::Key::Space);
    press(*keyboard, QStringLiteral("x"));
    // Backspace removes the "x", leaving the trailing space.
    press(*keyboard, OnScreenKeyboard::Key::Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("museum7Ab@2-_,.' "));
    // Each key went through the delegate and sent its own change.
    EXPECT_EQ(changes, 19);
    EXPECT_EQ(recorder.replacements.front(), QStringLiteral("m"));
    // The last replacement is Backspace's deletion, an empty string.
    EXPECT_EQ(recorder.replacements.back(), QString());
    EXPECT_TRUE(KeyboardApi(*keyboard).candidates().isEmpty());

    // Return reaches Recorder::textFieldShouldReturn, which resigns the field.
    press(*keyboard, OnScreenKeyboard::Key::Return);
    EXPECT_EQ(recorder.returns, 1);
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(OnScreenKeyboardTest, PinyinBecomesTheChosenCharacters)
{
    auto keyboard = focus(*field);
    ASSERT_TRUE(keyboard);
    // The keyboard falls back to non-Chinese when the dictionary is missing, so the rest of the
    // test would be meaningless.
    ASSERT_TRUE(KeyboardApi(*keyboard).isChinese()) << "the pinyin dictionary did not load";

    // Whole words at once; letters stay out of the field while composing.
    press(*keyboard, QStringLiteral("konglong"));
    EXPECT_EQ(KeyboardApi(*keyboard).composition(), QStringLiteral("konglong"));
    EXPECT_EQ(field->text(), QString());
    // Rare ideographs that no face of the guide draws are not offered.
    const QRegularExpression rare(QStringLiteral("[\\x{3400}-\\x{4DBF}]"));
    EXPECT_FALSE(KeyboardApi(*keyboard).candidates().join(QString()).contains(rare));
    choose(*keyboard, QStringLiteral("恐龙"));
    EXPECT_EQ(field->text(), QStringLiteral("恐龙"));
    // Composing sent no change; inserting the two chosen characters sent exactly one.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(KeyboardApi(*keyboard).composition(), QString());
    EXPECT_TRUE(KeyboardApi(*keyboard).candidateButtons().empty());

    // Or syllable by syllable: the rest is offered after the first choice.
    press(*keyboard, QStringLiteral("huashi"));
    choose(*keyboard, QStringLiteral("化"));
    // The chosen character goes into the composition, followed by the letters still to be read.
    // The field changes only once the last syllable is chosen.
    EXPECT_EQ(KeyboardApi(*keyboard).composition(), QStringLiteral("化shi"));
    EXPECT_EQ(field->text(), QStringLiteral("恐龙"));
    choose(*keyboard, QStringLiteral("石"));
    EXPECT_EQ(field->text(), QStringLiteral("恐龙化石"));

    // Each row starts a fresh "niao" (or "niaox"). Space inserts the best reading and Return
    // inserts the raw letters. A digit inserts the best reading and then the digit. "," inserts
    // the reading and then a full-width comma. Backspace removes only the stray "x" before Space
    // commits. Mode commits the letters as typed and types "s" in Latin, and typeRows then checks
    // the keyboard is back in Chinese.
    const PinyinRow rows[] = {
        {"space takes the best reading", "niao", [&] { press(*keyboard, OnScreenKeyboard::Key::Space); }, "鸟"},
        {"return keeps the letters", "niao", [&] { press(*keyboard, OnScreenKeyboard::Key::Return); }, "niao"},
        {"a digit ends the pinyin", "niao", [&] { press(*keyboard, QStringLiteral("3")); }, "鸟3"},
        {"a sign is the Chinese one", "niao", [&] { press(*keyboard, QStringLiteral(",")); }, "鸟，"},
        {"backspace takes back letters only", "niaox",
         [&] {
             press(*keyboard, OnScreenKeyboard::Key::Backspace);
             press(*keyboard, OnScreenKeyboard::Key::Space);
         },
         "鸟"},
        {"the language key keeps the letters", "niao",
         [&] {
             press(*keyboard, OnScreenKeyboard::Key::Mode);
             press(*keyboard, QStringLiteral("s"));
             press(*keyboard, OnScreenKeyboard::Key::Mode);
         },
         "niaos"},
    };
    typeRows(*keyboard, rows);
    // A non-uniform window picture shows the keyboard and candidate text were drawn.
    EXPECT_FALSE(testsupport::isUniform(window->snapshot()));
}

TEST_F(OnScreenKeyboardTest, StaysUpFromInputToInputAndTypesIntoTextViews)
{
    auto notes = std::make_shared<TextView>(QRectF(100, 200, 300, 120));
    window->addSubview(notes);
    auto second = std::make_shared<TextField>(QRectF(500, 100, 300, 30));
    // A secure, Go-return field, to check that the layout and Return title follow the focused
    // input.
    second->setSecureTextEntry(true);
    second->setReturnKeyType(ReturnKeyType::Go);
    window->addSubview(second);

    auto keyboard = focus(*field);
    ASSERT_TRUE(keyboard);
    press(*keyboard, QStringLiteral("ni"));
    // A half-typed pinyin stays with the input it was typed for.
    EXPECT_EQ(focus(*second), keyboard);
    EXPECT_EQ(KeyboardApi(*keyboard).composition(), QString());
    EXPECT_FALSE(KeyboardApi(*keyboard).isChinese()); // a password is typed in Latin letters
    // The Return key's title follows the Go return key type.
    EXPECT_EQ(KeyboardApi(*keyboard).key(OnScreenKeyboard::Key::Return)->currentTitle(), QStringLiteral("前往"));
    press(*keyboard, QStringLiteral("pw1"));
    EXPECT_EQ(second->text(), QStringLiteral("pw1"));
    EXPECT_EQ(field->text(), QString());

    EXPECT_EQ(focus(*notes), keyboard);
    // Leaving the password field brings pinyin back for the text view.
    EXPECT_TRUE(KeyboardApi(*keyboard).isChinese());
    // Return in these notes starts a new line, and says so again.
    EXPECT_EQ(KeyboardApi(*keyboard).key(OnScreenKeyboard::Key::Return)->currentTitle(), QStringLiteral("换行"));
    press(*keyboard, QStringLiteral("ni"));
    press(*keyboard, OnScreenKeyboard::Key::Space);
    press(*keyboard, OnScreenKeyboard::Key::Return);
    press(*keyboard, QStringLiteral("8"));
    // "ni" plus Space commits 你, Return adds a newline, and "8" is typed directly because no
    // pinyin is open.
    EXPECT_EQ(notes->text(), QStringLiteral("你\n8"));
    // Only the first focus and the last resign told the screens.
    ASSERT_EQ(notified.size(), 1u);
    notes->resignFirstResponder();
    ASSERT_EQ(notified.size(), 2u);
    EXPECT_EQ(notified[1].name, KeyboardWillHideNotification);
}

TEST_F(OnScreenKeyboardTest, AKeyClickedTwiceQuicklyWithAMouseTypesTwice)
{
    field->setKeyboardType(KeyboardType::ASCIICapable);
    auto keyboard = focus(*field);
    ASSERT_TRUE(keyboard);
    auto key = KeyboardApi(*keyboard).keyForCharacter(QStringLiteral("o"));
    ASSERT_TRUE(key);
    // Events go straight to the graphics view's viewport, at the key's center mapped from scene to
    // viewport coordinates.
    QWidget* viewport = window->graphicsView()->viewport();
    const QPointF at = window->graphicsView()->mapFromScene(testsupport::centerInWindow(*key));
    // What Qt makes of two quick clicks: the second press is a double click.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // The button is held down for the press and the double-click event and released in
        // between.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    // The double-click event counts as a second key press. The field keeps the focus because
    // clicking a key does not take it.
    EXPECT_EQ(field->text(), QStringLiteral("oo"));
    EXPECT_TRUE(field->isFirstResponder());
}

TEST_F(OnScreenKeyboardTest, AnInputThatIsNoLongerFirstResponderDrawsNoCaret)
{
    // A steady caret, so that one picture shows whether it is drawn; and an
    // active window, whose focused editor draws it.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    QWidget* top = window->graphicsView()->window();
    top->activateWindow();
    // Without an active window the focused editor draws no caret, and drawsCaret could not tell
    // the two cases apart.
    ASSERT_TRUE(testsupport::waitFor([&] { return top->isActiveWindow(); }));

    auto notes = std::make_shared<TextView>(QRectF(100, 200, 300, 120));
    notes->setKeyboardType(KeyboardType::ASCIICapable);
    window->addSubview(notes);
    auto other = std::make_shared<TextField>(QRectF(500, 100, 300, 30));
    window->addSubview(other);
    field->setKeyboardType(KeyboardType::ASCIICapable);
    // The same inputs that never had the focus: the pictures differ by the
    // caret alone.
    auto plainField = std::make_shared<TextField>(field->frame());
    auto plainNotes = std::make_shared<TextView>(notes->frame());
    plainField->setText(QStringLiteral("rex"));
    plainNotes->setText(QStringLiteral("rex"));
    // Compares grabs of the real editor and its unfocused copy; a difference means a caret is
    // drawn.
    auto drawsCaret = [&](bool inNotes) {
        return inNotes ? notes->editor()->grab().toImage() != plainNotes->editor()->grab().toImage()
                       : field->editor()->grab().toImage() != plainField->editor()->grab().toImage();
    };

    struct Row {
        const char* how;
        bool inNotes;
        std::function<void(const OnScreenKeyboard&)> resign;
    };
    // The first row relies on Recorder resigning the field on Return.
    const Row rows[] = {
        {"the search key, on which the delegate resigns", false,
         [&](const OnScreenKeyboard& k) { press(k, OnScreenKeyboard::Key::Return); }},
        {"the hide key", false, [&](const OnScreenKeyboard& k) { press(k, OnScreenKeyboard::Key::Hide); }},
        {"the hide key in a text view", true,
         [&](const OnScreenKeyboard& k) { press(k, OnScreenKeyboard::Key::Hide); }},
        {"the screen ends editing", true, [&](const OnScreenKeyboard&) { window->endEditing(true); }},
        {"another field takes the focus", false, [&](const OnScreenKeyboard&) { testsupport::tap(*other); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        // The cast gives both branches of the conditional the common type View&.
        View& input = row.inNotes ? static_cast<View&>(*notes) : *field;
        // Both inputs are emptied so that, after "rex" is typed, the text matches the copies.
        field->setText(QString());
        notes->setText(QString());
        auto keyboard = focus(input);
        ASSERT_TRUE(keyboard);
        press(*keyboard, QStringLiteral("rex"));
        ASSERT_TRUE(drawsCaret(row.inNotes)) << "while editing";

        row.resign(*keyboard);
        EXPECT_FALSE(input.isFirstResponder());
        EXPECT_FALSE(drawsCaret(row.inNotes));
        // Ending editing and waiting 0.5 s removes the keyboard, so the last check runs with it
        // gone and the next row starts fresh.
        window->endEditing(true);
        clock.advance(0.5);
        EXPECT_FALSE(drawsCaret(row.inNotes)) << "once the keyboard is gone";
    }
    // Restores the application-wide flash time so later tests see normal blinking.
    QApplication::setCursorFlashTime(flashTime);
}

TEST_F(OnScreenKeyboardTest, ACandidateTheEngineRefusesEndsThePinyinAsShown)
{
    auto keyboard = focus(*field);
    ASSERT_TRUE(keyboard);
    ASSERT_TRUE(KeyboardApi(*keyboard).isChinese()) << "the pinyin dictionary did not load";
    // Scoped guard: the composer refuses choices while it lives, and its destructor turns refusal
    // off even if an ASSERT leaves the test early.
    struct Refusing {
        Refusing() { PinyinComposer::setRefusesChoicesForTesting(true); }
        ~Refusing() { PinyinComposer::setRefusesChoicesForTesting(false); }
    } refusing;

    // When choices are refused, the composition goes in as shown. A digit gives "niao3", a sign
    // gives the letters plus the full-width comma, and Space gives the letters alone.
    const PinyinRow rows[] = {
        {"a digit", "niao", [&] { press(*keyboard, QStringLiteral("3")); }, "niao3"},
        {"a sign", "niao", [&] { press(*keyboard, QStringLiteral(",")); }, "niao，"},
        {"space", "niao", [&] { press(*keyboard, OnScreenKeyboard::Key::Space); }, "niao"},
        {"a digit after the first syllable was chosen", "huashi",
         [&] {
             // Refusal is lifted just for choosing 化 and then restored. The digit therefore
             // commits the shown "化shi" followed by "3".
             PinyinComposer::setRefusesChoicesForTesting(false);
             choose(*keyboard, QStringLiteral("化"));
             PinyinComposer::setRefusesChoicesForTesting(true);
             press(*keyboard, QStringLiteral("3"));
         },
         "化shi3"},
        {"a tapped candidate leaves the pinyin, Return puts it in", "niao",
         [&] {
             testsupport::tap(*KeyboardApi(*keyboard).candidateButtons().at(0));
             // A refused tapped candidate leaves the letters composed, so Return still commits
             // them.
             EXPECT_EQ(KeyboardApi(*keyboard).composition(), QStringLiteral("niao"));
             press(*keyboard, OnScreenKeyboard::Key::Return);
         },
         "niao"},
    };
    typeRows(*keyboard, rows);
}

TEST_F(OnScreenKeyboardTest, ClearingTheFieldOrLosingTheFocusEndsThePinyin)
{
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    auto second = std::make_shared<TextField>(QRectF(500, 100, 300, 30));
    window->addSubview(second);
    // A delegate that refuses to end editing, used to show that endEditing(true) forces the resign
    // anyway.
    struct Refusing : TextFieldDelegate {
        bool textFieldShouldEndEditing(TextField&) override { return false; }
    } stubborn;
    auto keyboard = focus(*field);
    ASSERT_TRUE(keyboard);
    ASSERT_TRUE(KeyboardApi(*keyboard).isChinese()) << "the pinyin dictionary did not load";

    struct Row {
        const char* name;
        std::function<void()> act;
        const char* left;
    };
    const Row rows[] = {
        {"the clear button",
         [&] {
             const auto buttons = field->editor()->findChildren<QToolButton*>();
             // With WhileEditing mode the editor holds exactly one tool button, the clear button;
             // clicking it empties the field.
             ASSERT_EQ(buttons.size(), 1);
             buttons.front()->click();
         },
         ""},
        {"the screen empties the field", [&] { field->setText(QString()); }, ""},
        {"another input takes the keys and gives them back",
         [&] {
             // Focusing the other field and coming back drops "hao" and leaves the field's "鸟".
             focus(*second);
             focus(*field);
         },
         "鸟"},
        {"the screen takes the focus by force",
         [&] {
             field->setDelegate(&stubborn);
             // endEditing(true) resigns the field even though its delegate refuses. The recording
             // delegate is put back right after.
             window->endEditing(true);
             field->setDelegate(&recorder);
             EXPECT_FALSE(field->isFirstResponder());
             // Its keys type nowhere, and keep nothing for later.
             press(*keyboard, QStringLiteral("a"));
             focus(*field);
         },
         "鸟"},
    };
    // Every row starts from "鸟" with "hao" composed, so the expected leftover is "鸟" when the
    // pinyin is dropped and "" when the field is emptied.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        field->setText(QStringLiteral("鸟"));
        ASSERT_TRUE(field->isFirstResponder());
        press(*keyboard, QStringLiteral("hao"));
        ASSERT_EQ(KeyboardApi(*keyboard).composition(), QStringLiteral("hao"));
        row.act();
        EXPECT_EQ(KeyboardApi(*keyboard).composition(), QString());
        EXPECT_TRUE(KeyboardApi(*keyboard).candidateButtons().empty());
        EXPECT_EQ(field->text(), QString::fromUtf8(row.left));
        // The language key once put a pinyin left over into the field.
        press(*keyboard, OnScreenKeyboard::Key::Mode);
        press(*keyboard, OnScreenKeyboard::Key::Mode);
        EXPECT_EQ(field->text(), QString::fromUtf8(row.left));
        EXPECT_EQ(second->text(), QString());
    }
}

TEST_F(OnScreenKeyboardTest, TheCandidateBarTakesRoomOnlyWhileAPinyinIsComposed)
{
    auto keyboard = focus(*field);
    ASSERT_TRUE(keyboard);
    ASSERT_TRUE(KeyboardApi(*keyboard).isChinese()) << "the pinyin dictionary did not load";
    // keys is the keyboard without the bar and withBar is with it: the bar adds 56 points on top
    // (472 minus 416) while the key area stays where it was.
    const QRectF keys(0, 472, 1024, 296);
    const QRectF withBar(0, 416, 1024, 352);
    auto q = KeyboardApi(*keyboard).keyForCharacter(QStringLiteral("q"));
    const QRectF qAt = q->convertRect(q->bounds(), nullptr);
    auto reachesKeyboard = [&](const QPointF& at) {
        View* hit = window->hitTest(at);
        return hit && hit->isDescendantOfView(keyboard.get());
    };
    // y 440 lies in that 56-point strip, so a hit there reaches the keyboard only while the bar
    // stands.
    const QPointF aboveKeys(500, 440);

    EXPECT_EQ(keyboard->frame(), keys);
    // The show notification reported the frame without the bar.
    EXPECT_EQ(notified.back().end, keys);
    EXPECT_FALSE(reachesKeyboard(aboveKeys));
    press(*keyboard, QStringLiteral("ni"));
    clock.advance(0.2);
    EXPECT_EQ(keyboard->frame(), withBar);
    EXPECT_EQ(keyboard->presentationFrame(), withBar);
    EXPECT_TRUE(reachesKeyboard(aboveKeys));
    const auto best = KeyboardApi(*keyboard).candidateButtons().at(0);
    EXPECT_GE(best->convertRect(best->bounds(), nullptr).top(), withBar.top());
    // The "q" key does not move when the bar appears, so the bar grows the keyboard upward only.
    EXPECT_EQ(q->convertRect(q->bounds(), nullptr), qAt);

    press(*keyboard, OnScreenKeyboard::Key::Space);
    clock.advance(0.2);
    EXPECT_EQ(field->text(), QStringLiteral("你"));
    // Committing with Space removes the bar, and the frame shrinks back to the keys.
    EXPECT_EQ(keyboard->frame(), keys);
    EXPECT_FALSE(reachesKeyboard(aboveKeys));
    EXPECT_EQ(q->convertRect(q->bounds(), nullptr), qAt);
}

namespace {

// A screen's content in a popover: one field.
struct FieldScreen : ViewController {
    // A 300 by 176 popover content whose field sits near the bottom, at y 120.
    std::shared_ptr<TextField> field = std::make_shared<TextField>(QRectF(20, 120, 260, 30));
    void loadView() override
    {
        setView(std::make_shared<View>(QRectF(0, 0, 300, 176)));
        view()->addSubview(field);
    }
};

} // namespace

TEST_F(OnScreenKeyboardTest, TheInputIsBroughtAboveTheKeyboardAndBackByTheLeastMove)
{
    auto screen = std::make_shared<View>(window->bounds());
    window->addSubview(screen);
    auto scroll = std::make_shared<ScrollView>(QRectF(0, 100, 500, 668));
    scroll->setContentSize(QSizeF(500, 1200));
    screen->addSubview(scroll);
    // Content 690 in a 668-tall view allows at most 22 points of scroll, too little to bring a
    // field at 560 into view.
    auto shortScroll = std::make_shared<ScrollView>(QRectF(520, 100, 500, 668));
    shortScroll->setContentSize(QSizeF(500, 690)); // scrolls 22 points at most
    screen->addSubview(shortScroll);
    auto button = std::make_shared<Button>(QRectF(700, 640, 120, 30));
    screen->addSubview(button);
    auto content = std::make_shared<FieldScreen>();
    auto popover = std::make_shared<PopoverController>(content);
    popover->setPopoverContentSize(QSizeF(300, 176));

    enum class Expect { Nothing, Scroll, Lift };
    struct Row {
        const char* name;
        std::function<std::shared_ptr<View>()> input;
        Expect moves;
    };
    auto fieldIn = [](const std::shared_ptr<View>& parent, const QRectF& frame) {
        auto made = std::make_shared<TextField>(frame);
        parent->addSubview(made);
        return made;
    };
    // Worked example: a field at content y 560 in a scroll view at y 100 lies at window 660 to
    // 690. With keys at 472 and 8 points of clearance, its bottom must come up to 464, which takes
    // 226 points of scroll. The tall scroll view can give that, but the 22-point one cannot, so
    // the screen is lifted instead.
    const Row rows[] = {
        {"clear of the keyboard", [&] { return fieldIn(screen, QRectF(100, 400, 300, 30)); }, Expect::Nothing},
        {"in a scroll view that can scroll it", [&] { return fieldIn(scroll, QRectF(100, 560, 300, 30)); },
         Expect::Scroll},
        {"in a scroll view that cannot scroll so far",
         [&] { return fieldIn(shortScroll, QRectF(100, 560, 300, 30)); }, Expect::Lift},
        {"on the screen, behind the keyboard", [&] { return fieldIn(screen, QRectF(100, 700, 300, 30)); },
         Expect::Lift},
        {"a text view taller than the room left",
         [&] {
             auto notes = std::make_shared<TextView>(QRectF(100, 200, 300, 520));
             screen->addSubview(notes);
             return std::static_pointer_cast<View>(notes);
         },
         Expect::Lift},
        {"in a popover hanging from a button behind the keyboard",
         [&] {
             popover->presentPopoverFromRect(button->frame(), screen.get(), PopoverArrowDirection::Down, false);
             return std::static_pointer_cast<View>(content->field);
         },
         Expect::Lift},
    };
    auto inWindow = [](const View& v) { return v.convertRect(v.bounds(), nullptr); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto input = row.input();
        const QRectF before = inWindow(*input);
        const QRectF panelBefore = popover->popoverFrame();

        auto keyboard = focus(*input);
        ASSERT_TRUE(keyboard);
        ASSERT_TRUE(input->isFirstResponder());
        auto clearOfKeyboard = [&] {
            const QRectF at = inWindow(*input);
            // The 8-point margin matches detail::KeyboardAvoidance::kClearance, used in the next
            // test.
            const double room = keyboard->frame().top() - 8;
            EXPECT_GE(at.top(), -0.01);
            // An input taller than the room, such as the 520-point text view, only has to keep its
            // top on screen.
            if (at.height() <= room) {
                EXPECT_LE(at.bottom(), room + 0.01);
            }
            if (popover->isPopoverVisible()) {
                // The whole popover shows, and still points at its button.
                EXPECT_LE(popover->popoverFrame().bottom(), room + 0.01);
                // Moving the popover by the button's shift from its original top at 640 gives back
                // its first frame, so it moved with its button.
                EXPECT_EQ(popover->popoverFrame().translated(0, 640 - inWindow(*button).top()), panelBefore);
            }
        };
        clearOfKeyboard();
        EXPECT_EQ(scroll->contentOffset().y() > 0, row.moves == Expect::Scroll);
        // Lifting is done through the screen's transform, and only Lift rows leave it
        // non-identity.
        EXPECT_EQ(screen->transform().isIdentity(), row.moves != Expect::Lift);
        if (row.moves == Expect::Nothing) {
            EXPECT_EQ(inWindow(*input), before);
        }

        // The candidate bar, once it stands, may push it further up; it
        // stays there once the bar goes.
        press(*keyboard, QStringLiteral("ni"));
        clock.advance(0.3);
        clearOfKeyboard();
        const QRectF typing = inWindow(*input);
        press(*keyboard, OnScreenKeyboard::Key::Space);
        clock.advance(0.3);
        // The position reached with the bar up stays after the bar goes.
        EXPECT_EQ(inWindow(*input), typing);

        press(*keyboard, OnScreenKeyboard::Key::Hide);
        clock.advance(0.5);
        EXPECT_FALSE(KeyboardApi::current());
        // After the hide, every move is undone: input position, screen transform, both scroll
        // offsets and the screen's presented frame.
        EXPECT_EQ(inWindow(*input), before);
        EXPECT_TRUE(screen->transform().isIdentity());
        EXPECT_EQ(scroll->contentOffset(), QPointF());
        EXPECT_EQ(shortScroll->contentOffset(), QPointF());
        EXPECT_EQ(screen->presentationFrame(), window->bounds());
        popover->dismissPopoverAnimated(false);
        // The row's input is taken out so the next row starts with a clean screen.
        input->removeFromSuperview();
    }
}

TEST_F(OnScreenKeyboardTest, TheButtonThatActsOnAFieldComesUpWithIt)
{
    // A form in a scroll view with its field behind the keys (window points
    // 600 to 630): the field alone needs 166 points of scroll to stand 8
    // points above the keys (at 472); a submit button under it needs more.
    auto form = std::make_shared<ScrollView>(QRectF(0, 100, 600, 668));
    form->setContentSize(QSizeF(600, 1400));
    window->addSubview(form);
    const QRectF fieldFrame(100, 500, 300, 30);
    const double fieldAlone = 166;
    struct ButtonSpec {
        QRectF frame; // in the form's content
        bool hidden = false;
        double alpha = 1;
    };
    struct Row {
        const char* name;
        std::vector<ButtonSpec> buttons;
        double scroll;      // the form's offset while typing
        int shownWithField; // the button that comes up with the field, or -1
    };
    // Worked example: a button at content 600 to 640 lies at window 700 to 740, so its bottom
    // needs 740 minus 464, or 276 points of scroll. Of two buttons below, the nearer one, at 600,
    // sets the scroll. A button on the field's own row (bottom 530) adds nothing over the field's
    // 166. Buttons outside the field's column, hidden or with alpha 0 are ignored. A button at
    // 1000 to 1040 is 540 points from the field's top, more than the 364 points between the form's
    // top and 464.
    const Row rows[] = {
        {"a submit button under the field", {{QRectF(100, 600, 140, 40)}}, 276, 0},
        {"the nearest of two under it", {{QRectF(260, 700, 140, 40)}, {QRectF(200, 600, 140, 40)}}, 276, 1},
        {"a button right beside the field is its own",
         {{QRectF(410, 500, 40, 30)}, {QRectF(100, 600, 140, 40)}},
         fieldAlone,
         0},
        {"a button under another column", {{QRectF(450, 600, 140, 40)}}, fieldAlone, -1},
        {"a hidden button or a faded one",
         {{QRectF(100, 560, 140, 40), true}, {QRectF(100, 560, 140, 40), false, 0}},
         fieldAlone,
         -1},
        {"a button too far below to show with the field", {{QRectF(100, 1000, 140, 40)}}, fieldAlone, -1},
    };
    auto inWindow = [](const View& v) { return v.convertRect(v.bounds(), nullptr); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto content = std::make_shared<View>(QRectF(0, 0, 600, 1400));
        form->addSubview(content);
        auto input = std::make_shared<TextField>(fieldFrame);
        content->addSubview(input);
        std::vector<std::shared_ptr<Button>> buttons;
        for (const ButtonSpec& spec : row.buttons) {
            auto button = std::make_shared<Button>(spec.frame);
            button->setHidden(spec.hidden);
            button->setAlpha(spec.alpha);
            content->addSubview(button);
            buttons.push_back(button);
        }

        auto keyboard = focus(*input);
        ASSERT_TRUE(keyboard);
        // Waits out the scroll animation so the offset is final.
        clock.advance(ScrollView::kScrollAnimationDuration);
        EXPECT_NEAR(form->contentOffset().y(), row.scroll, 0.01);
        const double room = keyboard->frame().top() - detail::KeyboardAvoidance::kClearance;
        EXPECT_LE(inWindow(*input).bottom(), room + 0.01);
        if (row.shownWithField >= 0) {
            const QRectF button = inWindow(*buttons[size_t(row.shownWithField)]);
            EXPECT_LE(button.bottom(), room + 0.01);
            // The button must also not be pushed above the form's top edge.
            EXPECT_GE(button.top(), form->frame().top());
        }

        press(*keyboard, OnScreenKeyboard::Key::Hide);
        clock.advance(0.5);
        // The hide puts the form back to zero offset before the next row.
        EXPECT_EQ(form->contentOffset(), QPointF());
        content->removeFromSuperview();
    }
}

TEST_F(OnScreenKeyboardTest, AFormTheScreenMovesForTheKeyboardKeepsThatMoveAndGetsOnlyWhatItLacks)
{
    // A form that scrolls itself up 208 points as the keyboard comes and
    // back as it goes.
    auto form = std::make_shared<ScrollView>(QRectF(270, 110, 754, 658));
    // The content is barely taller than the form, so the 208-point offset set by the observer
    // relies on the 360-point bottom inset it adds.
    form->setContentSize(QSizeF(0, 659));
    window->addSubview(form);
    auto high = std::make_shared<TextField>(QRectF(177, 250, 400, 46));
    auto low = std::make_shared<TextField>(QRectF(177, 560, 400, 46));
    form->addSubview(high);
    form->addSubview(low);
    auto& center = NotificationCenter::defaultCenter();
    // These observers are owned by the fixture, so TearDown removes them after the test.
    center.addObserver(
        KeyboardWillShowNotification,
        [&](const Notification&) {
            form->setContentOffset(QPointF(0, 208), true);
            form->setContentInset({0, 0, 360, 0});
        },
        this);
    center.addObserver(
        KeyboardWillHideNotification, [&](const Notification&) { form->setContentOffset(QPointF(), true); }, this);

    auto keyboard = focus(*high);
    ASSERT_TRUE(keyboard);
    clock.advance(0.3);
    EXPECT_EQ(form->contentOffset(), QPointF(0, 208));

    // The low field still lies behind the keys after the form's own move
    // (the visitor gets to it with a Next key): the form goes on up just as
    // far as it needs.
    ASSERT_TRUE(low->becomeFirstResponder());
    clock.advance(ScrollView::kScrollAnimationDuration);
    const QRectF at = low->convertRect(low->bounds(), nullptr);
    EXPECT_NEAR(at.bottom(), keyboard->frame().top() - 8, 0.01);
    EXPECT_GT(form->contentOffset().y(), 208);
    low->resignFirstResponder();
    clock.advance(0.5);
    EXPECT_EQ(form->contentOffset(), QPointF());

    // Straight to the low field: the form's move and the rest are one.
    testsupport::tap(*low);
    keyboard = KeyboardApi::current();
    ASSERT_TRUE(keyboard);
    // The tap starts a single animation toward the combined offset. The target stays the same
    // while the animation runs, and the offset lies between 0 and that target halfway through.
    const double target = form->targetContentOffset().y();
    EXPECT_GT(target, 208);
    clock.advance(ScrollView::kScrollAnimationDuration / 2);
    EXPECT_GT(form->contentOffset().y(), 0);
    EXPECT_LT(form->contentOffset().y(), target);
    EXPECT_EQ(form->targetContentOffset().y(), target);
    clock.advance(ScrollView::kScrollAnimationDuration);
    EXPECT_NEAR(low->convertRect(low->bounds(), nullptr).bottom(), keyboard->frame().top() - 8, 0.01);
    low->resignFirstResponder();
    clock.advance(0.5);
    // The hide observer sets the offset back to zero.
    EXPECT_EQ(form->contentOffset(), QPointF());
}

TEST_F(OnScreenKeyboardTest, PuttingTheKeyboardAwayKeepsAPopoversFormAndItsText)
{
    auto screen = std::make_shared<View>(window->bounds());
    window->addSubview(screen);
    auto button = std::make_shared<Button>(QRectF(400, 60, 120, 30));
    screen->addSubview(button);
    auto content = std::make_shared<FieldScreen>();
    auto popover = std::make_shared<PopoverController>(content);
    popover->setPopoverContentSize(QSizeF(300, 176));
    // As a screen whose form opens popovers closes the one shown when the
    // keyboard goes.
    NotificationCenter::defaultCenter().addObserver(
        KeyboardWillHideNotification,
        [&](const Notification&) {
            if (popover->isPopoverVisible())
                popover->dismissPopoverAnimated(true);
        },
        this);

    enum class Input { InThePopover, OnTheScreen };
    struct Row {
        const char* name;
        Input typedIn;
        bool byTheHideKey; // else the input resigns by the program's own call
        bool popoverStays;
    };
    const Row rows[] = {
        {"the hide key, typing in the popover", Input::InThePopover, true, true},
        {"the popover's input resigning by the program", Input::InThePopover, false, false},
        {"the hide key, typing on the screen under the popover", Input::OnTheScreen, true, false},
    };
    // The on-screen field lies outside the popover, which hangs below a button at y 60.
    auto onScreen = std::make_shared<TextField>(QRectF(100, 300, 300, 30));
    screen->addSubview(onScreen);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        popover->presentPopoverFromRect(button->frame(), screen.get(), PopoverArrowDirection::Up, false);
        ASSERT_TRUE(popover->isPopoverVisible());
        content->field->setText(QString());
        onScreen->setText(QString());
        const std::shared_ptr<TextField> input = row.typedIn == Input::InThePopover ? content->field : onScreen;
        // A tap outside the popover would close it first.
        if (row.typedIn == Input::OnTheScreen)
            input->becomeFirstResponder();
        else
            testsupport::tap(*input);
        clock.advance(0.3);
        auto keyboard = KeyboardApi::current();
        ASSERT_TRUE(keyboard);
        ASSERT_TRUE(input->isFirstResponder());
        // Switching to Latin letters makes the keys go straight into the field with no pinyin
        // composing.
        press(*keyboard, OnScreenKeyboard::Key::Mode); // Latin letters
        press(*keyboard, QStringLiteral("pw12"));
        ASSERT_EQ(input->text(), QStringLiteral("pw12"));

        if (row.byTheHideKey)
            press(*keyboard, OnScreenKeyboard::Key::Hide);
        else
            input->resignFirstResponder();
        clock.advance(0.5);
        EXPECT_FALSE(KeyboardApi::current());
        EXPECT_FALSE(input->isFirstResponder());
        // In the first row the popover stays visible even though the will-hide observer dismisses
        // any visible popover. In the other rows the observer's dismissal takes effect.
        EXPECT_EQ(popover->isPopoverVisible(), row.popoverStays);
        // In every row the typed text survives the keyboard going away.
        EXPECT_EQ(input->text(), QStringLiteral("pw12"));
        if (row.popoverStays) {
            // Typed on where it was left.
            keyboard = focus(*input);
            ASSERT_TRUE(keyboard);
            press(*keyboard, QStringLiteral("3"));
            EXPECT_EQ(input->text(), QStringLiteral("pw123"));
            window->endEditing(true);
            clock.advance(0.5);
        }
        // Once the hide has finished, no input is still recorded as being put away.
        EXPECT_EQ(OnScreenKeyboard::inputBeingPutAway(), nullptr);
        popover->dismissPopoverAnimated(false);
        EXPECT_FALSE(popover->isPopoverVisible());
    }
}

TEST_F(OnScreenKeyboardTest, APopoverLeftOpenAsTheKeyboardGoesComesBackBesideItsAnchor)
{
    auto screen = std::make_shared<View>(window->bounds());
    window->addSubview(screen);
    auto content = std::make_shared<FieldScreen>();
    auto popover = std::make_shared<PopoverController>(content);
    popover->setPopoverContentSize(QSizeF(300, 176));
    bool closesOnHide = false;
    NotificationCenter::defaultCenter().addObserver(
        KeyboardWillHideNotification,
        [&](const Notification&) {
            if (closesOnHide && popover->isPopoverVisible())
                popover->dismissPopoverAnimated(true);
        },
        this);

    struct Row {
        const char* name;
        QRectF button;
        bool screenClosesItsPopoverOnHide;
    };
    // A button at y 60 leaves its popover clear of the keys. At y 330 the field ends up behind the
    // keys, so the screen lifts it and the popover comes along.
    const Row rows[] = {
        {"clear of the keyboard", QRectF(400, 60, 120, 30), false},
        {"lifted with its screen", QRectF(400, 330, 120, 30), false},
        {"lifted, its screen asking it to close", QRectF(400, 330, 120, 30), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // In the third row the will-hide observer would close the popover; the asserts below
        // expect it still visible after the hide key.
        closesOnHide = row.screenClosesItsPopoverOnHide;
        auto button = std::make_shared<Button>(row.button);
        screen->addSubview(button);
        popover->presentPopoverFromRect(button->frame(), screen.get(), PopoverArrowDirection::Down, false);
        ASSERT_TRUE(popover->isPopoverVisible());
        const QRectF fresh = popover->popoverFrame();

        auto keyboard = focus(*content->field);
        ASSERT_TRUE(keyboard);
        const QRectF typing = content->field->convertRect(content->field->bounds(), nullptr);
        // While typing, the popover's field stands above the keys.
        EXPECT_LE(typing.bottom(), keyboard->frame().top());
        press(*keyboard, QStringLiteral("a"));
        press(*keyboard, OnScreenKeyboard::Key::Hide);
        clock.advance(0.5);
        ASSERT_FALSE(KeyboardApi::current());
        ASSERT_TRUE(popover->isPopoverVisible());
        EXPECT_TRUE(screen->transform().isIdentity());
        // After the hide, the popover's frame is back to the one it had on first showing. Its
        // container's presented frame matches, and it lies beside the button's rect in window
        // coordinates.
        EXPECT_EQ(popover->popoverFrame(), fresh);
        ASSERT_TRUE(content->view()->superview());
        EXPECT_EQ(content->view()->superview()->presentationFrame(), fresh);
        EXPECT_EQ(popover->popoverFrame(), popover->panelFrameBeside(button->convertRect(button->bounds(), nullptr)));

        popover->dismissPopoverAnimated(false);
        // The row's button is removed so the next row's anchor is the only one.
        button->removeFromSuperview();
    }
}
