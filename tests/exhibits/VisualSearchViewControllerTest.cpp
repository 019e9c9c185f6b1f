/*
 * Tests the visual search screen inside the exhibit screen fixture, mostly against the fixture's
 * test clock and its recorded museum requests. Typing sends one keyword request per change, and
 * its tips slide a suggestion list in or out. The search button, Return or a chosen tip sends a
 * keyword request and then a detail request, which ends in a result controller or the no-result
 * view. The last result is kept in user defaults and restored when the screen opens again, so the
 * fixture clears that record around every test. The helpers open, type into, erase from and search
 * on a screen shown by the fixture.
 */
#include "ExhibitsTestSupport.h"
#include "OnScreenKeyboardTestApi.h"
#include "TextInputSupport.h"

#include "exhibits/ResultViewController.h"
#include "exhibits/VisualSearchViewController.h"

#include "platform/NotificationCenter.h"
#include "platform/OnScreenKeyboard.h"
#include "platform/UserDefaults.h"

#include <QLineEdit>
#include <QToolButton>

using KeyboardApi = platform::OnScreenKeyboardTestApi;

class VisualSearchViewControllerTest : public ExhibitScreenTest {
protected:
    void SetUp() override
    {
        ExhibitScreenTest::SetUp();
        // Without this, a record stored by an earlier test would make a newly opened screen
        // restore a result and send a detail request.
        forget();
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so that a result stored here does not reach the next
        // test.
        forget();
        ExhibitScreenTest::TearDown();
    }
    static void forget()
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(ExhibitItem::kVisualSearchExhibitItem));
    }

    // With withLocate false no locate handler is set, which is the case the screen must survive by
    // staying put. Otherwise every located item is appended to `located` in order.
    std::shared_ptr<VisualSearchViewController> open(bool withLocate = true)
    {
        auto screen = std::make_shared<VisualSearchViewController>();
        if (withLocate)
            screen->setOnLocate([this](InfoItemPtr item) { located.push_back(item); });
        return show(screen);
    }

    // Types into the search field as the visitor would.
    void type(const std::shared_ptr<VisualSearchViewController>& screen, const QString& text)
    {
        // The field takes focus first so that the typed keys reach it.
        screen->searchTextField()->becomeFirstResponder();
        ASSERT_TRUE(testsupport::typeText(text));
    }
    void erase(const std::shared_ptr<VisualSearchViewController>& screen, int characters)
    {
        screen->searchTextField()->becomeFirstResponder();
        // An ASSERT inside a helper only leaves the helper, so the calling test goes on after a
        // failed key press.
        for (int i = 0; i < characters; ++i)
            ASSERT_TRUE(testsupport::pressBackspace());
    }

    // Searches with the button and waits for the result to be on screen.
    std::shared_ptr<ResultViewController> search(const std::shared_ptr<VisualSearchViewController>& screen,
                                                 const QString& text)
    {
        // The text is set directly rather than typed, so no suggestion request comes before the
        // button's.
        screen->searchTextField()->setText(text);
        testsupport::tap(*screen->searchBt());
        // A restored result may stand until the new one replaces it.
        EXPECT_TRUE(testsupport::waitFor([&] { return screen->requestKeyword()->isFinished(); }));
        settleCalls();
        // The wait needs a result controller, so this helper suits only keywords that find an
        // exhibit. A search that finds nothing fails this expectation and returns null.
        EXPECT_TRUE(testsupport::waitFor([&] {
            return screen->requestDetail() && screen->requestDetail()->isFinished() && screen->resultVC();
        })) << text.toStdString();
        play(1.5);
        return screen->resultVC();
    }

    // Qt fades the field's clear button in on real time once the field
    // holds text.
    static bool clearButtonShown(const VisualSearchViewController& screen)
    {
        // An empty button list counts as not shown, so a field with no clear button never passes.
        const auto buttons = screen.searchTextField()->editor()->findChildren<QToolButton*>();
        return !buttons.isEmpty() && std::all_of(buttons.begin(), buttons.end(), [](const QToolButton* button) {
            return button->property("opacity").toReal() == 1.0;
        });
    }

    // The request path that countSeen and seen match for keyword requests.
    static const QString kKeyword;
    std::vector<InfoItemPtr> located;
};

const QString VisualSearchViewControllerTest::kKeyword = QStringLiteral("museum/app/museum/exhibits/searchKeyword");

