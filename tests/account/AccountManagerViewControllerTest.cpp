// The account editor: its form, validation, saving with and without a new
// portrait, the focused frame, the keyboard and the slides; and its password
// form.
#include "AccountScreenTest.h"
#include "OnScreenKeyboardTestApi.h"
#include "PickerSupport.h"
#include "PictureBombs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>

#include "account/AccountManagerViewController.h"
#include "account/PictureSelectViewController.h"
#include "account/UpdatePasswordViewController.h"
#include "personal/SystemInfoViewController.h"
#include "personal/SystemManagerViewController.h"

#include "app/Help.h"
#include "app/NoArrowPopoverBackgroundView.h"
#include "platform/ImageBudget.h"
#include "platform/OnScreenKeyboard.h"
#include "service/DataDownloadCache.h"

namespace {

// The account update call that the editor's save sends; tests count it and read its form back from
// the demo museum's log of requests.
const QString kUpdate = QStringLiteral("museum/app/museum/accounts/1/update");
// The picture upload that only a portrait chosen in the editor goes through; a portrait kept from
// the server never reaches it.
const QString kUpload = QStringLiteral("museum/api/museum/addImg/community");

// Before each test, signs in the visitor and hosts a fresh editor on the stored account; every
// answer the editor hands back through its completion callback is collected in `completed`, where
// a null entry means the editor was cancelled.
class AccountManagerViewControllerTest : public AccountScreenTest {
protected:
    void SetUp() override
    {
        AccountScreenTest::SetUp();
        // The editor reads the stored user when it is made, so the sign-in must come first or
        // there is no account to show.
        ASSERT_TRUE(signInVisitor());
        editor = std::make_shared<AccountManagerViewController>(QStringLiteral("AccountManagerViewController"),
                                                                DataManager::getUser());
        // Records each handover, so a test can count the callback's calls and tell a cancel (null)
        // from a save.
        editor->setOnComplete([this](UserPtr user) { completed.push_back(user); });
        // The host is kept so that tests can check the editor is still its child after a failed
        // save.
        parent = host(editor);
    }

    // `making`, where given, is how the picker makes what is sent, in place
    // of the screen's.
    void choosePortrait(const platform::Image& picture,
                        const std::optional<platform::PictureToSend::Making>& making = std::nullopt)
    {
        platform::ImagePickerController::setScriptedPick(picture);
        // ASSERT in a void helper only returns from the helper: the calling test goes on, and its
        // later expectations fail in its place.
        ASSERT_TRUE(openPhotoLibrary(making));
    }

    // The portrait button, then the chooser's photo library button: the
    // chooser, or none.
    std::shared_ptr<PictureSelectViewController> openPhotoLibrary(
        const std::optional<platform::PictureToSend::Making>& making = std::nullopt)
    {
        // Tapping the portrait opens the chooser popover; half a second on the test clock lets it
        // appear before its content is read.
        testsupport::tap(*editor->portraitBt());
        clock.advance(0.5);
        // If the popover holds anything but the chooser, the cast gives null and the helper ends
        // with null.
        auto chooser = std::dynamic_pointer_cast<PictureSelectViewController>(editor->popover()->contentViewController());
        if (!chooser)
            return nullptr;
        testsupport::tap(*chooser->localBt());
        // A `making` must reach the picker right after the tap and before the clock moves, because
        // advancing the clock lets the picker pick and go.
        if (making) {
            // Before the picker has appeared and picked.
            auto* picker = dynamic_cast<platform::ImagePickerController*>(chooser->presentedViewController());
            if (!picker)
                return nullptr;
            picker->setPictureToSend(making);
        }
        // A second on the clock lets the picker pick and the chooser hand the picture to the
        // editor.
        clock.advance(1.0);
        return chooser;
    }

    // Chooses the newest picture of the Pictures folder as the portrait, as
    // a finger would: true once the picker has gone.
    bool choosePortraitInLibrary()
    {
        auto chooser = openPhotoLibrary();
        if (!chooser)
            return false;
        auto* picker = dynamic_cast<platform::ImagePickerController*>(chooser->presentedViewController());
        // The picker is driven through its own library view on the test clock; false means it
        // could not pick, and the picker is left open.
        if (!picker || !testsupport::chooseInPictureLibrary(*picker, 0, clock))
            return false;
        clock.advance(1.0);
        // The picker is gone only once a pick was taken, so a picker still presented counts as a
        // failure.
        return !chooser->presentedViewController();
    }

