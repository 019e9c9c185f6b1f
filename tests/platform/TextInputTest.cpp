/*
 * These tests drive text fields and a text view inside a key window with simulated typing, taps
 * and responder changes, and check what their delegates are asked and told. FieldRecorder counts
 * the field delegate's callbacks and logs each proposed edit; it has switches that veto non-digits
 * or refuse to end editing. KeyboardWatcher records the keyboard show and hide notifications from
 * the default center. The fixture puts two fields in a visible window and makes the recorder the
 * delegate of the first. TearDown ends any editing left in the window.
 */
#include "platform/NotificationCenter.h"
#include "platform/TextField.h"
#include "platform/TextView.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "TextInputSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRegularExpression>

using namespace platform;

namespace {

struct FieldRecorder : TextFieldDelegate {
    bool digitsOnly = false;
    bool allowEnd = true;
    int began = 0, ended = 0, returns = 0;
    // Every proposed edit, in call order, including the ones the delegate then vetoes.
    std::vector<std::pair<TextRange, QString>> asked;
    void textFieldDidBeginEditing(TextField&) override { ++began; }
    bool textFieldShouldEndEditing(TextField&) override { return allowEnd; }
    void textFieldDidEndEditing(TextField&) override { ++ended; }
    bool shouldChangeCharactersInRange(TextField&, TextRange range, const QString& replacement) override
    {
        asked.emplace_back(range, replacement);
        // "\D" matches any non-digit. An empty replacement, as a backspace sends, holds none, so
        // deleting passes even when digitsOnly is set.
        return !digitsOnly || !replacement.contains(QRegularExpression("\\D"));
    }
    bool textFieldShouldReturn(TextField&) override
    {
        ++returns;
        return true;
    }
};

struct KeyboardWatcher {
    std::vector<QString> names;
    std::vector<QRectF> frames;
    std::vector<QRectF> bounds;
    KeyboardWatcher()
    {
        for (const QString& name : {KeyboardWillShowNotification, KeyboardWillHideNotification}) {
            NotificationCenter::defaultCenter().addObserver(
                name,
                [this](const Notification& n) {
                    names.push_back(n.name);
                    frames.push_back(n.userInfo.value(KeyboardFrameEndUserInfoKey).toRectF());
                    bounds.push_back(n.userInfo.value(KeyboardBoundsUserInfoKey).toRectF());
                },
                this);
        }
    }
    ~KeyboardWatcher() { NotificationCenter::defaultCenter().removeObserver(this); }
};

class TextInputTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<TextField> field = std::make_shared<TextField>(QRectF(100, 100, 200, 30));
    std::shared_ptr<TextField> other = std::make_shared<TextField>(QRectF(100, 200, 200, 30));
    FieldRecorder recorder;

    void SetUp() override
    {
        window->makeKeyAndVisible();
        window->addSubview(field);
        window->addSubview(other);
        // Only the first field gets a delegate; the second is there to take first responder away
        // from it.
        field->setDelegate(&recorder);
    }
    // Leaves no field as first responder, so no editing state carries over to the next test.
    void TearDown() override { window->endEditing(true); }
};

} // namespace

TEST_F(TextInputTest, TypingGoesThroughTheDelegateAndSendsEditingChanged)
{
    int changes = 0;
    field->addTarget(ControlEvent::EditingChanged, [&](Control&) { ++changes; });
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(recorder.began, 1);
    ASSERT_TRUE(testsupport::typeText("ab"));
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(recorder.asked.size(), 2u);
    // Typing "ab" asks twice; the second request inserts "b" at location 1 with length 0, right
    // after "a".
    EXPECT_EQ(recorder.asked[1].first, (TextRange{1, 0}));
    EXPECT_EQ(recorder.asked[1].second, "b");
    testsupport::pressBackspace();
    EXPECT_EQ(field->text(), "a");
    // Backspace on "ab" proposes replacing the one character at location 1, the "b", with nothing.
    EXPECT_EQ(recorder.asked.back().first, (TextRange{1, 1}));
    EXPECT_EQ(recorder.asked.back().second, "");
}

