/*
 * Tests PostViewController, the post composer shown in a 754 x 332 popover without an arrow. The
 * fixture scripts the image picker with a generated photo and reports a camera as available; it
 * presents each composer with counting submit and close callbacks and adds photos either by the
 * scripted pick or by choosing a file in a temporary Pictures folder. The tests cover the title
 * made from the text, the order of the input checks, digits-only points, each channel's post path
 * and fields, failures that keep the form, the four-photo strip and its deletions, the crop of a
 * library photo, sending with return, and the memory held while large pictures are chosen and
 * sent. TearDown undoes SetUp's picker settings and dismisses any popover left open.
 */
#include "CommunityTestSupport.h"

#include "community/PostViewController.h"
#include "community/ThumbButton.h"

#include "app/NoArrowPopoverBackgroundView.h"

#include "platform/ImagePicker.h"
#include "platform/OnScreenKeyboard.h"

#include "OnScreenKeyboardTestApi.h"
#include "PickerSupport.h"
#include "PictureBombs.h"
#include "TextInputSupport.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A photo as a camera gives it: 640 x 480, a sky over a field.
platform::Image photo(QColor ground)
{
    // Sky colour over the whole 640 x 480, a ground band from y 300 to 480, and a disc of radius
    // 60 at (480, 120), so known colours sit at known places once the photo is cropped.
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(150, 200, 240));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 300, 640, 180), ground);
    painter.setBrush(QColor(250, 220, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(480, 120), 60, 60);
    painter.end();
    return platform::Image::fromQImage(image);
}

// Colours a JPEG at full quality keeps of a plain area.
bool isNear(QColor got, QColor expected)
{
    // Allows 3 per channel, for JPEG loss on flat areas.
    return std::abs(got.red() - expected.red()) <= 3 && std::abs(got.green() - expected.green()) <= 3 &&
           std::abs(got.blue() - expected.blue()) <= 3;
}

class PostViewControllerTest : public CommunityScreenTest {
protected:
    void SetUp() override
    {
        CommunityScreenTest::SetUp();
        // Every pick returns this green-ground photo until a test clears the script.
        platform::ImagePickerController::setScriptedPick(photo(QColor(90, 160, 90)));
        platform::ImagePickerController::setCameraAvailableForTesting(true);
    }

    void TearDown() override
    {
        // The popover is dismissed before the base class tears down the window it was presented
        // in.
        if (popover)
            popover->dismissPopoverAnimated(false);
        platform::ImagePickerController::setScriptedPick(std::nullopt);
        platform::ImagePickerController::setCameraAvailableForTesting(std::nullopt);
        CommunityScreenTest::TearDown();
    }

    // In the hosts' popover: 754 x 332, no arrow, under the top of the screen.
    std::shared_ptr<PostViewController> show(std::shared_ptr<PostViewController> form, const QString& title = {})
    {
        // Kept in `composer` so that helpers act on the most recently shown form.
        composer = std::move(form);
        composer->setTitle(title);
        composer->setOnSubmit([this] { ++submitted; });
        composer->setOnClose([this] { ++closed; });
        popover = std::make_shared<platform::PopoverController>(composer);
        popover->setPopoverContentSize(QSizeF(754, 332));
        popover->setPopoverBackgroundViewClass<NoArrowPopoverBackgroundView>();
        // Presented from a 1024 x 20 strip at the top of the window, then half a second of virtual
        // time lets the presentation finish.
        popover->presentPopoverFromRect(QRectF(0, 0, 1024, 20), window.get(), platform::PopoverArrowDirection::Any,
                                        false);
        clock.advance(0.5);
        return composer;
    }

    std::shared_ptr<PostViewController> composerOf(int postType, InterestGroupItemPtr group = nullptr)
    {
        // The group is only used for interest-group posts; the other channels pass none.
        return std::make_shared<PostViewController>(QStringLiteral("PostViewController"), postType, std::move(group));
    }