    // A second editor whose server portrait the demo museum holds (the
    // first editor's came and the caches were emptied), hosted in `hostOut`.
    std::shared_ptr<AccountManagerViewController> editorAwaitingItsPortrait(
        std::shared_ptr<platform::ViewController>& hostOut)
    {
        // The first editor's portrait; waiting until it was requested ensures the fixture's editor
        // fetched it before the caches are emptied.
        const QString portrait = QStringLiteral("museum/upload/portrait/1.png");
        if (!waitForSeen(portrait))
            return nullptr;
        // Both storage policies are cleared, so neither the session cache nor the permanent one
        // can answer the second editor in place of the server.
        for (const int policy : {CacheForSessionDurationCacheStoragePolicy, CachePermanentlyCacheStoragePolicy})
            DataDownloadCache::sharedCache()->clearCachedResponsesForStoragePolicy(policy);
        // Holding the answer keeps the second editor's portrait request open until a test calls
        // releaseHeld.
        museum.setFault(portrait, museumserver::Fault::hold());
        auto second = std::make_shared<AccountManagerViewController>(QStringLiteral("AccountManagerViewController"),
                                                                     DataManager::getUser());
        hostOut = host(second);
        // One held request proves the second editor asked the server; if the cache had answered,
        // nothing is held and the helper gives null.
        if (!testsupport::waitFor([&] { return museum.heldCount() == 1; }))
            return nullptr;
        return second;
    }

    std::shared_ptr<AccountManagerViewController> editor;
    std::shared_ptr<platform::ViewController> parent;
    // One entry per completion callback; loops clear it at the start of each case, so counts refer
    // to that case only.
    std::vector<UserPtr> completed;
};

TEST_F(AccountManagerViewControllerTest, FormShowsTheAccountAndItsFields)
{
    // The label joins a fixed prefix with the account name; the account is shown, not offered as
    // an editable field.
    EXPECT_EQ(editor->accountLabel()->text(), QStringLiteral("账号：visitor"));
    EXPECT_EQ(editor->nickTextField()->text(), QStringLiteral("小游客"));
    EXPECT_EQ(editor->emailTextField()->text(), QStringLiteral("v1@example.org"));
    EXPECT_EQ(editor->mobilTextField()->text(), QStringLiteral("13800138000"));
    // The portrait request must reach the museum first; after that the button must leave the
    // placeholder, compared as whole images.
    ASSERT_TRUE(waitForSeen(QStringLiteral("museum/upload/portrait/1.png")));
    const auto placeholder = platform::Image::named(QStringLiteral("loading150.png")).qimage();
    EXPECT_TRUE(testsupport::waitFor([&] { return editor->portraitBt()->currentImage().qimage() != placeholder; }));
}

// Each row sets all three fields and taps save. When several checks fail, only the message of the
// last failing one shows: in the second row an empty nickname and a bad mobile show only the
// mobile message.
TEST_F(AccountManagerViewControllerTest, ValidationShowsTheLastFailingCheckAndSendsNothing)
{
    struct Row {
        const char* name;
        const char* nickname;
        const char* mail;
        const char* mobile;
        QString message;
    };
    const Row rows[] = {
        {"emptied nickname", "", "v1@example.org", "13800138000", QStringLiteral("请输入昵称")},
        {"emptied nickname and bad mobile", "", "v1@example.org", "1380013800x", QStringLiteral("请输入有效手机号码")},
        {"emptied e-mail", "小游客", "", "13800138000", QStringLiteral("请输入有效的Email")},
        {"e-mail without domain dot", "小游客", "v1@example", "13800138000", QStringLiteral("请输入有效的Email")},
        {"mobile of another network", "小游客", "v1@example.org", "12800138000", QStringLiteral("请输入有效手机号码")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        editor->nickTextField()->setText(QString::fromUtf8(row.nickname));
        editor->emailTextField()->setText(QString::fromUtf8(row.mail));
        editor->mobilTextField()->setText(QString::fromUtf8(row.mobile));
        testsupport::tap(*editor->saveBt());
        EXPECT_EQ(textsOn(editor->view().get()), QStringList{row.message});
        // The message is still up at 1.9 s and gone by 2.4 s, which bounds how long it shows.
        clock.advance(1.9);
        EXPECT_EQ(textsOn(editor->view().get()), QStringList{row.message});
        clock.advance(0.5);
        EXPECT_TRUE(textsOn(editor->view().get()).isEmpty());
        // What was typed stays in the edited record.
        EXPECT_EQ(editor->user()->mobile, QString::fromUtf8(row.mobile));
    }
    // No row reached the server, so the callback never fired.
    EXPECT_TRUE(completed.empty());

    // Cancelling after that hands back nothing and leaves the stored visitor.
    testsupport::tap(*editor->cancelBt());
    // Cancel calls back once with null; the stored user keeps the original mobile, though the
    // edited record holds the last row's.
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_FALSE(completed[0]);
    EXPECT_EQ(DataManager::getUser()->mobile, QStringLiteral("13800138000"));
    // settleCalls lets any queued request land before the log is read, so zero means nothing was
    // sent, not merely nothing yet.
    settleCalls();
    EXPECT_EQ(countSeen(kUpdate), 0);
}

// Runs twice on one editor: a save with only a new nickname, then one after choosing a portrait.
// The upload count, the update's portrait path and the handed-back user must all match the case
// that ran.
TEST_F(AccountManagerViewControllerTest, SaveUploadsOnlyAPortraitChosenHere)
{
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "new portrait" : "portrait kept");
        // The museum's log and the completion list are cleared for each pass, so the second pass's
        // counts are its own.
        museum.clearRequests();
        completed.clear();
        if (chosen)
            choosePortrait(portraitPicture(Qt::magenta));
        editor->nickTextField()->setText(chosen ? QStringLiteral("画家") : QStringLiteral("恐龙迷"));
        testsupport::tap(*editor->saveBt());
        // The callback marks the end of the save; settleCalls then lets the request log catch up
        // before it is read.
        ASSERT_TRUE(testsupport::waitFor([&] { return !completed.empty(); }));
        settleCalls();

        EXPECT_EQ(countSeen(kUpload), chosen ? 1 : 0);
        const auto update = seen(kUpdate);
        EXPECT_EQ(update.form.value("nickname"), chosen ? QStringLiteral("画家") : QStringLiteral("恐龙迷"));
        const QString path = update.form.value("portrait");
        // A new portrait's path is whatever the upload answered under upload/, so only its prefix
        // is checked; a kept portrait keeps the server's own path.
        if (chosen)
            EXPECT_TRUE(path.startsWith(QStringLiteral("upload/"))) << path.toStdString();
        else
            EXPECT_EQ(path, QStringLiteral("upload/portrait/1.png"));

        ASSERT_EQ(completed.size(), 1u);
        ASSERT_TRUE(completed[0]);
        // The handed-back user carries a picture only when one was chosen here; with the portrait
        // kept, portraitImage is null.
        EXPECT_EQ(completed[0]->portraitImage.isNull(), !chosen);
        EXPECT_EQ(completed[0]->portraitPath, path);
        // The stored user must agree with what the update sent: the same nickname and portrait
        // path.
        const UserPtr stored = DataManager::getUser();
        EXPECT_EQ(stored->nickname, update.form.value("nickname"));
        EXPECT_EQ(stored->portraitPath, path);
    }
}

