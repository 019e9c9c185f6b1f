/*
 * Checks the Help helpers one at a time: MD5 digests of known texts, the font and colour of the
 * navigation subtitles and floor titles, the view size for each device orientation, building an
 * animated image view from GIF bytes, and dismissing a child panel from its parent. gifWithDelays
 * builds the GIF in memory, so its frame count, colours and delays are known exactly.
 * RecordingPanel and BarScreen write into one shared log vector. The order of the log's entries
 * therefore shows the order in which dismissal configures the parent's bar and runs the panel's
 * leaving hook.
 */
#include "app/Help.h"

#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/View.h"
#include "platform/ViewController.h"

#include <gtest/gtest.h>

#include <vector>

// Each digest must match the listed value, be lower-case hex and be 32 characters long. A null
// QString and an empty literal are expected to give the same digest.
TEST(HelpTest, Md5OfKnownTexts)
{
    struct Case {
        QString text;
        const char* digest;
    };
    const Case cases[] = {
        {QString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral(""), "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {QStringLiteral("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6"},
        // Digest of the UTF-8 bytes e4 b8 ad e6 96 87.
        {QStringLiteral("中文"), "a7bac2239fcdcb3a067903d8077c4a07"},
    };
    for (const Case& c : cases) {
        const QString digest = Help::md5(c.text);
        EXPECT_EQ(digest, QLatin1String(c.digest)) << c.text.toStdString();
        // Compares the digest with its own lower-case form, separately from the table. A failure
        // here points at upper-case hex digits rather than a wrong hash.
        EXPECT_EQ(digest, digest.toLower());
        EXPECT_EQ(digest.size(), 32);
    }
}

namespace {

// A 1 x 1 animated picture with one frame per delay (in hundredths of a
// second), alternating red and blue, written byte by byte.
QByteArray gifWithDelays(const std::vector<int>& centiseconds)
{
    // The fixed header and screen bytes come first, then one block per delay, then a single
    // trailer byte. Even and odd frames get different bytes from i % 2, which the animation test
    // reads back as red and then blue.
    QByteArray b("GIF89a");
    const unsigned char screen[] = {0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF};
    b.append(reinterpret_cast<const char*>(screen), sizeof screen);
    for (size_t i = 0; i < centiseconds.size(); ++i) {
        // The delay is written as its low byte and then its high byte. Values up to 65535
        // hundredths fit; the cast drops any higher bits of larger values.
        const unsigned char frame[] = {
            0x21, 0xF9, 0x04, 0x00, static_cast<unsigned char>(centiseconds[i] & 0xFF),
            static_cast<unsigned char>(centiseconds[i] >> 8), 0x00, 0x00,
            0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,
            0x02, 0x02, static_cast<unsigned char>(i % 2 ? 0x4C : 0x44), 0x01, 0x00,
        };
        b.append(reinterpret_cast<const char*>(frame), sizeof frame);
    }
    b.append(char(0x3B));
    return b;
}

// Logs only the hook that runs before a parent change. The text differs for gaining a parent and
// for a null parent (leaving), so the dismissal tests can see the leaving call and where it falls
// in the order.
class RecordingPanel : public platform::ViewController {
public:
    explicit RecordingPanel(std::vector<QString>* log)
        : log_(log)
    {
    }
    void willMoveToParentViewController(platform::ViewController* parent) override
    {
        log_->push_back(parent ? QStringLiteral("panel will move to a parent") : QStringLiteral("panel will leave"));
    }

private:
    std::vector<QString>* log_;
};

// Parent that also implements NavigationBarConfiguring. Its log entry shows that dismissing a
// child hands the bar back to this parent, and whether that happens before or after the child
// leaves.
class BarScreen : public platform::ViewController, public NavigationBarConfiguring {
public:
    explicit BarScreen(std::vector<QString>* log)
        : log_(log)
    {
    }
    void configNavigationBar() override { log_->push_back(QStringLiteral("bar configured")); }

private:
    std::vector<QString>* log_;
};

} // namespace

// Each mark pairs a light face and an ultra-light face at one size: 50 for the navigation
// subtitles, 18 for the floor titles. All four use the same opaque colour. The ASSERTs on the
// optionals stop a case before an absent font or colour is dereferenced.
TEST(HelpTest, TextAttributesOfTheFloorMarks)
{
    struct Case {
        platform::TextAttributes attributes;
        const char* face;
        double size;
    };
    const Case cases[] = {
        {Help::navSubTitleAttribute1(), "HelveticaNeue-Light", 50},
        {Help::navSubTitleAttribute2(), "HelveticaNeue-UltraLight", 50},
        {Help::floorTitleAttribute1(), "HelveticaNeue-Light", 18},
        {Help::floorTitleAttribute2(), "HelveticaNeue-UltraLight", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        ASSERT_TRUE(c.attributes.font.has_value());
        EXPECT_EQ(c.attributes.font->fontName(), QLatin1String(c.face));
        EXPECT_DOUBLE_EQ(c.attributes.font->pointSize(), c.size);
        ASSERT_TRUE(c.attributes.foregroundColor.has_value());
        EXPECT_EQ(*c.attributes.foregroundColor, QColor(201, 85, 56));
        EXPECT_EQ(c.attributes.foregroundColor->alpha(), 255);
    }
}

// viewSize keeps the 1024 x 768 bounds for the two portrait orientations and swaps them for every
// other one. For example, LandscapeLeft gives 768 x 1024, and so do FaceUp, FaceDown and Unknown.
TEST(HelpTest, ViewSizeFollowsHowTheDeviceIsHeld)
{
    using O = Help::DeviceOrientation;
    const platform::View view(QRectF(0, 0, 1024, 768));
    struct Case {
        O orientation;
        QSizeF size;
    };
    const Case cases[] = {
        {O::Portrait, QSizeF(1024, 768)},      {O::PortraitUpsideDown, QSizeF(1024, 768)},
        {O::LandscapeLeft, QSizeF(768, 1024)}, {O::LandscapeRight, QSizeF(768, 1024)},
        {O::FaceUp, QSizeF(768, 1024)},        {O::FaceDown, QSizeF(768, 1024)},
        {O::Unknown, QSizeF(768, 1024)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        EXPECT_EQ(Help::viewSize(&view, c.orientation), c.size);
    }
    // The guide's screen is landscape.
    EXPECT_EQ(Help::viewSize(&view), QSizeF(768, 1024));
}

// Three frames with delays of 10, 20 and 30 hundredths add up to 60 hundredths, which gives a
// duration of 0.6 s. The view is already animating when it is returned.
TEST(HelpTest, AnimatedPictureAnimatesForTheSumOfItsDelays)
{
    const auto view = Help::initWithGifData(gifWithDelays({10, 20, 30}));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->animationImages().size(), 3u);
    EXPECT_EQ(view->animationImages()[0].qimage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(view->animationImages()[1].qimage().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_NEAR(view->animationDuration(), 0.6, 1e-9);
    EXPECT_TRUE(view->isAnimating());
}

// A single frame gives nullptr rather than a still image, and so do empty bytes and bytes that are
// not a picture.
TEST(HelpTest, NoAnimatedPictureFromOneFrameOrOtherData)
{
    EXPECT_EQ(Help::initWithGifData(gifWithDelays({10})), nullptr);
    EXPECT_EQ(Help::initWithGifData(QByteArray()), nullptr);
    EXPECT_EQ(Help::initWithGifData(QByteArray("not a picture")), nullptr);
}

TEST(HelpTest, DismissedPanelGivesTheParentItsBarBackAndLeavesIt)
{
    std::vector<QString> log;
    auto parent = std::make_shared<BarScreen>(&log);
    auto panel = std::make_shared<RecordingPanel>(&log);
    parent->addChildViewController(panel);
    parent->view()->addSubview(panel->view());
    // Cleared after setup, so that only the entries made by dismissal are compared.
    log.clear();

    Help::dismissViewController(panel);
    // With a BarScreen parent, dismissal first logs the bar being configured and then the panel
    // leaving. Afterwards the panel has no parent and the parent has no children.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("bar configured"), QStringLiteral("panel will leave")}));
    EXPECT_EQ(panel->parentViewController(), nullptr);
    EXPECT_TRUE(parent->childViewControllers().empty());
    // The panel takes its own view away (it may animate out first).
    EXPECT_EQ(panel->view()->superview(), parent->view().get());
}

// With a plain ViewController parent there is no bar to configure, so only the leaving line is
// logged.
TEST(HelpTest, DismissedPanelOfAPlainParentOnlyLeaves)
{
    std::vector<QString> log;
    auto parent = std::make_shared<platform::ViewController>();
    auto panel = std::make_shared<RecordingPanel>(&log);
    parent->addChildViewController(panel);
    log.clear();
    Help::dismissViewController(panel);
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("panel will leave")});
    EXPECT_TRUE(parent->childViewControllers().empty());
    // A null panel must be accepted; the test requires only that the call returns.
    Help::dismissViewController(nullptr);
}