    // Adds a photo from the library, as a finger would.
    void addPhoto()
    {
        testsupport::tap(*composer->photoAlbumBt());
        // With a scripted pick, the photo arrives within this second of virtual time.
        clock.advance(1.0);
    }

    // Chooses the newest picture of the Pictures folder in the library the
    // album button opens, as a finger would: true once the picker has gone.
    bool addPhotoFromPicturesFolder()
    {
        testsupport::tap(*composer->photoAlbumBt());
        clock.advance(1.0);
        // The picker is whatever the composer presents; if it is something else, the cast gives
        // null and the helper returns false.
        auto* picker = dynamic_cast<platform::ImagePickerController*>(composer->presentedViewController());
        if (!picker || !testsupport::chooseInPictureLibrary(*picker, 0, clock))
            return false;
        clock.advance(1.0);
        // True only once nothing is presented any more.
        return !composer->presentedViewController();
    }

    std::vector<double> thumbXs() const
    {
        std::vector<double> xs;
        // Thumbnail x positions in strip order.
        for (const auto& thumb : composer->thumbs())
            xs.push_back(thumb->frame().x());
        return xs;
    }

    int postsSent() const
    {
        int n = 0;
        for (const auto& r : museum.requests())
            n += r.method == "POST" && r.path.endsWith("/post") ? 1 : 0;
        return n;
    }

    std::shared_ptr<PostViewController> composer;
    std::shared_ptr<platform::PopoverController> popover;
    int submitted = 0;
    int closed = 0;
};

} // namespace

TEST_F(PostViewControllerTest, AnUntitledPostIsNamedAfterItsText)
{
    const QString dino = QString::fromUtf8("\xF0\x9F\xA6\x96"); // two UTF-16 units
    struct Case {
        const char* name;
        QString text;
        QString title;
    };
    // Worked cases: 10 units are kept as they are; 11 are cut to the first 10 and "..." is added.
    // In "123456789" followed by the pair, units 10 and 11 are the pair, so cutting at 10 would
    // split it and only 9 units are kept. In "12345678" followed by the pair, the pair ends at
    // unit 10 and is kept whole.
    const Case cases[] = {
        {"ten units stay whole", "恐龙骨架真的非常壮观", "恐龙骨架真的非常壮观"},
        {"eleven are cut to ten", "恐龙骨架真的非常壮观！", "恐龙骨架真的非常壮观..."},
        {"a pair of units at ten is not split", "123456789" + dino + "x", "123456789..."},
        {"a pair ending at ten stays", "12345678" + dino + "xy", "12345678" + dino + "..."},
        {"short", "好", "好"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PostViewController::titleFromText(c.text), c.title);
    }
}

TEST_F(PostViewControllerTest, TheLastFailingCheckGivesTheMessage)
{
    const UserPtr rich = signIn(1, 100);
    auto noScore = std::make_shared<User>(*rich);
    // A copy of the signed-in user with no score value at all.
    noScore->score = model::Value();
    struct Case {
        const char* name;
        QString text;
        UserPtr user;
        QString points;
        QString message; // null: good
    };
    // Checks run in the order text, sign-in, points, and the message comes from the last one that
    // fails. "No text and nobody signed in" gives the sign-in message, and an empty text with 101
    // points gives the points message. A null user and a user without an id both count as signed
    // out; a missing score counts as 0, and 0 points pass.
    const Case cases[] = {
        {"good", "问题", rich, "", QString()},
        {"points within the visitor's", "问题", rich, "100", QString()},
        {"no text", "", rich, "", "请输入正文"},
        {"no text and nobody signed in", "", nullptr, "", "请先登入"},
        {"nobody signed in and 5 points", "问题", nullptr, "5", "没有足够的积分"},
        {"more points than the visitor has", "", rich, "101", "没有足够的积分"},
        {"no points value counts as 0", "问题", noScore, "1", "没有足够的积分"},
        {"0 points always pass", "问题", noScore, "0", QString()},
        {"a user without an id is nobody", "问题", std::make_shared<User>(), "", "请先登入"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PostViewController::checkInput(c.text, c.user, c.points), c.message);
    }
}