TEST_F(VisualSearchViewControllerTest, TypingSuggestsAndDeletingSlidesTheListAway)
{
    auto screen = open();
    const auto list = screen->tipTableView();
    // Before any tip the list rests translated 272 to the side, out of view.
    EXPECT_EQ(list->transform(), QTransform::fromTranslate(272, 0));

    type(screen, QStringLiteral("龙"));
    waitForRequest(screen->requestKeyword());
    EXPECT_EQ(countSeen(kKeyword), 1);
    EXPECT_EQ(seen(kKeyword).query.value(QStringLiteral("key")), QStringLiteral("龙"));
    // The key is sent as the UTF-8 bytes of the typed character, percent-encoded.
    EXPECT_TRUE(target(screen->requestKeyword()).endsWith(QStringLiteral("?key=%E9%BE%99")));
    ASSERT_FALSE(screen->tips().isEmpty());
    // The identity transform means the list has slid fully in.
    EXPECT_EQ(list->transform(), QTransform());
    const int rows = list->numberOfRowsInSection(0);
    EXPECT_EQ(rows, screen->tips().size());
    EXPECT_TRUE(labelTexts(*list).contains(QStringLiteral("你是否想找")));

    // An editing event that leaves the text as it was asks nothing.
    screen->onSearchKeyChange(*screen->searchTextField());
    settleCalls();
    EXPECT_EQ(countSeen(kKeyword), 1);

    // Emptying the field clears the tips and sets the model transform back to 272 at once, while
    // the presentation animates. At 0.125 s it is somewhere between 10 and 262, and by 0.255 s it
    // has reached 272.
    erase(screen, 1);
    EXPECT_TRUE(screen->tips().isEmpty());
    EXPECT_EQ(list->transform(), QTransform::fromTranslate(272, 0));
    clock.advance(0.125);
    const double halfway = list->presentation().transform.dx();
    EXPECT_GT(halfway, 10);
    EXPECT_LT(halfway, 262);
    clock.advance(0.13);
    EXPECT_DOUBLE_EQ(list->presentation().transform.dx(), 272);
    // The list is not reloaded: it still holds the rows it slid away with.
    EXPECT_EQ(list->numberOfRowsInSection(0), rows);
    // An empty field asks nothing, so the count is still the one request from typing.
    settleCalls();
    EXPECT_EQ(countSeen(kKeyword), 1);
}

TEST_F(VisualSearchViewControllerTest, AKeystrokeThatFindsNothingKeepsTheSuggestions)
{
    auto screen = open();
    type(screen, QStringLiteral("恐龙"));
    waitForRequest(screen->requestKeyword());
    const auto before = screen->tips();
    ASSERT_FALSE(before.isEmpty());

    // The field now holds "恐龙x". An answer with no tips leaves the earlier tips in place and the
    // list still slid in.
    type(screen, QStringLiteral("x"));
    waitForRequest(screen->requestKeyword());
    EXPECT_EQ(seen(kKeyword).query.value(QStringLiteral("key")), QStringLiteral("恐龙x"));
    EXPECT_EQ(screen->tips(), before);
    EXPECT_EQ(screen->tipTableView()->transform(), QTransform());
}

TEST_F(VisualSearchViewControllerTest, KeywordsGoAsOneValueAndAnEmptyOneAsksNothing)
{
    auto screen = open();
    // Each keyword holds a space, `&`, `=`, `#`, `%` or non-ASCII text. Each must arrive as the
    // whole value of `key`, and as the only query parameter.
    const char* keywords[] = {"sea cow", "A&B=C", "#3", "恐龙 蛋", "100%"};
    int asked = 0;
    for (const char* keyword : keywords) {
        SCOPED_TRACE(keyword);
        screen->searchTextField()->setText(QString::fromUtf8(keyword));
        screen->onSearchBt();
        ++asked;
        waitForRequest(screen->requestKeyword());
        EXPECT_EQ(countSeen(kKeyword), asked);
        EXPECT_EQ(seen(kKeyword).query.value(QStringLiteral("key")), QString::fromUtf8(keyword));
        EXPECT_EQ(seen(kKeyword).query.size(), 1);
        clock.advance(3.0);
    }
    // An empty field sends nothing from either the button or Return, so the count stays at 5 after
    // the loop.
    screen->searchTextField()->setText(QString());
    screen->onSearchBt();
    screen->textFieldShouldReturn(*screen->searchTextField());
    settleCalls();
    EXPECT_EQ(countSeen(kKeyword), asked);
}

