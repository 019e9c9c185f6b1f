#include "app/Help.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(digest, digest.toLower());
        EXPECT_EQ(digest.size(), 32);
    }
}
