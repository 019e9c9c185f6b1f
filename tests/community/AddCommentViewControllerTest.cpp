/*
 * Drives AddCommentViewController against the demo museum, shown inside a popover placed the way
 * its hosts place it. Each test builds a form and hands it to show(), which routes the form's
 * reply callback into the accepted counter. The test then types text and taps the reply button
 * through send(). Results are read back from two places: the museum's recorded requests
 * (textsSent, seen, posted, countSeen) and the accepted count. Tests sign in first so that sent
 * requests carry a user id.
 */
#include "CommunityTestSupport.h"
#include "OnScreenKeyboardTestApi.h"
#include "TextInputSupport.h"

#include "community/AddCommentViewController.h"

#include "app/NoArrowPopoverBackgroundView.h"
#include "platform/OnScreenKeyboard.h"

#include <gtest/gtest.h>

namespace {

// The fixture keeps one form and one popover at a time, so table-driven tests can loop over many
// cases in a single window.
class AddCommentViewControllerTest : public CommunityScreenTest {
protected:
    // In its popover, as the hosts show it.
    std::shared_ptr<AddCommentViewController> show(std::shared_ptr<AddCommentViewController> form)
    {
        // Any earlier case's popover is closed without animation, so only the newest form is
        // presented when the loop moves on.
        if (popover)
            popover->dismissPopoverAnimated(false);
        writer = std::move(form);
        // Each accepted send bumps accepted, which is the only signal the tests use to tell that
        // the form finished successfully.
        writer->setOnRelpy([this] { ++accepted; });
        popover = std::make_shared<platform::PopoverController>(writer);
        // The 600 x 200 content, the full-width anchor strip at y 110 with an upward arrow and the
        // arrowless background match how the hosts present the writer.
        popover->setPopoverContentSize(QSizeF(600, 200));
        popover->setPopoverBackgroundViewClass<NoArrowPopoverBackgroundView>();
        popover->presentPopoverFromRect(QRectF(0, 110, 1024, 20), window.get(), platform::PopoverArrowDirection::Up,
                                        false);
        // Half a second of test clock lets the presentation finish and the text view take first
        // responder before anything is typed.
        clock.advance(0.5);
        return writer;
    }

    void TearDown() override
    {
        // The popover is closed before the base fixture resets the window, so no form stays
        // presented on a window being torn down.
        if (popover)
            popover->dismissPopoverAnimated(false);
        CommunityScreenTest::TearDown();
    }

    // Builds a bare post with only the fields the form reads to choose its endpoint: the id, the
    // channel (post type) and the source type.
    static PostItemPtr post(qint64 id, int channel, int sourceType)
    {
        auto p = std::make_shared<PostItem>();
        p->setSid(model::Value(id));
        p->setPostType(channel);
        p->setPostSourceType(sourceType);
        return p;
    }

    // Everything the museum received that sent a text.
    int textsSent() const
    {
        int n = 0;
        // Only POSTs whose path ends in /reply or /comment count. Requests stay recorded across
        // loop cases, so callers compare a before and after value.
        for (const auto& r : museum.requests())
            n += r.method == "POST" && (r.path.endsWith("/reply") || r.path.endsWith("/comment")) ? 1 : 0;
        return n;
    }

    void send(const QString& text)
    {
        // The text is set directly rather than typed through a keyboard, then the reply button is
        // tapped as a user would tap it.
        writer->textView()->setText(text);
        testsupport::tap(*writer->replyBt());
    }

    std::shared_ptr<AddCommentViewController> writer;
    std::shared_ptr<platform::PopoverController> popover;
    int accepted = 0;
};

} // namespace

