#include "platform/CollectionView.h"
#include "platform/ImagePicker.h"
#include "platform/Label.h"
#include "platform/PictureLibrary.h"
#include "platform/ShareService.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "ConsoleCapture.h"
#include "PickerSupport.h"
#include "PictureBombs.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace platform;

namespace {

struct PickRecorder : ImagePickerControllerDelegate {
    std::vector<ImagePickerInfo> picked;
    int cancels = 0;
    void didFinishPickingMediaWithInfo(ImagePickerController& picker, const ImagePickerInfo& info) override
    {
        picked.push_back(info);
        picker.presentingViewController()->dismissViewController(false);
    }
    void imagePickerControllerDidCancel(ImagePickerController& picker) override
    {
        ++cancels;
        picker.presentingViewController()->dismissViewController(true);
    }
};

class PickerTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    PickRecorder recorder;

    void SetUp() override
    {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        ImagePickerController::setScriptedPick(std::nullopt);
        ImagePickerController::setCameraAvailableForTesting(std::nullopt);
    }
    std::shared_ptr<ImagePickerController> present(ImagePickerSourceType source)
    {
        auto picker = std::make_shared<ImagePickerController>();
        picker->setSourceType(source);
        picker->setAllowsEditing(true);
        picker->setDelegate(&recorder);
        root->presentViewController(picker, true);
        clock.advance(1.0);
        return picker;
    }
};

} // namespace

TEST_F(PickerTest, TheCameraIsUnavailableUnlessConfigured)
{
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
    UserDefaults::standardUserDefaults().setBool(true, ImagePickerController::kCameraAvailableKey);
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
    ImagePickerController::setCameraAvailableForTesting(false);
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
    UserDefaults::standardUserDefaults().removeObjectForKey(ImagePickerController::kCameraAvailableKey);
    UserDefaults::standardUserDefaults().synchronize();
}