TEST_F(VisualSearchViewControllerTest, TheSearchShowsTheFirstExhibitFoundOrTheNoResultView)
{
    auto screen = open();
    auto result = search(screen, QStringLiteral("恐龙蛋"));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->exhibitItem()->sid().longLongValue(), 27);
    EXPECT_EQ(result->view()->frame(), QRectF(0, -6, 754, 658));
    EXPECT_EQ(result->view()->superview(), screen->contentView().get());
    const auto& siblings = screen->contentView()->subviews();
    // A view's position among the content view's subviews; a missing view yields the end position.
    const auto index = [&](const platform::View* v) {
        return std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == v; }) -
               siblings.begin();
    };
    // The result view sits immediately before the tip list among the siblings.
    EXPECT_EQ(index(result->view().get()) + 1, index(screen->tipTableView().get()));

    // Return does what the button does.
    screen->searchTextField()->setText(QStringLiteral("独角兽"));
    screen->textFieldShouldReturn(*screen->searchTextField());
    // The no-result view fades in while the old result stays. After another 0.26 s the old result
    // is removed from its superview and dropped.
    EXPECT_TRUE(testsupport::waitFor([&] { return screen->noFoundView()->alpha() == 1.0; }));
    EXPECT_EQ(screen->resultVC(), result);
    clock.advance(0.26);
    EXPECT_EQ(screen->resultVC(), nullptr);
    EXPECT_EQ(result->view()->superview(), nullptr);
    // The snapshot waits until the clear button has fully faded in.
    EXPECT_TRUE(testsupport::waitFor([&] { return clearButtonShown(*screen); }));
    snapshot(QStringLiteral("VisualSearchViewController-nothing-found.png"));

    // The next result fades the no-result view out.
    search(screen, QStringLiteral("霸王龙"));
    // The earlier search ran on for 1.5 s, so by now the no-result view has faded out to zero.
    EXPECT_DOUBLE_EQ(screen->noFoundView()->alpha(), 0.0);
    ASSERT_NE(screen->resultVC(), nullptr);
    EXPECT_EQ(screen->resultVC()->exhibitItem()->sid().longLongValue(), 1);
    ASSERT_NE(screen->resultVC()->infoBt(), nullptr);
    const auto centre = screen->resultVC()->exhibitBt();
    // The centre button's icon loads on its own, so the snapshot waits until it has an image.
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return !centre->iconBt()->imageForState(platform::ControlState::Normal).isNull(); }));
    snapshot(QStringLiteral("VisualSearchViewController.png"));
}

TEST_F(VisualSearchViewControllerTest, ChoosingASuggestionShowsItAndASecondChoiceReplacesIt)
{
    auto screen = open();
    type(screen, QStringLiteral("龙"));
    waitForRequest(screen->requestKeyword());
    // At least two tips are needed, because rows 0 and 1 are both chosen below.
    ASSERT_GE(screen->tips().size(), 2);
    EXPECT_TRUE(testsupport::waitFor([&] { return clearButtonShown(*screen); }));
    snapshot(QStringLiteral("VisualSearchViewController-suggestions.png"));

    // The list's heading shows whole below where the top bar's area icon
    // hangs when it shows.
    navigation->setAreaName(QStringLiteral("未来之路"));
    navigation->setAreaIcon(platform::Image::named(QStringLiteral("未来之路.png")));
    const auto badge = navigation->areaIconView();
    ASSERT_TRUE(badge);
    // The badge's circle in window coordinates, the same space as the heading's text rectangle.
    const QRectF circle = badge->convertRect(badge->bounds(), nullptr);
    const auto heading = testsupport::findLabel(*screen->tipTableView(), QStringLiteral("你是否想找"));
    ASSERT_TRUE(heading);
    EXPECT_FALSE(testsupport::reachesIntoCircle(testsupport::textRectInWindow(*heading), circle.center(),
                                                circle.width() / 2));
    snapshot(QStringLiteral("VisualSearchViewController-suggestions-area.png"));

    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const ExhibitItemPtr chosen = screen->tips()[row];
        // Choosing a row puts the tip's name in the field, takes focus from it, and shows that
        // item. The second choice must replace the first, leaving a single child controller.
        screen->didSelectRowAtIndexPath(*screen->tipTableView(), platform::IndexPath::forRow(row, 0));
        EXPECT_EQ(screen->searchTextField()->text(), chosen->name());
        EXPECT_FALSE(screen->searchTextField()->isFirstResponder());
        EXPECT_TRUE(testsupport::waitFor([&] {
            return screen->resultVC() && screen->resultVC()->exhibitItem()->sid() == chosen->sid();
        }));
        EXPECT_EQ(screen->childViewControllers().size(), 1u);
        play(1.5);
    }
}