// A portrait that does not go up, refused before anything of it is sent
// (no JPEG of it fits its bound: here one below any JPEG's headers) or
// failed at the museum, is not kept as the visitor's: the change goes
// through with the portrait there was, which is the one archived and
// shown. The portrait had stayed on the visitor's screens and in the
// archive, though nobody else could see it.
TEST_F(AccountManagerViewControllerTest, APortraitThatDoesNotGoUpIsNotKept)
{
    // `sent` says whether the upload reaches the museum. In the first case the picker is given a
    // bound that no JPEG of the picture fits, so nothing goes out. In the second the upload is
    // sent and the museum answers it with an error code.
    struct Case {
        const char* name;
        std::optional<platform::PictureToSend::Making> making;
        bool sent;
    };
    const Case cases[] = {
        {"no JPEG of it within its bound", platform::PictureToSend::Making{QSize(300, 300), 100}, false},
        {"failed at the museum", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        museum.clearRequests();
        museum.clearFaults();
        completed.clear();
        // The fault is set on the upload only, so the update itself still succeeds and the
        // callback fires with a user.
        if (c.sent)
            museum.setFault(kUpload, museumserver::Fault::withCode(-1, QStringLiteral("满")));
        choosePortrait(portraitPicture(Qt::magenta), c.making);
        testsupport::tap(*editor->saveBt());
        ASSERT_TRUE(testsupport::waitFor([&] { return !completed.empty(); }));
        settleCalls();
        EXPECT_EQ(countSeen(kUpload), c.sent ? 1 : 0);
        // In both cases the update carries the server path the visitor had, so the change goes
        // through with the old portrait.
        EXPECT_EQ(seen(kUpdate).form.value("portrait"), QStringLiteral("upload/portrait/1.png"));
        ASSERT_EQ(completed.size(), 1u);
        ASSERT_TRUE(completed[0]);
        // Neither the handed-back user nor the stored one keeps the chosen picture.
        EXPECT_TRUE(completed[0]->portraitImage.isNull());
        const UserPtr stored = DataManager::getUser();
        EXPECT_TRUE(stored->portraitImage.isNull());
        EXPECT_EQ(stored->portraitPath, QStringLiteral("upload/portrait/1.png"));
        // Moves the clock on by the request class's own failure interval before the next case
        // starts.
        clock.advance(DataRequest::kFailureSaidAgainAfter);
    }
}

// Four ways the update can fail: an error code with a message, a bare code, an unreadable body and
// a dropped connection. Each must leave the editor open, the typed nickname in place and the
// stored user untouched.
TEST_F(AccountManagerViewControllerTest, FailedSaveLeavesTheEditorOpen)
{
    const museumserver::Fault faults[] = {museumserver::Fault::withCode(-1, QStringLiteral("用户不存在")),
                                          museumserver::Fault::withCode(-2), museumserver::Fault::malformed(),
                                          museumserver::Fault::drop()};
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.code);
        museum.clearFaults();
        museum.clearRequests();
        museum.setFault(kUpdate, fault);
        editor->nickTextField()->setText(QStringLiteral("不会保存"));
        testsupport::tap(*editor->saveBt());
        ASSERT_TRUE(waitForSeen(kUpdate));
        // The failure must have been answered on the window before the editor's state is checked.
        ASSERT_TRUE(waitForAnswerOn(window.get()));
        EXPECT_TRUE(completed.empty());
        EXPECT_EQ(editor->nickTextField()->text(), QStringLiteral("不会保存"));
        EXPECT_EQ(DataManager::getUser()->nickname, QStringLiteral("小游客"));
        // The editor is still the child of the host made in SetUp, so it was not dismissed.
        EXPECT_EQ(editor->parentViewController(), parent.get());
        // Three seconds pass before the next fault is tried.
        clock.advance(3.0);
    }
}

