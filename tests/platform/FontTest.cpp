/*
 * Tests Font's mapping from face names to installed families. A known name resolves with a pixel
 * size equal to its point size and with the expected weight and slant. An unknown or empty name
 * falls back to the system face at the requested size. WarningCatcher collects Qt warnings to show
 * that each unknown name warns once.
 */
#include "platform/Font.h"

#include <QFontInfo>
#include <QStringList>

#include <gtest/gtest.h>

using platform::Font;

namespace {

// Collects the warnings logged while it lives.
class WarningCatcher {
public:
    // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture and
    // writes to the static list instead. Clearing the list first drops earlier tests' warnings.
    WarningCatcher()
    {
        messages().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            if (type == QtWarningMsg)
                messages() << msg;
        });
    }
    ~WarningCatcher() { qInstallMessageHandler(previous_); }
    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

} // namespace

TEST(Font, FaceNamesResolveToInstalledFacesWithOnePixelPerPoint)
{
    struct Case {
        const char* name;
        const char* family;
        bool bold;
        bool italic;
    };
    const Case cases[] = {
        {"STHeitiSC-Light", "WenQuanYi Micro Hei", false, false},
        {"STHeitiTC-Medium", "WenQuanYi Micro Hei", false, false},
        {"HelveticaNeue-Light", "DejaVu Sans", false, false},
        {"HelveticaNeue-Bold", "DejaVu Sans", true, false},
        {"Didot-Italic", "DejaVu Serif", false, true},
        {"DINCondensed-Bold", "DejaVu Sans", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Font::isKnownName(c.name));
        const Font font = Font::fontWithName(c.name, 15);
        EXPECT_EQ(font.fontName(), c.name);
        EXPECT_EQ(font.pointSize(), 15);
        EXPECT_EQ(font.qfont().pixelSize(), 15);
        const QFontInfo info(font.qfont());
        EXPECT_TRUE(info.family().startsWith(c.family)) << info.family().toStdString();
        // Any weight at or above QFont::Bold counts as bold.
        EXPECT_EQ(info.weight() >= QFont::Bold, c.bold) << info.weight();
        EXPECT_EQ(info.italic(), c.italic);
    }
    EXPECT_TRUE(QFontInfo(Font::boldSystemFontOfSize(12).qfont()).bold());
    // A line at 50 points is more than twice as tall as one at 18, so the size carries through to
    // the metrics.
    EXPECT_GT(Font::fontWithName("HelveticaNeue-Light", 50).lineHeight(),
              Font::fontWithName("HelveticaNeue-Light", 18).lineHeight() * 2);
}

TEST(Font, UnknownNameFallsBackToTheSystemFaceAndWarnsOnce)
{
    WarningCatcher catcher;
    const Font a = Font::fontWithName("NoSuchFace-Regular", 13);
    const Font b = Font::fontWithName("NoSuchFace-Regular", 20);
    EXPECT_EQ(a, Font::systemFontOfSize(13));
    EXPECT_EQ(b.pointSize(), 20);
    EXPECT_TRUE(QFontInfo(a.qfont()).family().startsWith("DejaVu Sans"));
    // Requests for the same unknown name at sizes 13 and 20 log only one warning.
    ASSERT_EQ(WarningCatcher::messages().size(), 1);
    EXPECT_TRUE(WarningCatcher::messages().front().contains("NoSuchFace-Regular"));

    Font::fontWithName("", 10); // an empty name is just another unknown one
    EXPECT_EQ(WarningCatcher::messages().size(), 2);
}