TEST_F(VisualSearchViewControllerTest, TheLastCentreIsShownAgainAndABrokenRecordOpensEmpty)
{
    {
        auto first = open();
        auto result = search(first, QStringLiteral("恐龙蛋"));
        ASSERT_NE(result, nullptr);
        pop();
    }
    auto again = open();
    // Reopening restores exhibit 27 from the stored record, without any search.
    EXPECT_TRUE(testsupport::waitFor([&] { return again->resultVC() != nullptr; }));
    EXPECT_EQ(again->resultVC()->exhibitItem()->sid().longLongValue(), 27);
    pop();

    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(ExhibitItem::kVisualSearchExhibitItem);
    // For each record that cannot be read, the screen opens with no result and sends no detail
    // request.
    const QByteArray broken[] = {QByteArray("not an archive"), QByteArray("\xa1\x63sid", 5)};
    for (const QByteArray& data : broken) {
        defaults.setObject(data, key);
        auto screen = open();
        settleCalls();
        clock.advance(1.0);
        EXPECT_EQ(screen->resultVC(), nullptr);
        EXPECT_EQ(screen->requestDetail(), nullptr);
        pop();
    }
    // A record without an id counts as none.
    ExhibitItem::storeVisualSearchExhibitItem(std::make_shared<ExhibitItem>());
    auto empty = open();
    EXPECT_EQ(empty->requestDetail(), nullptr);

    // The next result overwrites whatever was there.
    defaults.setObject(QByteArray("not an archive"), key);
    search(empty, QStringLiteral("孔子鸟"));
    ASSERT_NE(ExhibitItem::visualSearchExhibitItem(), nullptr);
    EXPECT_EQ(ExhibitItem::visualSearchExhibitItem()->sid().longLongValue(), 28);
}

TEST_F(VisualSearchViewControllerTest, LocatingHandsThePositionToTheMapAndLeaves)
{
    auto screen = open();
    auto result = search(screen, QStringLiteral("霸王龙"));
    ASSERT_NE(result, nullptr);
    // Locating hands the exhibit's floor, point, title, other name and icon to the handler exactly
    // once. After a second the fixture's root is back on top.
    testsupport::tap(*result->locateBt());
    EXPECT_TRUE(testsupport::waitFor([&] { return !located.empty(); }));
    ASSERT_EQ(located.size(), 1u);
    EXPECT_EQ(located[0]->floorCode().longLongValue(), 1);
    EXPECT_EQ(located[0]->pt(), QPointF(1083, 1137));
    EXPECT_EQ(located[0]->title(), QStringLiteral("霸王龙"));
    EXPECT_EQ(located[0]->relevanceName(), QStringLiteral("Tyrannosaurus"));
    EXPECT_EQ(located[0]->iconPath(), QStringLiteral("upload/exhibit/1.jpg"));
    clock.advance(1.0);
    EXPECT_EQ(top(), root.get());

    // Off display: the message, and the search stays.
    auto other = open();
    // This exhibit is not on display. Locating it shows a message in the result's view, adds
    // nothing to `located`, and leaves this screen on top.
    auto hidden = search(other, QStringLiteral("中华龙鸟"));
    ASSERT_NE(hidden, nullptr);
    testsupport::tap(*hidden->locateBt());
    EXPECT_TRUE(testsupport::waitFor([&] { return showsText(QStringLiteral("展品尚未公开展出"), hidden->view().get()); }));
    EXPECT_EQ(located.size(), 1u);
    EXPECT_EQ(top(), other.get());
}