// Typing puts the focus in a field: its frame gets a 2-point orange outline, and after the
// keyboard's half second the form is scrolled up by 208 points.
TEST_F(AccountManagerViewControllerTest, FocusedFrameIsOutlinedAndTheKeyboardLiftsTheForm)
{
    typeInto(editor->nickTextField(), QStringLiteral("x"));
    EXPECT_EQ(editor->nickView()->borderWidth(), 2.0);
    EXPECT_EQ(editor->nickView()->borderColor(), QColor(255, 84, 0));
    clock.advance(0.5);
    EXPECT_EQ(editor->sv()->contentOffset(), QPointF(0, 208));

    // Only the focused field's frame is outlined; moving the focus removes the outline of the one
    // before.
    typeInto(editor->emailTextField(), QStringLiteral("x"));
    EXPECT_EQ(editor->nickView()->borderWidth(), 0.0);
    EXPECT_EQ(editor->emailView()->borderWidth(), 2.0);

    // Hiding the keyboard scrolls back and closes an open popover.
    testsupport::tap(*editor->passwordBt());
    clock.advance(0.5);
    // The password popover opens with its current-password field focused, which takes the focus
    // from the e-mail field and so removes its outline.
    ASSERT_TRUE(editor->popover()->isPopoverVisible());
    auto form = std::dynamic_pointer_cast<UpdatePasswordViewController>(editor->popover()->contentViewController());
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->oldTextField()->isFirstResponder());
    EXPECT_EQ(editor->emailView()->borderWidth(), 0.0);
    // Resigning the password field hides the keyboard: the form scrolls back to zero and the
    // popover closes with it.
    form->oldTextField()->resignFirstResponder();
    clock.advance(0.5);
    EXPECT_EQ(editor->sv()->contentOffset(), QPointF(0, 0));
    EXPECT_FALSE(editor->popover()->isPopoverVisible());
}

// The portrait chooser opens as a 205 by 142 popover with its arrow pointing up; focusing a field
// closes it within half a second.
TEST_F(AccountManagerViewControllerTest, StartingToEditClosesThePortraitChooser)
{
    testsupport::tap(*editor->portraitBt());
    clock.advance(0.5);
    ASSERT_TRUE(editor->popover()->isPopoverVisible());
    EXPECT_EQ(editor->popover()->popoverContentSize(), QSizeF(205, 142));
    EXPECT_EQ(editor->popover()->popoverArrowDirection(), platform::PopoverArrowDirection::Up);
    editor->nickTextField()->becomeFirstResponder();
    clock.advance(0.5);
    EXPECT_FALSE(editor->popover()->isPopoverVisible());
}

// Attached, the fresh editor starts 658 points down, is part of the way up at 0.125 s and home by
// 0.275 s. Dismissed, it is still in the host's view at 0.2 s and gone by 0.3 s, so the slide away
// ends between those two times.
TEST_F(AccountManagerViewControllerTest, SlidesUpWhenAttachedAndAwayWhenDetached)
{
    auto fresh = std::make_shared<AccountManagerViewController>(QStringLiteral("AccountManagerViewController"),
                                                               DataManager::getUser());
    parent->view()->addSubview(fresh->view());
    parent->addChildViewController(fresh);
    EXPECT_EQ(fresh->view()->presentation().transform.dy(), 658);
    clock.advance(0.125);
    EXPECT_GT(fresh->view()->presentation().transform.dy(), 0);
    EXPECT_LT(fresh->view()->presentation().transform.dy(), 658);
    clock.advance(0.15);
    EXPECT_EQ(fresh->view()->presentation().transform.dy(), 0);

    Help::dismissViewController(fresh);
    clock.advance(0.2);
    EXPECT_EQ(fresh->view()->superview(), parent->view().get());
    clock.advance(0.1);
    EXPECT_EQ(fresh->view()->superview(), nullptr);
}