// Channel and source type together pick the reply path. Channel 4, the complaint list, defers to
// the source type: post 15 with source 4 goes to complain/takingphoto/15/reply, while post 22 with
// source 6 goes to community/complain/22/reply. Exhibit comments and exhibit posts (types 5 and
// 55) send nothing and leave the form open.
TEST_F(AddCommentViewControllerTest, TheRequestFollowsThePostsChannel)
{
    signIn(1);
    struct Case {
        const char* name;
        qint64 post;
        int channel, sourceType;
        QString path; // empty: nothing is sent
    };
    const Case cases[] = {
        {"interest group", 1, 1, 1, "museum/app/community/interestgroup/1/reply"},
        {"activity party", 9, 2, 2, "museum/app/community/activityparty/9/reply"},
        {"experts", 11, 3, 3, "museum/app/community/specialist/11/reply"},
        {"snapshot in the complaint list", 15, 4, 4, "museum/app/complain/takingphoto/15/reply"},
        {"complaint in the complaint list", 22, 4, 6, "museum/app/community/complain/22/reply"},
        {"complaint", 23, 6, 6, "museum/app/community/complain/23/reply"},
        {"exhibit comment in the complaint list", 18, 4, 5, ""},
        {"exhibit comment", 18, 5, 5, ""},
        {"exhibit post", 24, 55, 55, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The accepted count and the request count are taken fresh for each case, because the
        // fixture and the museum carry over through the loop.
        accepted = 0;
        const int before = textsSent();
        show(std::make_shared<AddCommentViewController>(QStringLiteral("AddCommentViewController"),
                                                        post(c.post, c.channel, c.sourceType)));
        EXPECT_EQ(writer->replyBt()->titleForState(platform::ControlState::Normal), "回复");
        send(QStringLiteral("写得好"));
        if (c.path.isEmpty()) {
            // settleAnswers gives any late request time to arrive, so an unchanged count really
            // means nothing was sent.
            settleAnswers();
            EXPECT_EQ(textsSent(), before);
            EXPECT_EQ(accepted, 0);
            EXPECT_EQ(writer->textView()->text(), "写得好") << "the form stays with its text";
        } else {
            ASSERT_TRUE(waitUntil([&] { return accepted == 1; }));
            EXPECT_EQ(seen(c.path).form.value("replyContent"), "写得好");
            EXPECT_EQ(seen(c.path).form.value("userId"), "1");
            // On an accepted path the sent text is also stored on the post item as its
            // replyContent.
            EXPECT_EQ(writer->postItem()->replyContent(), "写得好");
        }
    }
}

// Passing an InfoItem instead of a post switches the form to commenting. The path comes from the
// relation id (5), and the type travels in both the form and the query.
TEST_F(AddCommentViewControllerTest, ACommentGoesToThePointAndItsType)
{
    signIn(2);
    auto point = std::make_shared<InfoItem>();
    point->setRelationId(model::Value(5));
    point->setType(0);
    show(std::make_shared<AddCommentViewController>(QStringLiteral("AddCommentViewController"), point));
    EXPECT_EQ(writer->replyBt()->titleForState(platform::ControlState::Normal), "评论");
    // One blank is a text, which the museum refuses with a message.
    send(QStringLiteral(" "));
    // The wait ends as soon as any message shows, with no settling time (second argument 0), so
    // the refusal is caught while it is still on screen.
    ASSERT_TRUE(waitUntil([&] { return !shown().empty(); }, 0));
    const auto sent = posted(QStringLiteral("museum/app/sharing/exhibit/5/comment"));
    EXPECT_EQ(sent.form.value("content"), " ");
    EXPECT_EQ(sent.form.value("type"), "0");
    EXPECT_EQ(sent.query.value("type"), "0");
    // The museum refuses an empty comment: the form stays open.
    EXPECT_EQ(accepted, 0);
    settle(); // the request layer's message goes

    send(QStringLiteral("菊石的花纹真好看"));
    ASSERT_TRUE(waitUntil([&] { return accepted == 1; }));
    EXPECT_EQ(posted(QStringLiteral("museum/app/sharing/exhibit/5/comment")).form.value("userId"), "2");
}

// An empty text never leaves the form. A message appears on the form's own view shortly after the
// tap, is gone 1.5 s later, and no request is recorded.
TEST_F(AddCommentViewControllerTest, AnEmptyTextIsRefusedOnTheForm)
{
    signIn(1);
    show(std::make_shared<AddCommentViewController>(QStringLiteral("AddCommentViewController"),
                                                    post(11, 3, 3)));
    EXPECT_TRUE(writer->textView()->isFirstResponder()) << "the keyboard comes up with the form";
    send(QString());
    clock.advance(0.2);
    EXPECT_EQ(shown(writer->view().get()), std::vector<QString>{"请输入您的回复"});
    clock.advance(1.5);
    EXPECT_TRUE(shown(writer->view().get()).empty()) << "for 1.5 s";
    settleAnswers();
    EXPECT_EQ(textsSent(), 0);
}

// Every kind of failure leaves accepted at 0, the text in place and the popover visible. That
// includes code -2, which the request layer counts as success.
TEST_F(AddCommentViewControllerTest, AFailedOrRefusedReplyKeepsTheFormOpenWithItsText)
{
    signIn(1);
    const QString path = QStringLiteral("museum/app/community/specialist/11/reply");
    const std::pair<const char*, museumserver::Fault> faults[] = {
        {"code -1", museumserver::Fault::withCode(-1, QStringLiteral("维护中"))},
        {"code -2: counted as success, not accepted", museumserver::Fault::withCode(-2, QStringLiteral("稍后"))},
        {"malformed", museumserver::Fault::malformed()},
        {"dropped", museumserver::Fault::drop()},
    };
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        // The fault is set before the form is shown. The request count taken before sending lets
        // the wait pick out this case's request among earlier ones.
        museum.setFault(path, fault);
        show(std::make_shared<AddCommentViewController>(QStringLiteral("AddCommentViewController"),
                                                        post(11, 3, 3)));
        const int asked = countSeen(path);
        send(QStringLiteral("也许和火山有关"));
        ASSERT_TRUE(waitUntil([&] { return countSeen(path) > asked; }));
        settleAnswers();
        EXPECT_EQ(accepted, 0);
        EXPECT_EQ(writer->textView()->text(), "也许和火山有关");
        EXPECT_TRUE(popover->isPopoverVisible());
        // Settling lets this case's message go before the next form is shown.
        settle();
    }
}