TEST_F(VisualSearchViewControllerTest, WithoutAMapToTellTheScreenStays)
{
    auto screen = open(false);
    auto result = search(screen, QStringLiteral("霸王龙"));
    ASSERT_NE(result, nullptr);
    testsupport::tap(*result->locateBt());
    // The position is still fetched, but with no handler nothing is located and the screen stays.
    waitForAnswers(QStringLiteral("museum/app/museum/exhibits/1/position"));
    clock.advance(1.0);
    EXPECT_TRUE(located.empty());
    EXPECT_EQ(top(), screen.get());
}

TEST_F(VisualSearchViewControllerTest, TheKeyboardPushesTheFieldUpAndMakesRoomUnderTheList)
{
    auto screen = open();
    auto& center = platform::NotificationCenter::defaultCenter();
    // For a keyboard 352 tall, the list's bottom inset becomes 352 at once. Half a second later
    // the search scroll view has moved up to offset 74.
    const QRectF keyboard(0, 0, 1024, 352);
    center.post(platform::KeyboardWillShowNotification, nullptr,
                {{platform::KeyboardBoundsUserInfoKey, keyboard}});
    EXPECT_DOUBLE_EQ(screen->tipTableView()->contentInset().bottom, 352);
    clock.advance(0.5);
    EXPECT_EQ(screen->searchSV()->contentOffset(), QPointF(0, 74));
    // Hiding the keyboard resets the inset at once and the offset after the animation.
    center.post(platform::KeyboardWillHideNotification);
    EXPECT_EQ(screen->tipTableView()->contentInset(), platform::EdgeInsets());
    clock.advance(0.5);
    EXPECT_EQ(screen->searchSV()->contentOffset(), QPointF(0, 0));

    // Not on screen, not listening.
    pop();
    // After the pop the screen no longer observes keyboard notifications, so its inset stays zero.
    center.post(platform::KeyboardWillShowNotification, nullptr,
                {{platform::KeyboardBoundsUserInfoKey, keyboard}});
    EXPECT_EQ(screen->tipTableView()->contentInset(), platform::EdgeInsets());
}