// Goes the visitor's way: from the personal screen to its summary to the editor, which saves a new
// nickname and a chosen cyan portrait. Once the editor has gone, the personal screen must show
// both.
TEST_F(AccountManagerViewControllerTest, SavedAccountRefreshesThePersonalScreen)
{
    navigation->popToRootViewControllerAnimated(false);
    auto screen = std::make_shared<SystemManagerViewController>();
    navigation->pushViewController(screen, false);
    clock.advance(1.0);
    // The personal screen's own portrait request must finish before the editor is opened, so none
    // of its answers is still to come.
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->requestPortrait() && screen->requestPortrait()->isFinished(); }));
    testsupport::tap(*screen->manageBt());
    auto summary = screen->systemInfoVC();
    auto opened = summary->accountManagerVC();
    ASSERT_TRUE(opened);
    const auto placeholder = platform::Image::named(QStringLiteral("loading150.png")).qimage();
    ASSERT_TRUE(testsupport::waitFor([&] { return opened->portraitBt()->currentImage().qimage() != placeholder; }));
    clock.advance(0.5);
    snapshot(QStringLiteral("AccountManagerViewController.png"));

    opened->nickTextField()->setText(QStringLiteral("新名字"));
    platform::ImagePickerController::setScriptedPick(portraitPicture(Qt::cyan));
    testsupport::tap(*opened->portraitBt());
    clock.advance(0.5);
    testsupport::tap(*std::dynamic_pointer_cast<PictureSelectViewController>(opened->popover()->contentViewController())->localBt());
    clock.advance(1.0);
    testsupport::tap(*opened->saveBt());
    // The summary drops its editor once the save completes, which is how the test knows the save
    // is done.
    ASSERT_TRUE(testsupport::waitFor([&] { return !summary->accountManagerVC(); }));
    EXPECT_EQ(screen->userName()->text(), QStringLiteral("新名字"));
    // The chosen picture shows at once.
    EXPECT_EQ(screen->userPortrait()->currentImage().qimage().pixelColor(5, 5), QColor(Qt::cyan));
    // Half a second more and the editor's view has left its superview, its slide away over.
    clock.advance(0.5);
    EXPECT_EQ(opened->view()->superview(), nullptr);
}

// A 300 by 200 magenta photograph: the editor takes its 200 by 200 square, read back here by size
// and by the centre pixel.
TEST_F(AccountManagerViewControllerTest, APortraitChosenInThePictureLibraryShowsOnThePortraitButton)
{
    QTemporaryDir pictures;
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::magenta);
    ASSERT_TRUE(photo.save(pictures.filePath("me.png")));
    // Points the picker at the temporary folder, so the library holds this one picture.
    platform::ImagePickerController::setPicturesFolderForTesting(pictures.path());
    ASSERT_TRUE(choosePortraitInLibrary());
    // The square the editor took, on the button.
    const QImage shown = editor->portraitBt()->currentImage().qimage();
    EXPECT_EQ(shown.size(), QSize(200, 200));
    EXPECT_EQ(shown.pixelColor(100, 100), QColor(Qt::magenta));
}