TEST_F(PickerTest, AScriptedPictureReachesDidFinishWithItsEditedCut)
{
    QImage q(300, 200, QImage::Format_ARGB32);
    q.fill(Qt::green);
    ImagePickerController::setScriptedPick(Image::fromQImage(q));
    ImagePickerController::setCameraAvailableForTesting(true);
    auto picker = present(ImagePickerSourceType::Camera);
    ASSERT_EQ(recorder.picked.size(), 1u);
    EXPECT_EQ(recorder.picked[0].originalImage.size(), QSizeF(300, 200));
    EXPECT_EQ(recorder.picked[0].editedImage.size(), QSizeF(200, 200));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(PickerTest, NoPictureIsACancel)
{
    ImagePickerController::setScriptedPick(Image());
    present(ImagePickerSourceType::PhotoLibrary);
    EXPECT_EQ(recorder.cancels, 1);
    EXPECT_TRUE(recorder.picked.empty());
}

namespace {

QImage twoColoured(int width, int height, QColor left, QColor right)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(left);
    QPainter painter(&image);
    painter.fillRect(QRect(width / 2, 0, width - width / 2, height), right);
    return image;
}

// The visitor's Pictures folder, of the test's own.
class PictureLibraryTest : public PickerTest {
protected:
    QTemporaryDir pictures;
    QTemporaryDir outside;

    void SetUp() override
    {
        PickerTest::SetUp();
        ImagePickerController::setPicturesFolderForTesting(pictures.path());
    }
    void TearDown() override
    {
        ImagePickerController::setPicturesFolderForTesting(QString());
        PickerTest::TearDown();
    }
    // A picture `age` seconds old.
    void write(const QString& name, const QImage& image, int age = 0)
    {
        ASSERT_TRUE(image.save(pictures.filePath(name)));
        QFile file(pictures.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
    }
    std::shared_ptr<ImagePickerController> open()
    {
        auto picker = present(ImagePickerSourceType::PhotoLibrary);
        ImagePickerTestApi api(*picker);
        EXPECT_TRUE(testsupport::waitFor([&] { return api.library() && api.library()->isListed(); }));
        clock.advance(0.1);
        return picker;
    }
    // Waits until every picture in view has its thumbnail or is refused.
    bool thumbnailsSettled(ImagePickerController& picker)
    {
        ImagePickerTestApi api(picker);
        return testsupport::waitFor([&] {
            clock.advance(0);
            for (const IndexPath& shown : api.grid().indexPathsForVisibleItems()) {
                const int item = shown.item();
                if (api.library()->thumbnailAt(item).isNull() && !api.library()->isRefused(item))
                    return false;
            }
            return true;
        });
    }
    std::vector<QString> listedNames(ImagePickerController& picker)
    {
        ImagePickerTestApi api(picker);
        std::vector<QString> names;
        for (int i = 0; i < api.library()->count(); ++i)
            names.push_back(QFileInfo(api.library()->pathAt(i)).fileName());
        return names;
    }
    void tapItem(ImagePickerController& picker, int item)
    {
        ImagePickerTestApi api(picker);
        auto cell = api.grid().cellForItemAtIndexPath(IndexPath::forItem(item, 0));
        ASSERT_NE(cell, nullptr);
        testsupport::tap(*cell);
        clock.advance(0.1);
    }
    // Waits until `condition` holds, taking in meanwhile what the
    // library's threads hand back.
    bool waitUntil(const std::function<bool()>& condition)
    {
        return testsupport::waitFor([&] {
            clock.advance(0);
            return condition();
        });
    }
    // Waits until the delegate holds a picture.
    bool waitForPick()
    {
        return waitUntil([&] { return !recorder.picked.empty(); });
    }
    // Taps the first picture and waits for the editor.
    bool editFirst(ImagePickerController& picker)
    {
        ImagePickerTestApi api(picker);
        if (!thumbnailsSettled(picker))
            return false;
        tapItem(picker, 0);
        return waitUntil([&] { return api.isEditing(); });
    }
    // Takes the first picture's square as the editor first puts it, and
    // waits until the delegate holds it, alone.
    bool takeFirst(ImagePickerController& picker)
    {
        if (!editFirst(picker))
            return false;
        testsupport::tap(ImagePickerTestApi(picker).chooseBt());
        if (!waitForPick())
            return false;
        clock.advance(1.0);
        return recorder.picked.size() == 1;
    }
};

} // namespace

TEST_F(PictureLibraryTest, ShowsThePicturesOfThePicturesFolderNewestFirstAsThumbnails)
{
    write("old.png", twoColoured(400, 300, Qt::red, Qt::red), 300);
    write("new.jpg", twoColoured(300, 400, Qt::blue, Qt::blue), 10);
    write("middle.bmp", twoColoured(50, 40, Qt::green, Qt::green), 100);
    auto picker = open();
    ImagePickerTestApi api(*picker);
    EXPECT_EQ(listedNames(*picker), (std::vector<QString>{"new.jpg", "middle.bmp", "old.png"}));
    ASSERT_TRUE(thumbnailsSettled(*picker));
    const QColor expected[] = {Qt::blue, Qt::green, Qt::red};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QImage thumbnail = api.library()->thumbnailAt(i).qimage();
        // A centred square, no larger than the picture.
        EXPECT_EQ(thumbnail.width(), thumbnail.height());
        EXPECT_LE(thumbnail.width(), 248);
        EXPECT_LT(std::abs(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2).hue() -
                           expected[i].hue()), 8);
    }
    EXPECT_TRUE(api.emptyTitle().isHidden());
    // The library covers the screen: nothing of the folders behind it, no
    // field to type a name into, and 取消 is its only button.
    const QImage shot = window->snapshot();
    EXPECT_EQ(shot.pixelColor(512, 20), QColor(247, 247, 247));
    testsupport::writeSnapshot(*window, "ImagePickerController-library.png");

    testsupport::tap(api.cancelBt());
    clock.advance(1.0);
    EXPECT_EQ(recorder.cancels, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// Thumbnails over their bound in bytes: the least recently used goes, and is
// made again when asked.
TEST(PictureLibraryThumbnails, OverTheirBoundTheLeastRecentlyUsedGoes)
{
    QTemporaryDir dir;
    QImage picture(2048, 2048, QImage::Format_RGB32); // a thumbnail of 16 MB each
    for (int i = 0; i < 3; ++i) {
        picture.fill(QColor(80 * i, 0, 0));
        ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("p%1.png").arg(i))));
    }
    const auto library = PictureLibrary::open(dir.path(), 2048);
    ASSERT_TRUE(testsupport::waitFor([&] { return library->isListed(); }));
    ASSERT_EQ(library->count(), 3);
    const auto made = [&](int index) {
        library->requestThumbnail(index);
        return testsupport::waitFor([&] { return !library->thumbnailAt(index).isNull(); });
    };
    ASSERT_TRUE(made(0) && made(1) && made(2));
    ASSERT_GT(3 * library->thumbnailAt(2).qimage().sizeInBytes(), PictureLibrary::kThumbnailCacheBytes);
    EXPECT_TRUE(library->thumbnailAt(0).isNull());
    EXPECT_FALSE(library->thumbnailAt(1).isNull()); // a use: 2 is now the oldest
    ASSERT_TRUE(made(0));
    EXPECT_TRUE(library->thumbnailAt(2).isNull());
    EXPECT_FALSE(library->thumbnailAt(1).isNull());
    PictureLibrary::waitForPool();
}