TEST_F(VisualSearchViewControllerTest, FailedRequestsShowTheRequestsMessageAndKeepTheRest)
{
    const auto cases = requestFaults();
    auto first = std::make_shared<ExhibitItem>();
    // Exhibit 1 is the one whose detail request is made to fail below.
    first->setSid(model::Value(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing stored answers in the faults' place.
        QVDataManager::clearCache();
        // Faults and recorded requests from the previous pass are dropped, so each case starts
        // with a keyword request that succeeds.
        museum.clearFaults();
        museum.clearRequests();
        auto screen = open();
        type(screen, QStringLiteral("龙"));
        waitForRequest(screen->requestKeyword());
        const auto tips = screen->tips();
        ASSERT_FALSE(tips.isEmpty());
        // The faults are set only once the first tips have loaded.
        museum.setFault(kKeyword, c.fault);
        museum.setFault(QStringLiteral("museum/app/museum/exhibits/1"), c.fault);

        // Typing: the suggestions stay.
        type(screen, QStringLiteral("z"));
        waitForRequest(screen->requestKeyword());
        // A failed keystroke shows a message and keeps the tips and the slid-in list.
        EXPECT_FALSE(overlayTexts().empty());
        EXPECT_EQ(screen->tips(), tips);
        EXPECT_EQ(screen->tipTableView()->transform(), QTransform());
        clock.advance(3.0);

        // A detail that cannot be had: no result.
        screen->addResultWithExhibitItem(first);
        EXPECT_TRUE(testsupport::waitFor([&] { return screen->requestDetail()->isFinished(); }));
        settleCalls();
        EXPECT_FALSE(overlayTexts().empty());
        EXPECT_EQ(screen->resultVC(), nullptr);
        clock.advance(3.0);

        // The search button: the no-result view.
        screen->searchTextField()->setText(QStringLiteral("霸王龙"));
        screen->onSearchBt();
        EXPECT_TRUE(testsupport::waitFor([&] { return screen->requestKeyword()->isFinished(); }));
        settleCalls();
        EXPECT_FALSE(overlayTexts().empty());
        clock.advance(0.3);
        EXPECT_DOUBLE_EQ(screen->noFoundView()->alpha(), 1.0);
        clock.advance(3.0);
        // Each case opens a fresh screen after this pop.
        pop();
    }
}

TEST_F(VisualSearchViewControllerTest, LeavingCancelsTheLoadsButKeepsTheResult)
{
    auto screen = open();
    auto result = search(screen, QStringLiteral("霸王龙"));
    // The delay keeps the typing request unfinished, so pushing another controller finds it still
    // pending.
    museum.setFault(kKeyword, museumserver::Fault::delay(300));
    type(screen, QStringLiteral("龙"));
    const DataRequestPtr typing = screen->requestKeyword();
    ASSERT_NE(typing, nullptr);
    show(std::make_shared<platform::ViewController>());
    // Leaving cancels the pending request and forgets it. Back on screen, the earlier result
    // remains and no message shows for the cancellation.
    EXPECT_TRUE(typing->isCancelled());
    EXPECT_EQ(screen->requestKeyword(), nullptr);
    pop();
    EXPECT_EQ(screen->resultVC(), result);
    EXPECT_TRUE(overlayTexts().empty());
}

TEST_F(VisualSearchViewControllerTest, OnAKioskThePinyinKeyboardTypesTheSearch)
{
    // On for this test only, whatever it meets.
    struct KioskSetting {
        KioskSetting()
        {
            platform::UserDefaults::standardUserDefaults().setBool(true, platform::OnScreenKeyboard::kSettingKey);
        }
        ~KioskSetting()
        {
            platform::UserDefaults::standardUserDefaults().removeObjectForKey(platform::OnScreenKeyboard::kSettingKey);
            platform::NotificationCenter::defaultCenter().removeObserver(this);
        }
    } kiosk;
    QRectF announced;
    platform::NotificationCenter::defaultCenter().addObserver(
        platform::KeyboardWillShowNotification,
        [&](const platform::Notification& n) {
            // Records the frame that the show notification announces, which must equal the
            // keyboard's own frame.
            announced = n.userInfo.value(platform::KeyboardFrameEndUserInfoKey).toRectF();
        },
        &kiosk);
    auto screen = open();

    // Tapping the field brings up the on-screen keyboard in the fixture's window, with its Return
    // key titled "搜索".
    testsupport::tap(*screen->searchTextField());
    clock.advance(0.5);
    const auto keyboard = KeyboardApi::current();
    ASSERT_TRUE(keyboard);
    EXPECT_EQ(keyboard->window(), window.get());
    EXPECT_EQ(announced, keyboard->frame());
    EXPECT_EQ(KeyboardApi(*keyboard).key(platform::OnScreenKeyboard::Key::Return)->currentTitle(), QStringLiteral("搜索"));
    // Pinyin letters only compose: the candidates must include "恐龙", and no keyword request goes
    // out.
    for (const QChar letter : QStringLiteral("konglong")) {
        const auto key = KeyboardApi(*keyboard).keyForCharacter(QString(letter));
        ASSERT_TRUE(key);
        testsupport::tap(*key);
    }
    const int index = int(KeyboardApi(*keyboard).candidates().indexOf(QStringLiteral("恐龙")));
    ASSERT_GE(index, 0) << KeyboardApi(*keyboard).candidates().join(QLatin1Char(' ')).toStdString();
    settleCalls();
    EXPECT_EQ(countSeen(kKeyword), 0);
    testsupport::writeSnapshot(*window, QStringLiteral("VisualSearchViewController-pinyin-keyboard.png"));

    // Tapping the candidate commits the text and sends exactly one keyword request.
    testsupport::tap(*KeyboardApi(*keyboard).candidateButtons().at(size_t(index)));
    EXPECT_EQ(screen->searchTextField()->text(), QStringLiteral("恐龙"));
    waitForRequest(screen->requestKeyword());
    EXPECT_EQ(countSeen(kKeyword), 1);
    EXPECT_EQ(seen(kKeyword).query.value(QStringLiteral("key")), QStringLiteral("恐龙"));

    // The keyboard's search key searches as Return does (the download cache
    // answers the same keyword).
    const auto suggestions = screen->requestKeyword();
    testsupport::tap(*KeyboardApi(*keyboard).key(platform::OnScreenKeyboard::Key::Return));
    EXPECT_FALSE(screen->searchTextField()->isFirstResponder());
    ASSERT_NE(screen->requestKeyword(), suggestions);
    waitForRequest(screen->requestKeyword());
    clock.advance(0.5);
    EXPECT_FALSE(KeyboardApi::current());
}