TEST_F(PostViewControllerTest, PointsAreDigitsOnly)
{
    show(composerOf(3), QStringLiteral("专家来了"));
    // Channel 3 shows the expert view at alpha 1; the channel 7 composer later shows it at alpha
    // 0.
    EXPECT_EQ(composer->expertView()->alpha(), 1);
    auto& field = *composer->scoreTextField();
    const std::pair<const char*, bool> changes[] = {
        {"12", true}, {"12a", false}, {"a", false}, {"", true}, {" ", false}};
    for (const auto& [replacement, accepted] : changes) {
        SCOPED_TRACE(replacement);
        EXPECT_EQ(composer->shouldChangeCharactersInRange(field, {0, 0}, QString::fromUtf8(replacement)), accepted);
    }
    // The title field takes anything.
    EXPECT_TRUE(composer->shouldChangeCharactersInRange(*composer->titleTextField(), {0, 0}, QStringLiteral("12a")));
}

TEST_F(PostViewControllerTest, EachChannelSendsThroughItsOwnOperation)
{
    // Visitor 1 belongs to group 1.
    signIn(1, 120);
    auto group = std::make_shared<InterestGroupItem>();
    group->setSid(model::Value(1));
    struct Case {
        const char* name;
        int postType;
        InterestGroupItemPtr group;
        QString path;
        QMap<QString, QString> form; // besides title and text
    };
    const Case cases[] = {
        {"snapshot", 4, nullptr, "museum/app/complain/takingphoto/post", {{"userId", "1"}}},
        {"activity party", 2, nullptr, "museum/app/community/activityparty/post", {{"userId", "1"}}},
        {"expert question with points", 3, nullptr, "museum/app/community/specialist/post",
         {{"userId", "1"}, {"score", "20"}}},
        {"interest group", 1, group, "museum/app/community/interestgroup/1/post", {{"userId", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's counter carries over between cases, so it is reset before each case.
        submitted = 0;
        show(composerOf(c.postType, c.group));
        if (c.postType == 3)
            composer->scoreTextField()->setText(QStringLiteral("20"));
        composer->detailTextView()->setText(QStringLiteral("菊石化石的螺旋是怎么形成的？"));
        addPhoto();
        ASSERT_EQ(composer->picCount(), 1);
        testsupport::tap(*composer->submitBt());
        ASSERT_TRUE(waitUntil([&] { return submitted == 1; }));
        const auto sent = posted(c.path);
        // No title was typed, so the title comes from the text: its first ten units followed by
        // "...".
        EXPECT_EQ(sent.form.value("title"), "菊石化石的螺旋是怎么...");
        EXPECT_EQ(sent.form.value("postContent"), "菊石化石的螺旋是怎么形成的？");
        EXPECT_TRUE(sent.form.value("pics").startsWith("upload/visitor/"));
        for (auto it = c.form.begin(); it != c.form.end(); ++it)
            EXPECT_EQ(sent.form.value(it.key()), it.value()) << it.key().toStdString();
        // Requests are not cleared between cases and each case uploads one photo, so the upload
        // count is the case's index plus one.
        EXPECT_EQ(countSeen(QStringLiteral("museum/api/museum/addImg/community")), int(&c - cases) + 1);
        popover->dismissPopoverAnimated(false);
    }
}

TEST_F(PostViewControllerTest, NothingIsSentWithoutOnSubmitOrForAnotherChannel)
{
    signIn(1);
    show(composerOf(2));
    // Without an onSubmit block, a tap on submit sends nothing.
    composer->setOnSubmit(nullptr);
    composer->detailTextView()->setText(QStringLiteral("夜宿活动什么时候报名？"));
    testsupport::tap(*composer->submitBt());
    settleAnswers();
    EXPECT_EQ(postsSent(), 0);

    popover->dismissPopoverAnimated(false);
    // Channel 7 sends nothing, yet the tap on submit still takes the keyboard away.
    show(composerOf(7));
    EXPECT_EQ(composer->expertView()->alpha(), 0);
    composer->detailTextView()->setText(QStringLiteral("夜宿活动什么时候报名？"));
    composer->titleTextField()->becomeFirstResponder();
    testsupport::tap(*composer->submitBt());
    settleAnswers();
    EXPECT_EQ(postsSent(), 0);
    EXPECT_FALSE(composer->titleTextField()->isFirstResponder()) << "the keyboard went away";
}

TEST_F(PostViewControllerTest, TheChecksShowTheirMessageOnTheText)
{
    show(composerOf(3));
    composer->scoreTextField()->setText(QStringLiteral("5"));
    testsupport::tap(*composer->submitBt());
    // Nobody is signed in and 5 points are set, so, as in the check table, the points message wins
    // over the sign-in one. It shows on the text view after 0.3 seconds and has gone 2 seconds
    // later.
    clock.advance(0.3);
    EXPECT_EQ(shown(composer->detailTextView().get()), std::vector<QString>{"没有足够的积分"});
    clock.advance(2.0);
    EXPECT_TRUE(shown(composer->detailTextView().get()).empty());
    settleAnswers();
    EXPECT_EQ(postsSent(), 0);
}

TEST_F(PostViewControllerTest, AFailedPostKeepsTheComposerAsItWas)
{
    signIn(1);
    const QString path = QStringLiteral("museum/app/community/activityparty/post");
    const std::pair<const char*, museumserver::Fault> faults[] = {
        {"code -1", museumserver::Fault::withCode(-1, QStringLiteral("维护中"))},
        {"code -2", museumserver::Fault::withCode(-2, QStringLiteral("稍后"))},
        {"malformed", museumserver::Fault::malformed()},
        {"dropped", museumserver::Fault::drop()},
    };
    show(composerOf(2));
    composer->titleTextField()->setText(QStringLiteral("夜宿"));
    composer->detailTextView()->setText(QStringLiteral("下一期什么时候？"));
    addPhoto();
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        museum.setFault(path, fault);
        const int asked = countSeen(path);
        // Calls the submit handler directly, without a tap.
        composer->onSubmitBt();
        // Waits until this fault's request has reached the path, then lets it answer. The form,
        // its photo and the popover must all stay, and onSubmit is not called.
        ASSERT_TRUE(waitUntil([&] { return countSeen(path) > asked; }));
        settleAnswers();
        EXPECT_EQ(submitted, 0);
        EXPECT_EQ(composer->titleTextField()->text(), "夜宿");
        EXPECT_EQ(composer->detailTextView()->text(), "下一期什么时候？");
        EXPECT_EQ(composer->picCount(), 1);
        EXPECT_TRUE(popover->isPopoverVisible());
        // Settles between faults so the next case starts with no answer pending.
        settle();
    }
    // A failed upload sends no post.
    museum.clearFaults();
    museum.setFault(QStringLiteral("museum/api/museum/addImg/community"), museumserver::Fault::drop());
    const int asked = countSeen(path);
    composer->onSubmitBt();
    ASSERT_TRUE(waitUntil([&] { return countSeen(QStringLiteral("museum/api/museum/addImg/community")) >= 1; }));
    settleAnswers();
    // The upload failed, so the post path saw no new request.
    EXPECT_EQ(countSeen(path), asked);
    EXPECT_EQ(submitted, 0);
}

TEST_F(PostViewControllerTest, UpToFourPhotosAndRemovedOnesLeaveAtOnce)
{
    signIn(1);
    // Opened with a camera picture: it is the first photo.
    show(std::make_shared<PostViewController>(
             QStringLiteral("PostViewController"),
             platform::PictureToSend::make(photo(QColor(200, 120, 60)), PostViewController::pictureMaking())),
         QStringLiteral("随手拍"));
    // The channel is set after showing, on a composer built from a camera picture rather than a
    // channel number.
    composer->setPostType(4);
    EXPECT_EQ(composer->picCount(), 1);
    // In this composer the album button is hidden and the camera picture is already the first
    // thumbnail, at x 0.
    EXPECT_EQ(composer->photoAlbumBt()->alpha(), 0);
    EXPECT_EQ(thumbXs(), std::vector<double>{0});
    EXPECT_EQ(composer->titleLabel()->text(), "随手拍");
    EXPECT_TRUE(composer->titleTextField()->isFirstResponder());

    testsupport::tap(*composer->cameraBt());
    clock.advance(1.0);
    testsupport::tap(*composer->cameraBt());
    clock.advance(1.0);
    // Thumbnails are 110 wide with a 31-point gap, so they sit 141 apart: 0, 141 and 282.
    EXPECT_EQ(thumbXs(), (std::vector<double>{0, 141, 282}));
    composer->detailTextView()->setText(
        QStringLiteral("恐龙展厅的灯光很有氛围，霸王龙的影子投在墙上。"));
    clock.advance(0.5);
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("PostViewController-snapshot.png")));
    EXPECT_TRUE(communitytest::lookWarnings().isEmpty())
        << communitytest::lookWarnings().join("; ").toStdString();

    // The second of three goes: the third slides to 141 and takes tag 1.
    const auto third = composer->thumbs()[2];
    testsupport::tap(*composer->thumbs()[1]);
    clock.advance(0.5);
    ASSERT_TRUE(composer->deleteAlert() && composer->deleteAlert()->isVisible());
    EXPECT_EQ(composer->deleteAlert()->message(), "要删除这张照片吗?");
    EXPECT_EQ(composer->deleteAlert()->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(composer->deleteAlert()->buttonTitleAtIndex(1), "删除");
    composer->deleteAlert()->pressButtonAtIndex(1);
    // At once, while the thumbnail still fades: the post has two photos.
    EXPECT_EQ(composer->picCount(), 2);
    EXPECT_EQ(composer->thumbs().size(), 2u);
    EXPECT_EQ(third->tag(), 1);
    clock.advance(0.5);
    EXPECT_EQ(third->frame(), QRectF(141, 0, 110, 110));
    EXPECT_EQ(composer->thumbSV()->subviews().size(), 2u) << "the faded thumbnail left the strip";

    // Two more: the fifth does nothing.
    testsupport::tap(*composer->cameraBt());
    clock.advance(1.0);
    // After the removal two photos are left, so this one lands at 282 again.
    EXPECT_EQ(thumbXs(), (std::vector<double>{0, 141, 282}));
    testsupport::tap(*composer->cameraBt());
    clock.advance(1.0);
    EXPECT_EQ(composer->picCount(), 4);
    // At four photos the media browser refuses to start and returns false, and the count stays 4.
    EXPECT_FALSE(composer->startMediaBrowserFromViewController(composer.get(),
                                                               platform::ImagePickerSourceType::Camera));
    EXPECT_EQ(composer->picCount(), 4);

    // "取消" keeps the photo.
    testsupport::tap(*composer->thumbs()[0]);
    clock.advance(0.5);
    composer->deleteAlert()->pressButtonAtIndex(0);
    clock.advance(0.5);
    EXPECT_EQ(composer->picCount(), 4);

    // The photos go up in strip order with the post.
    composer->detailTextView()->setText(QStringLiteral("恐龙展厅"));
    testsupport::tap(*composer->submitBt());
    ASSERT_TRUE(waitUntil([&] { return submitted == 1; }));
    EXPECT_EQ(countSeen(QStringLiteral("museum/api/museum/addImg/community")), 4);
    // Each of the four photos is uploaded, and the post's pics field holds four commas.
    EXPECT_EQ(posted(QStringLiteral("museum/app/complain/takingphoto/post")).form.value("pics").count(','), 4);
}

TEST_F(PostViewControllerTest, APhotoChosenInThePictureLibraryBecomesAThumbnail)
{
    QTemporaryDir pictures;
    ASSERT_TRUE(photo(QColor(200, 60, 60)).qimage().save(pictures.filePath("dinosaur.png")));
    // The script is cleared so the picker reads the temporary folder instead.
    platform::ImagePickerController::setScriptedPick(std::nullopt);
    platform::ImagePickerController::setPicturesFolderForTesting(pictures.path());
    show(composerOf(4), QStringLiteral("随手拍"));
    ASSERT_TRUE(addPhotoFromPicturesFolder());
    ASSERT_EQ(composer->thumbs().size(), 1u);
    EXPECT_EQ(composer->picCount(), 1);
    // The photo's middle square, as the editor first puts it: sky over
    // field, held as the JPEG that is sent and a thumbnail of the strip's
    // size (two pixels a point), which the strip shows.
    const platform::PictureToSend kept = composer->thumbs()[0]->thumb();
    const QImage sent = QImage::fromData(kept.jpeg);
    // The middle square of 640 x 480 is 480 wide, from x 80 to 560. Pixel (240, 470) maps to
    // source (320, 470), in the ground; (10, 10) maps to (90, 10), in the sky and clear of the
    // disc.
    EXPECT_EQ(sent.size(), QSize(480, 480));
    EXPECT_TRUE(isNear(sent.pixelColor(240, 470), QColor(200, 60, 60)))
        << sent.pixelColor(240, 470).name().toStdString();
    EXPECT_TRUE(isNear(sent.pixelColor(10, 10), QColor(150, 200, 240))) << sent.pixelColor(10, 10).name().toStdString();
    const QImage thumb = kept.shown.qimage();
    // 220 pixels is the strip's 110 points at two pixels a point.
    EXPECT_EQ(thumb.size(), QSize(220, 220));
    // The thumbnail is compared exactly, since only the JPEG is allowed loss.
    EXPECT_EQ(thumb.pixelColor(110, 215), QColor(200, 60, 60));
    EXPECT_EQ(thumb.pixelColor(5, 5), QColor(150, 200, 240));
    EXPECT_EQ(composer->thumbs()[0]->currentImage(), kept.shown);
}

TEST_F(PostViewControllerTest, OnAKioskTheReturnKeySaysItSends)
{
    using KeyboardApi = platform::OnScreenKeyboardTestApi;
    // Keeps the on-screen keyboard on for this test's scope.
    const testsupport::OnScreenKeyboardOn kiosk;
    signIn(1);
    show(composerOf(2));
    struct Row {
        const char* name;
        std::shared_ptr<platform::View> input;
    };
    const Row rows[] = {{"the title", composer->titleTextField()}, {"the text", composer->detailTextView()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The text is set each round so the checks pass and the return key can send.
        composer->detailTextView()->setText(QStringLiteral("下周见"));
        testsupport::tap(*row.input);
        clock.advance(0.3);
        ASSERT_TRUE(row.input->isFirstResponder());
        auto keyboard = KeyboardApi::current();
        ASSERT_TRUE(keyboard);
        const auto returnKey = KeyboardApi(*keyboard).key(platform::OnScreenKeyboard::Key::Return);
        EXPECT_EQ(returnKey->currentTitle(), QStringLiteral("发送"));
        const int before = submitted;
        testsupport::tap(*returnKey);
        ASSERT_TRUE(waitUntil([&] { return submitted == before + 1; }));
        // Sending leaves the text as it was.
        EXPECT_EQ(composer->detailTextView()->text(), QStringLiteral("下周见"));
        clock.advance(0.5);
    }
}

TEST_F(PostViewControllerTest, ReturnSendsAndCloseAsksTheHost)
{
    signIn(1);
    show(composerOf(2));
    composer->detailTextView()->setText(QStringLiteral("下周见"));
    // Return in the text is not typed: it sends.
    EXPECT_FALSE(composer->shouldChangeTextInRange(*composer->detailTextView(), {3, 0}, QStringLiteral("\n")));
    ASSERT_TRUE(waitUntil([&] { return submitted == 1; }));
    EXPECT_EQ(composer->detailTextView()->text(), "下周见");
    // Return in the title sends too.
    composer->titleTextField()->becomeFirstResponder();
    testsupport::pressReturn();
    ASSERT_TRUE(waitUntil([&] { return submitted == 2; }));

    testsupport::tap(*composer->closeBt());
    EXPECT_EQ(closed, 1);
    // With no close block, a tap on close leaves the counter at 1.
    composer->setOnClose(nullptr);
    testsupport::tap(*composer->closeBt());
    EXPECT_EQ(closed, 1);
}

// A composer holds what it shows of its photos and what it sends, not the
// photos: four of the largest pictures the library gives (a square of 5792
// x 5792, 128 MB of pixels each), chosen one after another and sent with
// the post, take about one of them, which is held only while it is chosen.
// A photograph whose JPEG at full quality (14 MB) passes what an upload may
// take is made smaller meanwhile, on top of it (some 4100 x 4100 at three
// bytes a pixel, 50 MB), and goes up within the bound. Held whole, the
// four had taken 524 MB by the fourth. Four phone's photographs past the
// library's limit (8000 x 6000) are read at a half and go up as any other.
TEST_F(PostViewControllerTest, FourOfTheLargestPicturesTakeAboutOneFromChoosingToSending)
{
    signIn(1);
    const int side = testsupport::largestLibrarySide();
    struct Case {
        const char* name;
        std::function<bool(const QString&)> write;
        int side; // of the square the editor takes
        bool madeSmaller;
        double mostMB;
    };
    // The side is the square the editor crops. The phone photograph is read at half size, 4000 x
    // 3000, so its square is 3000. The made-smaller case may grow by more, because its smaller
    // copy is held on top of the chosen picture.
    const Case cases[] = {
        {"sent as it is", testsupport::writeLargestLibraryPicture, side, false, 220},
        {"made smaller",
         [side](const QString& path) { return testsupport::writeGrainyPhotograph(path, QSize(side, side), 2); }, side,
         true, 270},
        // Past the library's limit: read at a half (4000 x 3000).
        {"a phone's photograph of 48 million pixels",
         [](const QString& path) { return testsupport::writeSmoothPhotograph(path, QSize(8000, 6000)); }, 3000, false,
         220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir pictures;
        ASSERT_TRUE(c.write(pictures.filePath("largest.jpg")));
        platform::ImagePickerController::setScriptedPick(std::nullopt);
        platform::ImagePickerController::setPicturesFolderForTesting(pictures.path());
        submitted = 0;
        // Requests are cleared so the upload count below covers this case only.
        museum.clearRequests();
        show(composerOf(4), QStringLiteral("随手拍"));
        // Measures memory growth from here through choosing and sending.
        testsupport::PeakMemory memory;
        for (int i = 0; i < PostViewController::kMaxPhotos; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(addPhotoFromPicturesFolder());
            ASSERT_EQ(composer->thumbs().size(), size_t(i + 1));
            const platform::PictureToSend kept = composer->thumbs().back()->thumb();
            EXPECT_EQ(kept.pixels, QSize(c.side, c.side));
            EXPECT_EQ(kept.shown.qimage().size(), QSize(220, 220));
            EXPECT_FALSE(kept.jpeg.isEmpty());
            EXPECT_LE(kept.jpeg.size(), DataManager::uploadLimit());
            // The sent picture is narrower than the crop exactly in the case expected to be made
            // smaller, and it stays square.
            EXPECT_EQ(kept.sentPixels.width() < c.side, c.madeSmaller);
            EXPECT_EQ(kept.sentPixels.width(), kept.sentPixels.height());
        }
        composer->detailTextView()->setText(QStringLiteral("恐龙展厅"));
        testsupport::tap(*composer->submitBt());
        ASSERT_TRUE(waitUntil([&] { return submitted == 1; }));
        // Growth must stay under the case's bound: 220 MB, or 270 MB for the picture made smaller.
        EXPECT_LT(memory.grownMB(), c.mostMB);
        // One upload for each photo in the composer's limit.
        EXPECT_EQ(countSeen(QStringLiteral("museum/api/museum/addImg/community")), PostViewController::kMaxPhotos);
        popover->dismissPopoverAnimated(false);
        clock.advance(0.5);
    }
}