// Two taps made before any answer arrives produce two requests and two accepted callbacks, so the
// button stays usable while a send is in flight.
TEST_F(AddCommentViewControllerTest, TwoQuickTapsSendTwice)
{
    signIn(1);
    show(std::make_shared<AddCommentViewController>(QStringLiteral("AddCommentViewController"),
                                                    post(9, 2, 2)));
    writer->textView()->setText(QStringLiteral("报名"));
    testsupport::tap(*writer->replyBt());
    testsupport::tap(*writer->replyBt());
    ASSERT_TRUE(waitUntil([&] { return accepted == 2; }));
    EXPECT_EQ(countSeen(QStringLiteral("museum/app/community/activityparty/9/reply")), 2);
}

// With the on-screen keyboard enabled for kiosk's lifetime, the text view and reply button must
// sit between the screen top and the keyboard's top edge. This holds when the keyboard first rises
// and again once a pinyin composition is under way. Hiding the keyboard returns the popover to its
// first frame.
TEST_F(AddCommentViewControllerTest, OnAKioskTheTextAndItsButtonStayAboveTheKeyboard)
{
    using KeyboardApi = platform::OnScreenKeyboardTestApi;
    const testsupport::OnScreenKeyboardOn kiosk;
    signIn(1);
    show(std::make_shared<AddCommentViewController>(QStringLiteral("AddCommentViewController"), post(11, 3, 3)));
    const QRectF panel = popover->popoverFrame();
    auto keyboard = KeyboardApi::current();
    ASSERT_TRUE(keyboard) << "the keyboard comes up with the form";
    const auto clear = [&] {
        for (const auto& v :
             std::initializer_list<std::shared_ptr<platform::View>>{writer->textView(), writer->replyBt()}) {
            // Converting to nullptr gives window coordinates, the same space as the keyboard's
            // frame.
            const QRectF at = v->convertRect(v->bounds(), nullptr);
            EXPECT_LE(at.bottom(), keyboard->frame().top());
            EXPECT_GE(at.top(), 0);
        }
    };
    clear();
    // The candidate bar over the keys too.
    ASSERT_TRUE(KeyboardApi(*keyboard).isChinese()) << "the pinyin dictionary did not load";
    // One key plus 0.3 s starts a composition, which is the state the candidate-bar check needs.
    testsupport::tap(*KeyboardApi(*keyboard).keyForCharacter(QStringLiteral("n")));
    clock.advance(0.3);
    ASSERT_EQ(KeyboardApi(*keyboard).composition(), QStringLiteral("n"));
    clear();
    testsupport::tap(*KeyboardApi(*keyboard).key(platform::OnScreenKeyboard::Key::Hide));
    clock.advance(0.5);
    EXPECT_FALSE(KeyboardApi::current());
    EXPECT_EQ(popover->popoverFrame(), panel);
}