// A JPEG past the limit, as current cameras and phones make them (48 to 200
// million pixels), is read at a half, a quarter or an eighth of its size,
// the first that fits, and is then a picture as any other: a thumbnail, and
// its pixels averaged from the picture's, turned as its orientation says.
// Reading it takes the smaller picture's pixels and the file, no more. A
// header that declares more than its data holds (a JPEG of 16 x 16 saying
// 40000 x 30000) is read at that size all the same, in grey, within the
// same bound. Only a picture that no such reading brings within the limit
// is refused, with the one line of a picture too large: a PNG past it, a
// JPEG past it even at an eighth, and one whose decoder would hold the
// coefficients of its whole picture (progressive) past what a picture's
// decoding may take.
TEST(PictureLibraryPhotographs, APhotographPastTheLimitIsReadAtAHalfAQuarterOrAnEighth)
{
    QTemporaryDir dir;
    const QSize phone(8000, 6000);
    const QSize justPast(8193, 4097); // sides that a half does not divide
    ASSERT_TRUE(testsupport::writeSmoothPhotograph(dir.filePath("phone.jpg"), phone));
    ASSERT_TRUE(testsupport::writeSmoothPhotograph(dir.filePath("just past.jpg"), justPast));
    QByteArray upright;
    {
        QFile file(dir.filePath("phone.jpg"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        upright = testsupport::jpegWithOrientation(file.readAll(), 6);
    }
    struct Row {
        const char* name;
        QByteArray bytes; // empty: the file written above
        QSize declared;
        QSize read; // empty: refused
        int turned = 0; // orientation 6
    };
    const Row rows[] = {
        {"phone.jpg", {}, phone, QSize(4000, 3000)},
        {"just past.jpg", {}, justPast, QSize(4096, 2048)},
        {"upright.jpg", upright, phone, QSize(3000, 4000), 6},
        {"108 million.jpg", testsupport::jpegDeclaring(QSize(12000, 9000)), QSize(12000, 9000), QSize(6000, 4500)},
        {"200 million.jpg", testsupport::jpegDeclaring(QSize(16320, 12240)), QSize(16320, 12240), QSize(4080, 3060)},
        {"an eighth.jpg", testsupport::jpegDeclaring(QSize(40000, 30000)), QSize(40000, 30000), QSize(5000, 3750)},
        {"past an eighth.jpg", testsupport::jpegDeclaring(QSize(46400, 46400)), QSize(46400, 46400), QSize()},
        {"a png.png", testsupport::pngDeclaring(phone), phone, QSize()},
        {"progressive.jpg", testsupport::jpegDeclaring(QSize(16320, 12240), true), QSize(16320, 12240), QSize()},
    };
    for (const Row& row : rows) {
        if (!row.bytes.isEmpty()) {
            ASSERT_TRUE(testsupport::writeFile(dir.filePath(row.name), row.bytes));
        }
    }
    const auto library = PictureLibrary::open(dir.path(), 248);
    ASSERT_TRUE(testsupport::waitFor([&] { return library->isListed(); }));
    ASSERT_EQ(library->count(), int(std::size(rows)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int index = 0;
        while (index < library->count() && QFileInfo(library->pathAt(index)).fileName() != row.name)
            ++index;
        ASSERT_LT(index, library->count());
        testsupport::ConsoleCapture console;
        testsupport::PeakMemory memory;
        std::optional<Image> read;
        library->readPicture(index, [&](const Image& picture) { read = picture; });
        ASSERT_TRUE(testsupport::waitFor([&] { return read.has_value(); }));
        const double fileMB = double(QFileInfo(library->pathAt(index)).size()) / (1 << 20);
        if (row.read.isEmpty()) {
            EXPECT_TRUE(read->isNull());
            EXPECT_EQ(library->refusalAt(index), PictureLibrary::Refusal::TooLarge);
            const auto warnings = console.warnings();
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(QStringLiteral("declares %1 x %2 pixels")
                                           .arg(row.declared.width())
                                           .arg(row.declared.height())
                                           .toStdString()),
                      std::string::npos)
                << warnings[0];
            EXPECT_LT(memory.grownMB(), fileMB + 16);
            library->requestThumbnail(index);
            EXPECT_TRUE(library->thumbnailAt(index).isNull());
            continue;
        }
        const QImage pixels = read->qimage();
        ASSERT_EQ(pixels.size(), row.read);
        EXPECT_EQ(read->size(), QSizeF(row.read));
        EXPECT_TRUE(console.warnings().empty());
        // The smaller picture's pixels (and their copy as the orientation
        // turns them), the file, and the decoder's rows.
        const double pixelsMB = double(pixels.sizeInBytes()) / (1 << 20);
        EXPECT_LT(memory.grownMB(), (row.turned ? 2 : 1) * pixelsMB + fileMB + 16);
        if (row.bytes.isEmpty() || row.turned) {
            // Each pixel the mean of the picture's it covers: the photograph's
            // smooth colours where they are (JPEG keeps them within a few
            // levels).
            for (const QPoint at : {QPoint(0, 0), QPoint(pixels.width() / 3, pixels.height() / 2),
                                    QPoint(pixels.width() - 1, pixels.height() - 1)}) {
                SCOPED_TRACE(testing::Message() << at.x() << ", " << at.y());
                // Where the picture's pixel lies in the photograph as written.
                const QPoint written = row.turned ? QPoint(at.y(), pixels.width() - 1 - at.x()) : at;
                const int reduction = row.declared.width() / (row.turned ? row.read.height() : row.read.width());
                const QRgb expected = testsupport::smoothPhotographColour(
                    row.declared, written.x() * reduction + reduction / 2, written.y() * reduction + reduction / 2);
                const QRgb got = pixels.pixel(at);
                EXPECT_LE(std::abs(qRed(got) - qRed(expected)), 4) << qRed(got);
                EXPECT_LE(std::abs(qGreen(got) - qGreen(expected)), 4) << qGreen(got);
                EXPECT_LE(std::abs(qBlue(got) - qBlue(expected)), 4) << qBlue(got);
            }
        }
        read.reset();
        library->requestThumbnail(index);
        ASSERT_TRUE(testsupport::waitFor([&] { return !library->thumbnailAt(index).isNull(); }));
        EXPECT_EQ(library->thumbnailAt(index).qimage().size(), QSize(248, 248));
        EXPECT_FALSE(library->isRefused(index));
    }
    PictureLibrary::waitForPool();
}

// Decodings that hold the coefficients of a whole photograph (progressive
// JPEGs past the limit, read at a half: 144 MB of coefficients beside 48 MB
// of pixels) take turns on the library's two threads: two thumbnails asked
// at once take one's memory, not two.
TEST(PictureLibraryPhotographs, DecodingsThatHoldAWholePhotographTakeTurns)
{
    QTemporaryDir dir;
    for (const char* name : {"first.jpg", "second.jpg"})
        ASSERT_TRUE(testsupport::writeFile(dir.filePath(name), testsupport::jpegDeclaring(QSize(8000, 6000), true)));
    const auto library = PictureLibrary::open(dir.path(), 248);
    ASSERT_TRUE(testsupport::waitFor([&] { return library->isListed(); }));
    ASSERT_EQ(library->count(), 2);
    testsupport::PeakMemory memory;
    library->requestThumbnail(0);
    library->requestThumbnail(1);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !library->thumbnailAt(0).isNull() && !library->thumbnailAt(1).isNull(); }, 60000));
    EXPECT_LT(memory.grownMB(), 144 + 48);
    PictureLibrary::waitForPool();
}