// A large picture of the library as the portrait: the editor holds what
// shows of it and its JPEG, not the picture, and the account archived as
// signed in keeps what shows. The archive had kept the whole picture (a PNG
// of 89 MB for a noisy one), and saving it had taken 390 MB. The largest
// the library gives is sent as it is; the square of a camera's photograph
// of 6000 x 4000, whose JPEG at full quality passes what an upload may
// take, is made smaller (on top of the photograph and its square, at three
// bytes a pixel, 45 MB) and goes up within the bound. A phone's photograph
// past the library's limit is read at a half and goes up as any other.
TEST_F(AccountManagerViewControllerTest, TheLargestPortraitIsHeldAndArchivedAsItShows)
{
    // `madeSmaller` says whether the sent JPEG must be scaled below the square the editor takes,
    // and `mostMB` is how much peak memory may grow.
    struct Case {
        const char* name;
        std::function<bool(const QString&)> write;
        int side; // of the square the editor takes
        bool madeSmaller;
        double mostMB;
    };
    // In the third case, 8000 x 6000 read at a half is 4000 x 3000, so the square the editor takes
    // has a side of 3000.
    const Case cases[] = {
        {"the largest square", testsupport::writeLargestLibraryPicture, testsupport::largestLibrarySide(), false,
         220},
        {"a camera's photograph",
         [](const QString& path) { return testsupport::writeGrainyPhotograph(path, QSize(6000, 4000), 6); }, 4000,
         true, 270},
        // Past the library's limit: read at a half (4000 x 3000).
        {"a phone's photograph of 48 million pixels",
         [](const QString& path) { return testsupport::writeSmoothPhotograph(path, QSize(8000, 6000)); }, 3000, false,
         220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        museum.clearRequests();
        completed.clear();
        QTemporaryDir pictures;
        ASSERT_TRUE(c.write(pictures.filePath("photo.jpg")));
        platform::ImagePickerController::setPicturesFolderForTesting(pictures.path());
        // Peak memory is measured from here on, across choosing, saving and the demo museum's
        // reading of the upload.
        testsupport::PeakMemory memory;
        ASSERT_TRUE(choosePortraitInLibrary());
        // Whatever the picture's size, the button shows 300 by 300.
        EXPECT_EQ(editor->portraitBt()->currentImage().qimage().size(), QSize(300, 300));
        testsupport::tap(*editor->saveBt());
        // A far longer wait than elsewhere: large pictures take long to encode and send.
        ASSERT_TRUE(testsupport::waitFor([&] { return !completed.empty(); }, 120000));
        settleCalls();
        // One picture at a time: the chosen one, then the demo museum's
        // reading of its upload in this process.
        EXPECT_LT(memory.grownMB(), c.mostMB);
        EXPECT_EQ(countSeen(kUpload), 1);
        EXPECT_EQ(DataManager::getUser()->portraitImage.shown.qimage().size(), QSize(300, 300));
        const QString path = seen(kUpdate).form.value("portrait");
        ASSERT_TRUE(path.startsWith(QStringLiteral("upload/visitor/"))) << path.toStdString();
        // The stored file's name is the part of the path after upload/visitor/, inside the
        // museum's upload directory.
        QFile stored(QDir(museum.uploadDir()).filePath(path.mid(QStringLiteral("upload/visitor/").size())));
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << stored.fileName().toStdString();
        // The file that went up fits within the upload limit.
        EXPECT_LE(stored.size(), DataManager::uploadLimit());
        const QSize sent = QImage::fromData(stored.readAll()).size();
        // The sent picture is square, smaller than the taken side only where the case says so, and
        // above three quarters of it: for the camera's square of 4000, wider than 3000 and
        // narrower than 4000.
        EXPECT_EQ(sent.width(), sent.height());
        EXPECT_EQ(sent.width() < c.side, c.madeSmaller);
        EXPECT_GT(sent.width(), c.side * 3 / 4);
    }
}

// The server's portrait answers only after the visitor chose one: the chosen
// one stays on the button, as it is the one a save sends.
TEST_F(AccountManagerViewControllerTest, AServerPortraitArrivingAfterAChoiceLeavesTheChosenOneShown)
{
    // The first editor's portrait is in; the second asks the server again.
    std::shared_ptr<platform::ViewController> lateParent;
    // The late editor takes the fixture's place, so choosePortrait and openPhotoLibrary act on it.
    auto late = editorAwaitingItsPortrait(lateParent);
    ASSERT_TRUE(late);
    editor = late;
    choosePortrait(portraitPicture(Qt::cyan));
    // The chosen picture shows before the server's answer is released.
    ASSERT_EQ(late->portraitBt()->currentImage().qimage().pixelColor(5, 5), QColor(Qt::cyan));

    // After the held answer is released, the museum's hold empties and the decoding pool finishes,
    // so the server's picture has been decoded and delivered before the button is checked again.
    museum.releaseHeld();
    // The answer comes back and is decoded on the pictures thread.
    ASSERT_TRUE(testsupport::waitFor([&] { return museum.heldCount() == 0; }));
    ASSERT_TRUE(testsupport::waitFor([] { return platform::pictureDecodingPool().waitForDone(0); }));
    settleCalls();
    EXPECT_EQ(late->portraitBt()->currentImage().qimage().pixelColor(5, 5), QColor(Qt::cyan));
}

// An editor that goes while the server's portrait is on its way ends that
// load: the request does not outlive it.
TEST_F(AccountManagerViewControllerTest, ThePortraitOnItsWayEndsWithTheEditor)
{
    std::shared_ptr<platform::ViewController> leavingParent;
    auto leaving = editorAwaitingItsPortrait(leavingParent);
    ASSERT_TRUE(leaving);
    // The test's own copy of the request outlives the editor, so its state can be read after the
    // editor has gone.
    const DataRequestPtr request = leaving->requestPortrait();
    ASSERT_TRUE(request);

    // Each owner lets go in turn: the parent link, the view, the navigation entry, the host, and
    // last the test's own pointer.
    leaving->removeFromParentViewController();
    leaving->view()->removeFromSuperview();
    navigation->popViewControllerAnimated(false);
    clock.advance(0.5);
    leavingParent.reset();
    leaving.reset();
    // Cancelled and finished: the request ended with the editor instead of running on.
    EXPECT_TRUE(request->isCancelled());
    EXPECT_TRUE(request->isFinished());
    // Empties the museum's hold, so no request is left waiting when the test ends.
    museum.releaseHeld();
}

// The password change call; counted to check that a form failing its checks sends nothing.
const QString kChange = QStringLiteral("museum/app/museum/accounts/1/changePwd");

// The password form, opened from the editor.
class UpdatePasswordViewControllerTest : public AccountManagerViewControllerTest {
protected:
    void SetUp() override
    {
        // Opens the password form from the editor's button; half a second lets the popover appear
        // before its content is taken.
        AccountManagerViewControllerTest::SetUp();
        testsupport::tap(*editor->passwordBt());
        clock.advance(0.5);
        form = std::dynamic_pointer_cast<UpdatePasswordViewController>(editor->popover()->contentViewController());
        ASSERT_TRUE(form);
    }

    // The first argument is the current password, the other two the new one and its repeat; the
    // update button is tapped once all three are set.
    void fill(const char* current, const char* fresh, const char* repeated)
    {
        form->oldTextField()->setText(QString::fromUtf8(current));
        form->password1TextField()->setText(QString::fromUtf8(fresh));
        form->password2TextField()->setText(QString::fromUtf8(repeated));
        testsupport::tap(*form->updateBt());
    }

    std::shared_ptr<UpdatePasswordViewController> form;
};

// The password form is a 400 by 280 popover without an arrow, its current-password field focused
// and all three fields masked.
TEST_F(UpdatePasswordViewControllerTest, OpensArrowlessUnderTheTopWithTheCurrentPasswordFocused)
{
    EXPECT_EQ(editor->popover()->popoverContentSize(), QSizeF(400, 280));
    EXPECT_TRUE(std::dynamic_pointer_cast<NoArrowPopoverBackgroundView>(editor->popover()->backgroundView()));
    EXPECT_TRUE(form->oldTextField()->isFirstResponder());
    for (const auto& field : {form->oldTextField(), form->password1TextField(), form->password2TextField()})
        EXPECT_TRUE(field->isSecureTextEntry());
    // Typed text makes the masking visible in the snapshot.
    form->oldTextField()->setText(QStringLiteral("museum123"));
    snapshot(QStringLiteral("UpdatePasswordViewController.png"));
}

// With the kiosk's on-screen keyboard up, each of the three fields, tapped in turn, and the update
// button must lie wholly between the window's top and the keyboard's top.
TEST_F(UpdatePasswordViewControllerTest, OnAKioskEachFieldAndTheButtonStayAboveTheKeyboard)
{
    using KeyboardApi = platform::OnScreenKeyboardTestApi;
    // Opened again, now with the kiosk's keyboard (the keyboard going
    // closes the form).
    form->oldTextField()->resignFirstResponder();
    // The form is closed before the kiosk keyboard is switched on, so that the reopened form meets
    // it from the start.
    clock.advance(0.5);
    ASSERT_FALSE(editor->popover()->isPopoverVisible());
    const testsupport::OnScreenKeyboardOn kiosk;
    testsupport::tap(*editor->passwordBt());
    clock.advance(0.5);
    form = std::dynamic_pointer_cast<UpdatePasswordViewController>(editor->popover()->contentViewController());
    ASSERT_TRUE(form);
    auto keyboard = KeyboardApi::current();
    ASSERT_TRUE(keyboard);
    // Each field gets half a second after its tap, so any lift of the screen has finished before
    // the positions are measured.
    for (const auto& field : {form->oldTextField(), form->password1TextField(), form->password2TextField()}) {
        testsupport::tap(*field);
        clock.advance(0.5);
        ASSERT_TRUE(field->isFirstResponder());
        for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>>{field, form->updateBt()}) {
            // Both rectangles are taken in the whole window's coordinates, in which the keyboard's
            // frame is compared with them.
            const QRectF at = v->convertRect(v->bounds(), nullptr);
            EXPECT_LE(at.bottom(), keyboard->frame().top());
            EXPECT_GE(at.top(), 0);
        }
    }
    // The keyboard's hide key takes it away; the form's scroll and the navigation view's shift
    // both return to rest.
    testsupport::tap(*KeyboardApi(*keyboard).key(platform::OnScreenKeyboard::Key::Hide));
    clock.advance(0.5);
    EXPECT_FALSE(KeyboardApi::current());
    EXPECT_EQ(editor->sv()->contentOffset(), QPointF(0, 0));
    EXPECT_TRUE(navigation->view()->transform().isIdentity());
}

