#include "platform/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace programFiles = platform::programFiles;

// An installed tree wins over the build's folders wherever it lies; a program
// with nothing beside it (a build tree's) falls back on them.
TEST(ProgramFiles, FindsWhatLiesBesideTheProgramElseFallsBack)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QDir root(prefix.path());
    ASSERT_TRUE(root.mkpath("bin"));
    ASSERT_TRUE(root.mkpath("share/museum-guide/resources"));
    ASSERT_TRUE(root.mkpath("lib/museum-guide"));
    QFile module(root.filePath("lib/museum-guide/libmodule.so"));
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    module.close();
    const QString bin = root.filePath("bin");
    const QString fallback = QStringLiteral("/build/tree/resources");

    struct Case {
        const char* what;
        QString programDir;
        QString relative;
        QString expected;
    };
    const Case cases[] = {
        {"an installed folder", bin, "../share/museum-guide/resources", root.filePath("share/museum-guide/resources")},
        {"an installed file", bin, "../lib/museum-guide/libmodule.so", root.filePath("lib/museum-guide/libmodule.so")},
        {"nothing installed", bin, "../share/museum-guide/tiles", fallback},
        {"a program elsewhere", root.filePath("share"), "../share/museum-guide/tiles", fallback},
        {"no program folder known", QString(), "../share/museum-guide/resources", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(programFiles::besideProgram(c.programDir, c.relative, fallback), c.expected);
    }
    // An installed program has no fallback: what it misses is looked for,
    // and reported, where it belongs.
    EXPECT_EQ(programFiles::besideProgram(bin, "../share/museum-guide/tiles", QString()),
              root.filePath("share/museum-guide/tiles"));
}

// Run from the build tree, the test program has no installed tree beside it:
// the guide's folders are the build's and the sources' own.
TEST(ProgramFiles, TheBuildTreeFallsBackOnItsOwnFolders)
{
    EXPECT_TRUE(QFileInfo(programFiles::resourcesDir() + "/settings/Root.json").isFile()) << programFiles::resourcesDir().toStdString();
    EXPECT_TRUE(QFileInfo(programFiles::webEngineModule()).isFile()) << programFiles::webEngineModule().toStdString();
}

// The keeper's settings file lies in etc/ under the program's prefix, and in
// the system's /etc for a program in /usr (where the package puts both). A
// guide run from its build tree has none of its own.
TEST(ProgramFiles, TheSettingsFileIsUnderThePrefixOrInEtcForUsr)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin", "/etc/museum-guide/settings.conf"},
        {"/opt/museum-guide/bin", "/opt/museum-guide/etc/museum-guide/settings.conf"},
        {"/usr/local/bin", "/usr/local/etc/museum-guide/settings.conf"},
        // An image of a system's root, as `cmake --install --prefix <root>/usr` lays it out.
        {"/srv/kiosk-root/usr/bin", "/srv/kiosk-root/etc/museum-guide/settings.conf"},
        {"/srv/users/bin", "/srv/users/etc/museum-guide/settings.conf"},
        {"", ""},
    };
    for (const auto& [programDir, expected] : cases)
        EXPECT_EQ(programFiles::settingsFileBeside(QString::fromLatin1(programDir)), QString::fromLatin1(expected))
            << programDir;
    EXPECT_EQ(programFiles::settingsFile(), QString());
}
