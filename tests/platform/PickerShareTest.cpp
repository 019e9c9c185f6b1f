#include "platform/ImagePicker.h"
#include "platform/ShareService.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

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
        ImagePickerController::setFileDialogWithoutDisplayForTesting(false);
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

TEST_F(PickerTest, TheFileDialogOpensOverTheGuideStillDrawn)
{
    // The visitor's folders live in a home of the test's own.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    ImagePickerController::setFileDialogWithoutDisplayForTesting(true);
    const QColor guide(30, 140, 200);
    root->view()->setBackgroundColor(guide);

    struct Row {
        const char* name;
        bool hasPictures;
        QString folder;
    };
    const Row rows[] = {
        {"a home without a Pictures folder", false, home.path()},
        {"a home with one", true, home.filePath("Pictures")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.hasPictures) {
            ASSERT_TRUE(QDir(home.path()).mkpath("Pictures"));
        }
        const int cancels = recorder.cancels;
        auto picker = present(ImagePickerSourceType::PhotoLibrary);
        QFileDialog* dialog = picker->fileDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        // The guide is still drawn under the dialog, not covered in black.
        const QImage shot = window->snapshot();
        EXPECT_EQ(shot.pixelColor(512, 384), guide);
        EXPECT_TRUE(testsupport::isUniform(shot));

        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(row.folder).canonicalPath());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->text().isEmpty());
        const QString filter = dialog->nameFilters().join(' ');
        for (const char* pattern : {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp"}) {
            EXPECT_TRUE(filter.contains(QLatin1String(pattern))) << pattern;
        }

        dialog->reject();
        clock.advance(1.0);
        EXPECT_EQ(recorder.cancels, cancels + 1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_TRUE(testsupport::waitFor([&] { return picker->fileDialog() == nullptr; })); // closed and gone
    }
    qputenv("HOME", oldHome);
    if (oldConfig.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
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