// Unlike a resign, the kiosk keyboard's hide key keeps the form open with what was typed, and the
// form returns to the frame it has when opened without a keyboard.
TEST_F(UpdatePasswordViewControllerTest, OnAKioskTheKeyboardsHideKeyKeepsTheFormAndWhatWasTyped)
{
    using KeyboardApi = platform::OnScreenKeyboardTestApi;
    // Where the form opens with no keyboard up: by its 修改密码 button.
    const QRectF byItsButton = editor->popover()->popoverFrame();
    form->oldTextField()->resignFirstResponder();
    clock.advance(0.5);
    const testsupport::OnScreenKeyboardOn kiosk;
    testsupport::tap(*editor->passwordBt());
    clock.advance(0.5);
    form = std::dynamic_pointer_cast<UpdatePasswordViewController>(editor->popover()->contentViewController());
    ASSERT_TRUE(form);
    auto keyboard = KeyboardApi::current();
    ASSERT_TRUE(keyboard);
    ASSERT_TRUE(form->oldTextField()->isFirstResponder());
    // Types by tapping the key for each character, so the text arrives as a visitor's would.
    for (const QChar c : QStringLiteral("mus1")) {
        auto key = KeyboardApi(*keyboard).keyForCharacter(QString(c));
        ASSERT_TRUE(key);
        testsupport::tap(*key);
    }
    ASSERT_EQ(form->oldTextField()->text(), QStringLiteral("mus1"));

    testsupport::tap(*KeyboardApi(*keyboard).key(platform::OnScreenKeyboard::Key::Hide));
    clock.advance(0.5);
    EXPECT_FALSE(KeyboardApi::current());
    EXPECT_EQ(editor->sv()->contentOffset(), QPointF(0, 0));
    ASSERT_TRUE(editor->popover()->isPopoverVisible());
    EXPECT_EQ(editor->popover()->contentViewController(), form);
    EXPECT_EQ(form->oldTextField()->text(), QStringLiteral("mus1"));
    // The screen came back down, and the form with it.
    EXPECT_TRUE(navigation->view()->transform().isIdentity());
    EXPECT_EQ(editor->popover()->popoverFrame(), byItsButton);
}