TEST_F(PictureLibraryTest, AnEmptyOrMissingFolderSaysSoInTheEmptyGrid)
{
    struct Row {
        const char* name;
        std::optional<QString> folder;
        QString detail;
    };
    ASSERT_TRUE(QDir(pictures.path()).mkpath("holidays"));
    ASSERT_TRUE(testsupport::writeFile(pictures.filePath("notes.txt"), "not a picture's name"));
    ASSERT_TRUE(testsupport::writeFile(pictures.filePath("holidays/beach.png"), "a folder inside is not shown"));
    const Row rows[] = {
        {"a folder with no pictures", pictures.path(), QStringLiteral("图片文件夹中没有照片")},
        {"no Pictures folder", QString(), QStringLiteral("这台设备上没有图片文件夹")},
        {"a Pictures folder named but not there", pictures.filePath("gone"), QStringLiteral("这台设备上没有图片文件夹")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImagePickerController::setPicturesFolderForTesting(row.folder);
        auto picker = open();
        ImagePickerTestApi api(*picker);
        EXPECT_EQ(api.grid().numberOfItemsInSection(0), 0);
        EXPECT_FALSE(api.emptyTitle().isHidden());
        EXPECT_EQ(api.emptyTitle().text(), QStringLiteral("没有照片"));
        EXPECT_EQ(api.emptyDetail().text(), row.detail);
        if (!row.folder->isEmpty() && QDir(*row.folder).exists())
            testsupport::writeSnapshot(*window, "ImagePickerController-empty.png");
        testsupport::tap(api.cancelBt());
        clock.advance(1.0);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

TEST_F(PictureLibraryTest, BrokenHugeAndOutsideFilesShowNoThumbnailAndCannotBeChosen)
{
    write("good.png", twoColoured(200, 200, Qt::red, Qt::red), 60);
    ASSERT_TRUE(testsupport::writeFile(pictures.filePath("broken.jpg"), "a text with a picture's name"));
    ASSERT_TRUE(testsupport::writeFile(pictures.filePath("huge.png"), testsupport::pngDeclaring(QSize(20000, 14000))));
    // Past the limit even at an eighth of its size.
    ASSERT_TRUE(testsupport::writeFile(pictures.filePath("huge.jpg"), testsupport::jpegDeclaring(QSize(65000, 60000))));
    ASSERT_TRUE(twoColoured(100, 100, Qt::blue, Qt::blue).save(outside.filePath("private.png")));
    ASSERT_TRUE(QFile::link(outside.filePath("private.png"), pictures.filePath("link-out.png")));
    ASSERT_TRUE(QFile::link(outside.path(), pictures.filePath("folder-out.png")));
    ASSERT_TRUE(QFile::link(pictures.filePath("good.png"), pictures.filePath("link-in.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pictures.filePath("pipe.png")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(pictures.path()).mkpath("folder.png"));

    testsupport::ConsoleCapture console;
    testsupport::PeakMemory memory;
    auto picker = open();
    ImagePickerTestApi api(*picker);
    std::vector<QString> names = listedNames(*picker);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{"broken.jpg", "good.png", "huge.jpg", "huge.png", "link-in.png"}));
    ASSERT_TRUE(thumbnailsSettled(*picker));
    EXPECT_LT(memory.grownMB(), 64);
    int warnings = 0;
    for (const auto& line : console.lines()) {
        warnings += line.type == QtWarningMsg && line.category == QStringLiteral("museum.platform.image");
        // The visitor's folders and file names stay out of the log.
        EXPECT_FALSE(line.text.contains(pictures.path()) || line.text.contains(QLatin1String("huge")))
            << line.text.toStdString();
    }
    EXPECT_EQ(warnings, 2); // one for each huge picture
    testsupport::writeSnapshot(*window, "ImagePickerController-refused.png");

    // Each tile that cannot be chosen says so, and a tap on it says why.
    const std::map<QString, QString> why{
        {"broken.jpg", QStringLiteral("无法选取：这个文件不是图片，或已损坏")},
        {"huge.png", QStringLiteral("无法选取：图片超过 3355 万像素，太大了")},
        {"huge.jpg", QStringLiteral("无法选取：图片超过 3355 万像素，太大了")},
    };
    for (int i = 0; i < api.library()->count(); ++i) {
        const QString name = QFileInfo(api.library()->pathAt(i)).fileName();
        SCOPED_TRACE(name.toStdString());
        const bool readable = name == QLatin1String("good.png") || name == QLatin1String("link-in.png");
        EXPECT_EQ(!api.library()->thumbnailAt(i).isNull(), readable);
        EXPECT_EQ(api.library()->isRefused(i), !readable);
        EXPECT_EQ(api.isTileRefused(i), !readable);
        if (!readable) {
            tapItem(*picker, i);
            EXPECT_EQ(api.message(), why.at(name));
            EXPECT_FALSE(api.isBusy());
            EXPECT_FALSE(api.isEditing());
        }
    }
    // The message goes by itself, and never held the grid.
    clock.advance(2.5);
    EXPECT_EQ(api.message(), QString());
    EXPECT_TRUE(recorder.picked.empty());
    EXPECT_EQ(recorder.cancels, 0);
    // Opened again, the huge pictures are not named in the log again.
    testsupport::tap(api.cancelBt());
    clock.advance(1.0);
    console.clear();
    picker = open();
    ASSERT_TRUE(thumbnailsSettled(*picker));
    EXPECT_TRUE(console.lines().empty());
}

TEST_F(PictureLibraryTest, APictureThatCannotBeReadWhenTappedSaysSo)
{
    // Shown when the library opened, gone when it is tapped.
    write("gone.png", twoColoured(200, 200, Qt::red, Qt::red));
    auto picker = open();
    ImagePickerTestApi api(*picker);
    ASSERT_TRUE(thumbnailsSettled(*picker));
    ASSERT_FALSE(api.library()->thumbnailAt(0).isNull());
    ASSERT_TRUE(QFile::remove(pictures.filePath("gone.png")));

    tapItem(*picker, 0);
    ASSERT_TRUE(waitUntil([&] { return !api.isBusy(); }));
    EXPECT_FALSE(api.isEditing());
    EXPECT_TRUE(api.isTileRefused(0));
    EXPECT_FALSE(api.isTilePressed(0));
    EXPECT_EQ(api.message(), QStringLiteral("无法选取：这个文件打不开"));
    // Tapped again, it says so at once.
    clock.advance(2.5);
    tapItem(*picker, 0);
    EXPECT_EQ(api.message(), QStringLiteral("无法选取：这个文件打不开"));
    EXPECT_FALSE(api.isBusy());
}

TEST_F(PictureLibraryTest, ATappedPictureShowsPressedUntilItOpensAndTheChoiceShowsBusyUntilItIsHandedOver)
{
    write("first.png", twoColoured(1200, 900, Qt::red, Qt::blue), 10);
    write("second.png", twoColoured(900, 1200, Qt::green, Qt::yellow), 20);
    auto picker = open();
    ImagePickerTestApi api(*picker);
    ASSERT_TRUE(thumbnailsSettled(*picker));
    auto cell = [&](int item) { return api.grid().cellForItemAtIndexPath(IndexPath::forItem(item, 0)); };
    ASSERT_TRUE(cell(0) && cell(1));

    // Pressed under the finger, and after it lifts while the picture is
    // read (what a tap gives before any answer can come).
    const QPointF at = testsupport::centerInWindow(*cell(0));
    window->sendTouch(TouchPhase::Began, at);
    EXPECT_TRUE(api.isTilePressed(0));
    window->sendTouch(TouchPhase::Ended, at);
    EXPECT_TRUE(api.isTilePressed(0));
    EXPECT_TRUE(api.isTileBusy(0));
    EXPECT_TRUE(api.isBusy());
    // Another tap meanwhile reads that picture instead.
    testsupport::tap(*cell(1));
    EXPECT_FALSE(api.isTilePressed(0));
    EXPECT_TRUE(api.isTilePressed(1));
    EXPECT_TRUE(api.isTileBusy(1));
    ASSERT_TRUE(waitUntil([&] { return api.isEditing(); }));
    EXPECT_FALSE(api.isBusy());
    EXPECT_FALSE(api.isTilePressed(1));
    EXPECT_FALSE(api.isTileBusy(1));

    // 选取: the busy indicator until the delegate holds the picture.
    testsupport::tap(api.chooseBt());
    EXPECT_TRUE(api.isEditorBusy());
    EXPECT_TRUE(recorder.picked.empty());
    testsupport::tap(api.chooseBt()); // held off by the indicator
    ASSERT_TRUE(waitForPick());
    clock.advance(1.0);
    ASSERT_EQ(recorder.picked.size(), 1u);
    EXPECT_EQ(recorder.picked[0].originalImage.size(), QSizeF(900, 1200));
    EXPECT_EQ(recorder.picked[0].editedImage.size(), QSizeF(900, 900));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(PictureLibraryTest, AChosenPictureIsMovedAndScaledIntoItsSquare)
{
    write("wide.png", twoColoured(600, 400, Qt::red, Qt::blue));
    struct Row {
        const char* name;
        std::function<void(ImagePickerTestApi&)> move;
        QRect edited; // in the picture's pixels
    };
    const Row rows[] = {
        {"left where it is put: the centred square", [](ImagePickerTestApi&) {}, QRect(100, 0, 400, 400)},
        {"dragged to its left edge", [](ImagePickerTestApi& api) { testsupport::pan(api.editorScroll(), QPointF(400, 0)); },
         QRect(0, 0, 400, 400)},
        {"dragged far to the right", [](ImagePickerTestApi& api) { testsupport::pan(api.editorScroll(), QPointF(-900, 0)); },
         QRect(200, 0, 400, 400)},
        {"scaled up twice", [](ImagePickerTestApi& api) { testsupport::pinch(api.editorScroll(), 2.0); },
         QRect(200, 100, 200, 200)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        recorder.picked.clear();
        auto picker = open();
        ImagePickerTestApi api(*picker);
        ASSERT_TRUE(editFirst(*picker));
        if (std::string(row.name).rfind("left", 0) == 0)
            testsupport::writeSnapshot(*window, "ImagePickerController-editor.png");
        row.move(api);
        clock.advance(2.0); // any glide or bounce ends
        const QRect edited = api.editedRect();
        EXPECT_NEAR(edited.x(), row.edited.x(), 3);
        EXPECT_NEAR(edited.y(), row.edited.y(), 3);
        EXPECT_NEAR(edited.width(), row.edited.width(), 3);
        testsupport::tap(api.chooseBt());
        ASSERT_TRUE(waitForPick());
        clock.advance(1.0);
        ASSERT_EQ(recorder.picked.size(), 1u);
        EXPECT_EQ(recorder.picked[0].originalImage.size(), QSizeF(600, 400));
        EXPECT_EQ(recorder.picked[0].editedImage.qimage(), recorder.picked[0].originalImage.qimage().copy(edited));
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

// A square picture left as it is hands over its own pixels: a copy would
// hold the largest the library gives (125 MB) twice as it is cut.
TEST_F(PictureLibraryTest, ASquarePictureLeftAsItIsIsHandedOverWithoutACopy)
{
    write("square.png", twoColoured(300, 300, Qt::red, Qt::blue));
    auto picker = open();
    ASSERT_TRUE(takeFirst(*picker));
    const QImage original = recorder.picked[0].originalImage.qimage();
    const QImage edited = recorder.picked[0].editedImage.qimage();
    EXPECT_EQ(edited, original);
    EXPECT_EQ(edited.constBits(), original.constBits());
}

// For a screen that sends the picture, the picker hands over what is sent
// of the edited square, made before the delegate is told: its JPEG at full
// quality, of the square as it is where that is within its bound, else of
// the square made smaller to fit (none where no JPEG fits: a bound below a
// JPEG's headers), and the square scaled to fit where the screen shows it,
// at the same size in points.
TEST_F(PictureLibraryTest, WhatIsSentOfAPictureIsMadeBeforeTheDelegateIsTold)
{
    write("wide.png", twoColoured(600, 400, Qt::red, Qt::blue));
    // Half what the edited square's JPEG takes.
    qint64 smaller = 0;
    {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(twoColoured(600, 400, Qt::red, Qt::blue).copy(100, 0, 400, 400).save(&buffer, "JPEG", 100));
        smaller = jpeg.size() / 2;
    }
    struct Row {
        const char* name;
        PictureToSend::Making making;
        enum { AsItIs, Smaller, None } sent;
    };
    const Row rows[] = {
        {"within its bound", {QSize(100, 100), qint64(1) << 20}, Row::AsItIs},
        {"past its bound as it is", {QSize(100, 100), smaller}, Row::Smaller},
        {"past its bound however small", {QSize(100, 100), 100}, Row::None},
        {"shown larger than it is", {QSize(800, 800), qint64(1) << 20}, Row::AsItIs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        recorder.picked.clear();
        auto picker = open();
        picker->setPictureToSend(row.making);
        ASSERT_TRUE(takeFirst(*picker));
        const QImage edited = recorder.picked[0].editedImage.qimage();
        const PictureToSend& toSend = recorder.picked[0].toSend;
        EXPECT_EQ(toSend.pixels, QSize(400, 400));
        EXPECT_EQ(toSend.passedBound, row.sent == Row::None);
        switch (row.sent) {
        case Row::AsItIs: {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(edited.save(&buffer, "JPEG", 100));
            EXPECT_TRUE(toSend.jpeg == jpeg);
            EXPECT_EQ(toSend.sentPixels, QSize(400, 400));
            break;
        }
        case Row::Smaller: {
            EXPECT_LE(toSend.jpeg.size(), smaller);
            const QImage sent = QImage::fromData(toSend.jpeg);
            EXPECT_EQ(sent.size(), toSend.sentPixels);
            EXPECT_EQ(sent.width(), sent.height());
            EXPECT_LT(sent.width(), 400);
            // Colours a JPEG at full quality keeps of a plain area.
            for (const auto& [x, colour] : {std::pair{sent.width() / 4, QColor(Qt::red)},
                                            std::pair{sent.width() * 3 / 4, QColor(Qt::blue)}}) {
                const QColor got = sent.pixelColor(x, sent.height() / 2);
                EXPECT_LE(std::abs(got.red() - colour.red()) + std::abs(got.green() - colour.green()) +
                              std::abs(got.blue() - colour.blue()),
                          9)
                    << got.name().toStdString();
            }
            break;
        }
        case Row::None:
            EXPECT_TRUE(toSend.jpeg.isEmpty());
            EXPECT_FALSE(toSend.sentPixels.isValid());
            break;
        }
        const QSize shown = row.making.shownPixels.boundedTo(edited.size());
        EXPECT_EQ(toSend.shown.qimage().size(), shown);
        EXPECT_EQ(toSend.shown.size(), recorder.picked[0].editedImage.size());
        EXPECT_EQ(toSend.shown.qimage().pixelColor(shown.width() / 4, shown.height() / 2), QColor(Qt::red));
        EXPECT_EQ(toSend.shown.qimage().pixelColor(shown.width() * 3 / 4, shown.height() / 2), QColor(Qt::blue));
    }
}

TEST_F(PictureLibraryTest, TheEditorsCancelGoesBackToTheLibrary)
{
    write("square.png", twoColoured(300, 300, Qt::red, Qt::blue));
    auto picker = open();
    ImagePickerTestApi api(*picker);
    ASSERT_TRUE(editFirst(*picker));
    testsupport::tap(api.editorCancelBt());
    clock.advance(0.5);
    EXPECT_FALSE(api.isEditing());
    EXPECT_EQ(root->presentedViewController(), picker.get());
    EXPECT_TRUE(recorder.picked.empty());
    EXPECT_EQ(recorder.cancels, 0);
    // Without editing a tap chooses the picture as it is.
    testsupport::tap(api.cancelBt());
    clock.advance(1.0);
    auto plain = std::make_shared<ImagePickerController>();
    plain->setDelegate(&recorder);
    root->presentViewController(plain, true);
    clock.advance(1.0);
    ImagePickerTestApi plainApi(*plain);
    ASSERT_TRUE(testsupport::waitFor([&] { return plainApi.library() && plainApi.library()->isListed(); }));
    clock.advance(0.1);
    ASSERT_TRUE(thumbnailsSettled(*plain));
    tapItem(*plain, 0);
    ASSERT_TRUE(waitForPick());
    EXPECT_EQ(recorder.picked[0].originalImage.size(), QSizeF(300, 300));
    EXPECT_TRUE(recorder.picked[0].editedImage.isNull());
}

TEST_F(PictureLibraryTest, AFolderOfThousandsOfFilesMakesThumbnailsOnlyForWhatIsInView)
{
    // 1500 pictures (one file, linked under many names) and 1500 other files.
    write("picture.png", twoColoured(640, 480, Qt::red, Qt::blue), 5000);
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(QFile::link(pictures.filePath("picture.png"), pictures.filePath(QStringLiteral("p%1.png").arg(i))));
        ASSERT_TRUE(testsupport::writeFile(pictures.filePath(QStringLiteral("n%1.txt").arg(i)), "x"));
    }
    auto picker = open();
    ImagePickerTestApi api(*picker);
    EXPECT_EQ(api.grid().numberOfItemsInSection(0), 1501);
    ASSERT_TRUE(thumbnailsSettled(*picker));
    const int inView = int(api.grid().indexPathsForVisibleItems().size());
    EXPECT_LE(inView, 8 * 7);
    EXPECT_EQ(int(api.grid().visibleCells().size()), inView);
    int made = 0;
    for (int i = 0; i < api.library()->count(); ++i)
        made += !api.library()->thumbnailAt(i).isNull();
    EXPECT_EQ(made, inView);
    // Scrolled to the end, the pictures there come.
    api.grid().setContentOffset(QPointF(0, api.grid().maximumContentOffset().y()));
    clock.advance(0.1);
    ASSERT_TRUE(thumbnailsSettled(*picker));
    EXPECT_FALSE(api.library()->thumbnailAt(1500).isNull());
}

namespace {

class ShareTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<View> anchor = std::make_shared<View>(QRectF(500, 100, 60, 40));
    ShareService& service = ShareService::shared();
    std::vector<std::pair<ShareType, ShareResponseState>> results;
    ShareContent content;

    void SetUp() override
    {
        window->makeKeyAndVisible();
        window->addSubview(anchor);
        service.resetForTesting();
        content.content = QStringLiteral("恐龙骨架");
        content.title = QStringLiteral("博物馆");
        content.imageUrl = QStringLiteral("http://127.0.0.1:18080/museum/a/b.jpg");
        content.mediaType = 2;
    }
    void TearDown() override { service.resetForTesting(); }
    void share()
    {
        service.showShareView(ShareType::Any, anchor.get(), PopoverArrowDirection::Up, content, true,
                              [this](ShareType type, ShareResponseState state, const QString&) {
                                  results.emplace_back(type, state);
                              });
    }
};

} // namespace

TEST_F(ShareTest, ChoosingAServiceRecordsWhatWouldBeSent)
{
    service.registerApp("app-key");
    service.connectSinaWeibo("k1", "s1", "http://redirect");
    service.connectTencentWeibo("k2", "s2", "http://redirect");
    share();
    ASSERT_TRUE(service.isShareViewVisible());
    EXPECT_EQ(service.offeredServices(), (std::vector<ShareType>{ShareType::SinaWeibo, ShareType::TencentWeibo}));
    EXPECT_TRUE(results.empty());

    service.chooseService(ShareType::TencentWeibo);
    EXPECT_EQ(results, (std::vector<std::pair<ShareType, ShareResponseState>>{
                           {ShareType::TencentWeibo, ShareResponseState::Begin},
                           {ShareType::TencentWeibo, ShareResponseState::Success}}));
    ASSERT_EQ(service.records().size(), 1u);
    EXPECT_EQ(service.records()[0].service, ShareType::TencentWeibo);
    EXPECT_EQ(service.records()[0].content.content, "恐龙骨架");
    EXPECT_EQ(service.records()[0].content.imageUrl, "http://127.0.0.1:18080/museum/a/b.jpg");
    EXPECT_EQ(service.records()[0].content.mediaType, 2);
    EXPECT_FALSE(service.isShareViewVisible());
}

TEST_F(ShareTest, CancellingOrTappingOutsideReportsCancel)
{
    service.registerApp("app-key");
    service.connectSinaWeibo("k1", "s1", "");
    share();
    service.cancelShare();
    share();
    clock.advance(1.0);
    testsupport::tapAt(*window, QPointF(10, 700));
    clock.advance(1.0);
    EXPECT_EQ(results, (std::vector<std::pair<ShareType, ShareResponseState>>{
                           {ShareType::Any, ShareResponseState::Cancel}, {ShareType::Any, ShareResponseState::Cancel}}));
    EXPECT_TRUE(service.records().empty());
}

TEST_F(ShareTest, WithoutRegistrationTheShareFails)
{
    share();
    EXPECT_EQ(results, (std::vector<std::pair<ShareType, ShareResponseState>>{{ShareType::Any, ShareResponseState::Fail}}));
    EXPECT_FALSE(service.isShareViewVisible());
}

TEST_F(ShareTest, KeysComeFromTheSettings)
{
    auto& defaults = UserDefaults::standardUserDefaults();
    EXPECT_FALSE(service.registerFromSettings());
    defaults.setObject("7c1d0a93fe58", ShareService::kAppKeySetting);
    defaults.setObject("130472659", ShareService::kSinaKeySetting);
    defaults.setObject("d0c71b5e29a4f6038e1bc7d25a9f4e60", ShareService::kSinaSecretSetting);
    defaults.setObject("472915386", ShareService::kTencentKeySetting); // no secret: not connected
    EXPECT_TRUE(service.registerFromSettings());
    EXPECT_TRUE(service.isRegistered());
    EXPECT_EQ(service.connectedServices(), std::vector<ShareType>{ShareType::SinaWeibo});
    for (const QString& key : {ShareService::kAppKeySetting, ShareService::kSinaKeySetting,
                               ShareService::kSinaSecretSetting, ShareService::kTencentKeySetting}) {
        defaults.removeObjectForKey(key);
    }
    defaults.synchronize();
}