TEST_F(TextInputTest, TheDelegateCanVetoTyping)
{
    recorder.digitsOnly = true;
    field->becomeFirstResponder();
    testsupport::typeText("12a3");
    EXPECT_EQ(field->text(), "123");
    EXPECT_EQ(field->editor()->text(), "123"); // the editor shows the kept text
    field->setText("code"); // from code: not asked
    EXPECT_EQ(field->text(), "code");
    // One request for each of the four typed characters, including the rejected 'a'. The setText
    // call added none.
    EXPECT_EQ(recorder.asked.size(), 4u);
}

TEST_F(TextInputTest, ReturnAsksShouldReturn)
{
    int exits = 0;
    field->addTarget(ControlEvent::EditingDidEndOnExit, [&](Control&) { ++exits; });
    field->becomeFirstResponder();
    // The line feed goes to textFieldShouldReturn and fires EditingDidEndOnExit instead of being
    // inserted, so the text stays "x".
    testsupport::typeText("x\n");
    EXPECT_EQ(recorder.returns, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(field->text(), "x");
}

TEST_F(TextInputTest, KeyboardNotificationsCarryTheFrame)
{
    KeyboardWatcher watcher;
    field->becomeFirstResponder();
    other->becomeFirstResponder(); // the keyboard stays up between fields
    // Moving focus to the other field ends editing in the first, yet only one show and one hide
    // notification follow.
    EXPECT_EQ(recorder.ended, 1);
    other->resignFirstResponder();
    EXPECT_FALSE(isKeyboardVisible());
    ASSERT_EQ(watcher.names.size(), 2u);
    EXPECT_EQ(watcher.names[0], KeyboardWillShowNotification);
    // The keyboard's end frame is 352 high at y 416, so its bottom is at 416 + 352 = 768. On
    // hiding, the frame starts at 768.
    EXPECT_EQ(watcher.frames[0], QRectF(0, 416, 1024, 352));
    EXPECT_EQ(watcher.bounds[0], QRectF(0, 0, 1024, 352));
    EXPECT_EQ(watcher.names[1], KeyboardWillHideNotification);
    EXPECT_EQ(watcher.frames[1], QRectF(0, 768, 1024, 352));
}

TEST_F(TextInputTest, ShouldEndEditingCanKeepTheKeyboard)
{
    field->becomeFirstResponder();
    recorder.allowEnd = false;
    // With allowEnd false, the field refuses to resign, and for the same reason the other field
    // cannot take over.
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(other->becomeFirstResponder());
    recorder.allowEnd = true;
    field->removeFromSuperview(); // leaving the window ends editing
    EXPECT_FALSE(isKeyboardVisible());
    // The refused attempts to end editing did not count, so the removal is the only end the
    // delegate sees.
    EXPECT_EQ(recorder.ended, 1);
}

TEST_F(TextInputTest, TappingAFieldStartsEditing)
{
    testsupport::tap(*other);
    EXPECT_TRUE(other->isFirstResponder());
    EXPECT_TRUE(isKeyboardVisible());
}

namespace {

// A text view delegate that turns a typed line feed into a counted send and counts each change
// that is kept.
struct ViewRecorder : TextViewDelegate {
    int changes = 0, sends = 0;
    bool shouldChangeTextInRange(TextView&, TextRange, const QString& replacement) override
    {
        if (replacement == "\n") {
            ++sends; // Return sends instead of breaking the line
            return false;
        }
        return true;
    }
    void textViewDidChange(TextView&) override { ++changes; }
};

} // namespace

TEST_F(TextInputTest, TextViewAsksBeforeEveryChange)
{
    auto textView = std::make_shared<TextView>(QRectF(100, 300, 400, 200));
    ViewRecorder viewRecorder;
    textView->setDelegate(&viewRecorder);
    window->addSubview(textView);
    ASSERT_TRUE(textView->becomeFirstResponder());
    testsupport::typeText("hi\n");
    EXPECT_EQ(textView->text(), "hi");
    // "h" and "i" each cause a change; the vetoed line feed causes none.
    EXPECT_EQ(viewRecorder.changes, 2);
    EXPECT_EQ(viewRecorder.sends, 1);
    textView->setText("");
    // Setting text from code sends no textViewDidChange.
    EXPECT_EQ(viewRecorder.changes, 2);
    textView->resignFirstResponder();
    EXPECT_FALSE(isKeyboardVisible());
}