// Each row fails a check, and as in the editor only the last failing check's message shows. All
// empty fails the current and new checks, and shows the new-password message. Empty, empty, new2
// fails the mismatch check too, and shows the mismatch message.
TEST_F(UpdatePasswordViewControllerTest, ChecksShowTheLastFailureAndSendNothing)
{
    struct Row {
        const char* current;
        const char* fresh;
        const char* repeated;
        QString message;
    };
    const Row rows[] = {
        {"", "", "", QStringLiteral("请输入新密码")},
        {"", "new1", "new1", QStringLiteral("请输入当前密码")},
        {"museum123", "new1", "new2", QStringLiteral("两次输入密码不一致")},
        {"", "", "new2", QStringLiteral("两次输入密码不一致")},
        {"museum123", "", "", QStringLiteral("请输入新密码")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        fill(row.current, row.fresh, row.repeated);
        EXPECT_EQ(textsOn(form->view().get()), QStringList{row.message});
        // The message is still up at 1.4 s and gone by 1.6 s; one more second passes before the
        // next row.
        clock.advance(1.4);
        EXPECT_EQ(textsOn(form->view().get()), QStringList{row.message});
        clock.advance(0.2);
        EXPECT_TRUE(textsOn(form->view().get()).isEmpty());
        clock.advance(1.0);
    }
    // The form is still open and the change call never reached the museum.
    EXPECT_TRUE(editor->popover()->isPopoverVisible());
    settleCalls();
    EXPECT_EQ(countSeen(kChange), 0);
}

// A valid change sends the account and MD5 digests of both passwords, shows the success message on
// the editor, closes the form and leaves the editor open.
TEST_F(UpdatePasswordViewControllerTest, AcceptedChangeClosesTheFormAndTellsTheEditor)
{
    const QString storedPassword = DataManager::getUser()->pwd;
    fill("museum123", "fossil42", "fossil42");
    ASSERT_TRUE(testsupport::waitFor([&] { return textsOn(editor->view().get()).contains(QStringLiteral("密码修改成功")); }));
    const auto change = seen(kChange);
    EXPECT_EQ(change.form.value("account"), QStringLiteral("visitor"));
    // The digest of the typed text is sent, never the text itself.
    EXPECT_EQ(change.form.value("srcPwd"), Help::md5(QStringLiteral("museum123")));
    EXPECT_EQ(change.form.value("newPwd"), Help::md5(QStringLiteral("fossil42")));
    clock.advance(0.5);
    EXPECT_FALSE(editor->popover()->isPopoverVisible());
    EXPECT_EQ(editor->parentViewController() != nullptr, true); // the editor stays
    // Counted from the form's closing, the success message is still up at 1.9 s and gone by 2.2 s.
    clock.advance(1.4);
    EXPECT_TRUE(textsOn(editor->view().get()).contains(QStringLiteral("密码修改成功")));
    clock.advance(0.3);
    EXPECT_FALSE(textsOn(editor->view().get()).contains(QStringLiteral("密码修改成功")));
    // The stored visitor is left as it was; the typed password is not kept.
    EXPECT_EQ(DataManager::getUser()->pwd, storedPassword);
}

// A wrong current password and three failures of the call; each must leave the form open, the new
// password still typed and no success message on the editor.
TEST_F(UpdatePasswordViewControllerTest, RefusedOrFailedChangeLeavesTheFormOpen)
{
    struct Row {
        const char* name;
        const char* current;
        std::optional<museumserver::Fault> fault;
    };
    // The accepted-change test shows museum123 is the current password, so museum124 is refused by
    // the museum itself, with no fault set.
    const Row rows[] = {
        {"wrong current password", "museum124", std::nullopt},
        {"code -2", "museum123", museumserver::Fault::withCode(-2)},
        {"malformed body", "museum123", museumserver::Fault::malformed()},
        {"dropped connection", "museum123", museumserver::Fault::drop()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        museum.clearFaults();
        museum.clearRequests();
        if (row.fault)
            museum.setFault(kChange, *row.fault);
        fill(row.current, "fossil42", "fossil42");
        ASSERT_TRUE(waitForSeen(kChange));
        ASSERT_TRUE(waitForAnswerOn(window.get()));
        clock.advance(0.5);
        EXPECT_TRUE(editor->popover()->isPopoverVisible());
        EXPECT_FALSE(textsOn(editor->view().get()).contains(QStringLiteral("密码修改成功")));
        EXPECT_EQ(form->password1TextField()->text(), QStringLiteral("fossil42"));
        // Three seconds pass before the next row, as in the editor's failure test.
        clock.advance(3.0);
    }
}

} // namespace
