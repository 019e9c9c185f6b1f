// The keeper's settings file (DataManager::readSettingsFile): a layer of the
// user defaults between the command line and what the guide stored, read at
// every start, never written, its bad lines said one by one.
#include "ConsoleCapture.h"
#include "TestSupport.h"

#include "platform/Storage.h"
#include "platform/UserDefaults.h"
#include "service/DataManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using platform::UserDefaults;

namespace {

// MUSEUM_SETTINGS_FILE for the life of the object.
class SettingsFileVariable {
public:
    explicit SettingsFileVariable(const QString& path)
        : had_(qEnvironmentVariableIsSet(DataManager::kSettingsFileVariable))
        , previous_(qgetenv(DataManager::kSettingsFileVariable))
    {
        qputenv(DataManager::kSettingsFileVariable, QFile::encodeName(path));
    }
    ~SettingsFileVariable()
    {
        if (had_)
            qputenv(DataManager::kSettingsFileVariable, previous_);
        else
            qunsetenv(DataManager::kSettingsFileVariable);
    }

private:
    bool had_;
    QByteArray previous_;
};

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    return path;
}

// The bundle's defaults as the user defaults hold them once registered.
QVariantMap bundleDefaults()
{
    UserDefaults scratch{QString()};
    QFile root(QDir(DataManager::settingsBundlePath()).filePath("Root.json"));
    EXPECT_TRUE(root.open(QIODevice::ReadOnly));
    QVariantMap defaults;
    for (const QJsonValue& entry :
         QJsonDocument::fromJson(root.readAll()).object().value("PreferenceSpecifiers").toArray()) {
        const QJsonObject specifier = entry.toObject();
        if (specifier.contains("Key") && specifier.contains("DefaultValue"))
            defaults.insert(specifier.value("Key").toString(), specifier.value("DefaultValue").toVariant());
    }
    scratch.registerDefaults(defaults);
    QVariantMap normalized;
    for (const QString& key : defaults.keys())
        normalized.insert(key, scratch.objectForKey(key));
    return normalized;
}

std::vector<QString> settingsLines(const testsupport::ConsoleCapture& console)
{
    std::vector<QString> texts;
    for (const auto& line : console.of("museum.settings"))
        texts.push_back(line.text);
    return texts;
}

} // namespace

// The bundle answers where nothing else does, a stored value over it, the
// file over that and the command line over everything; each value takes the
// kind of its setting's default. Nothing of the file reaches the store, and
// the settings it leaves out keep answering with the bundle's defaults.
TEST(SettingsFile, WinsOverTheBundleAndTheStoreAndLosesToTheCommandLine)
{
    const QString server = QString::fromLatin1(DataManager::kServerAddressKey);
    auto& defaults = UserDefaults::standardUserDefaults();
    // What an earlier run stored: the bundle's server, and a time-out.
    defaults.setObject(QStringLiteral("http://127.0.0.1:18080/"), server);
    defaults.setInteger(5, "RequestTimeout");
    defaults.setObject(QStringLiteral("stored-app"), "VersionAppId");
    ASSERT_TRUE(defaults.synchronize());
    const QString store = defaults.filePath();

    QTemporaryDir dir;
    const QByteArray text = "# the museum's own\n"
                            "PreferenceEdition = http://guide.museum.example/api/\n"
                            "  LocateSenders =  10.20.0.7, 10.20.0.8  \n"
                            "\n"
                            "RequestTimeout = 7.5\n"
                            "OnScreenKeyboard = true\n"
                            "InstalledURLSchemes =\n";
    const QString file = writeFile(dir, "settings.conf", text);
    const QDateTime modified = QFileInfo(file).lastModified();
    SettingsFileVariable variable(file);
    EXPECT_EQ(DataManager::settingsFilePath(), file);

    testsupport::ConsoleCapture console;
    DataManager::readSettingsFile();
    EXPECT_TRUE(console.lines().empty());

    EXPECT_EQ(defaults.objectForKey(server), QVariant("http://guide.museum.example/api/"));
    EXPECT_EQ(DataManager::settingForKey(server), "http://guide.museum.example/api/");
    EXPECT_EQ(defaults.objectForKey("LocateSenders"), QVariant("10.20.0.7, 10.20.0.8"));
    EXPECT_EQ(defaults.objectForKey("RequestTimeout"), QVariant(7.5));
    EXPECT_EQ(defaults.objectForKey("OnScreenKeyboard"), QVariant(true));
    EXPECT_EQ(defaults.objectForKey("InstalledURLSchemes"), QVariant(QString()));
    // Not in the file: the stored value, else the bundle's default, which
    // answers although the server's key (the start-up's test for
    // registering them) is known.
    EXPECT_EQ(defaults.objectForKey("VersionAppId"), QVariant("stored-app"));
    const QVariantMap bundle = bundleDefaults();
    ASSERT_GE(bundle.size(), 20);
    for (const QString& key : {QStringLiteral("InMuseumServer"), QStringLiteral("VersionToken"),
                               QStringLiteral("EncyclopaediaBase"), QStringLiteral("MuseumWebSite")})
        EXPECT_EQ(defaults.objectForKey(key), bundle.value(key)) << key.toStdString();

    // The command line wins for its run.
    defaults.setArgument(QStringLiteral("http://127.0.0.1:41000/"), server);
    EXPECT_EQ(DataManager::settingForKey(server), "http://127.0.0.1:41000/");

    // Neither file was written: the store holds what was stored, the
    // settings file what the keeper wrote.
    defaults.setObject(QStringLiteral("kept"), "Other");
    ASSERT_TRUE(defaults.synchronize());
    const QVariantMap stored = UserDefaults(store).dictionaryRepresentation();
    EXPECT_EQ(stored.value(server), QVariant("http://127.0.0.1:18080/"));
    EXPECT_EQ(stored.value("RequestTimeout"), QVariant(qint64(5)));
    for (const char* key : {"LocateSenders", "OnScreenKeyboard", "InstalledURLSchemes"})
        EXPECT_FALSE(stored.contains(key)) << key;
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), text);
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);

    // A start without the file: what was stored answers again.
    UserDefaults::resetStandardForTesting();
    EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey(server), QVariant("http://127.0.0.1:18080/"));
}

// Each line the guide cannot take is one console line naming the line's
// number; that setting keeps the value it has without the file, the file's
// other lines still count, and nothing is stored. A secret's value never
// shows, not even in a line that is not "Key = value".
TEST(SettingsFile, EachBadLineIsSaidWithItsNumberAndLeftOut)
{
    const QVariantMap bundle = bundleDefaults();
    struct Case {
        const char* what;
        QByteArray line;
        QString said;      // in the console line, after "<file>:3: "
        const char* keeps; // the setting that keeps its default
    };
    const Case cases[] = {
        {"an unknown key", "LocateSender = 10.0.0.9", "\"LocateSender\" is no setting", "LocateSenders"},
        {"no \"=\"", "LocateSenders 10.0.0.9", "no \"=\"", "LocateSenders"},
        {"not a number", "RequestTimeout = twenty", "RequestTimeout takes a number, not \"twenty\"", "RequestTimeout"},
        {"a number with a unit", "RequestTimeout = 30s", "RequestTimeout takes a number, not \"30s\"",
         "RequestTimeout"},
        {"not true or false", "OnScreenKeyboard = maybe", "OnScreenKeyboard takes true or false, not \"maybe\"",
         "OnScreenKeyboard"},
        {"an empty switch", "OnScreenKeyboard =", "OnScreenKeyboard takes true or false", "OnScreenKeyboard"},
        {"a secret without \"=\"", "VersionToken 0f1e2d3c4b5a69788796a5b4c3d2e1f0", "no \"=\"", "VersionToken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::resetStandardForTesting();
        QTemporaryDir dir;
        const QString file =
            writeFile(dir, "settings.conf", "# a kiosk\n\n" + c.line + "\nInMuseumServer = http://10.20.0.1:8081/\n");
        SettingsFileVariable variable(file);
        testsupport::ConsoleCapture console;
        DataManager::readSettingsFile();

        const std::vector<QString> said = settingsLines(console);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_TRUE(said[0].startsWith(file + ":3: ")) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(c.said)) << said[0].toStdString();
        EXPECT_FALSE(said[0].contains("0f1e2d3c")) << said[0].toStdString();
        EXPECT_EQ(console.lines().size(), 1u);
        auto& defaults = UserDefaults::standardUserDefaults();
        EXPECT_EQ(defaults.objectForKey(c.keeps), bundle.value(c.keeps));
        EXPECT_EQ(defaults.objectForKey("InMuseumServer"), QVariant("http://10.20.0.1:8081/"));
        EXPECT_TRUE(defaults.dictionaryRepresentation().isEmpty());
    }

    // A secret set well is not said at all.
    {
        UserDefaults::resetStandardForTesting();
        QTemporaryDir dir;
        SettingsFileVariable variable(
            writeFile(dir, "settings.conf", "VersionToken = 0f1e2d3c4b5a69788796a5b4c3d2e1f0\n"));
        testsupport::ConsoleCapture console;
        DataManager::readSettingsFile();
        EXPECT_TRUE(console.lines().empty());
        EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("VersionToken"),
                  "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    }
}

// A file that is not there is normal; one that cannot be read is one line,
// and every setting keeps its value. Only a plain file of a page's size is
// read: a pipe (whose open waited for a writer that never came, and the
// start with it), a device (/dev/zero never ends) and a file over 1 MB are
// such a file, never read.
TEST(SettingsFile, AMissingFileIsNormalAndAnUnreadableOneIsOneLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("a-folder"));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    const QString unreadable = writeFile(dir, "unreadable.conf", "PreferenceEdition = http://10.0.0.1/\n");
    ASSERT_TRUE(QFile::setPermissions(unreadable, QFileDevice::WriteOwner));
    const QString pipe = dir.filePath("settings.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A good line first: nothing of an oversized file is taken.
    const QString oversized =
        writeFile(dir, "large.conf", "PreferenceEdition = http://10.0.0.1/\n" + QByteArray(1024 * 1024, '#'));
    struct Case {
        const char* what;
        QString path;
        bool said;
        const char* why = ""; // after "cannot be read"
    };
    std::vector<Case> cases = {
        {"missing", dir.filePath("missing.conf"), false},
        {"a folder", dir.filePath("a-folder"), true, " (a folder)"},
        {"a link to nothing", dir.filePath("dangling"), true},
        {"a pipe", pipe, true, " (a pipe)"},
        {"a device", QStringLiteral("/dev/zero"), true, " (a device)"},
        {"over 1 MB", oversized, true, " (larger than 1 MB)"},
    };
    // Root reads any file whatever its permissions.
    if (::geteuid() != 0)
        cases.push_back({"without read permission", unreadable, true});
    const QString server = QString::fromLatin1(DataManager::kServerAddressKey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::resetStandardForTesting();
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("http://stored.example/"), server);
        SettingsFileVariable variable(c.path);
        testsupport::ConsoleCapture console;
        DataManager::readSettingsFile();
        const std::vector<QString> said = settingsLines(console);
        ASSERT_EQ(said.size(), c.said ? 1u : 0u);
        EXPECT_EQ(console.lines().size(), said.size());
        if (c.said) {
            EXPECT_TRUE(said[0].startsWith(c.path + ": cannot be read" + c.why)) << said[0].toStdString();
        }
        EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey(server), QVariant("http://stored.example/"));
    }

    // A file of 1 MB is read.
    UserDefaults::resetStandardForTesting();
    const QString atTheBound =
        writeFile(dir, "bound.conf", "PreferenceEdition = http://10.0.0.2/\n#" + QByteArray(1024 * 1024 - 38, '#'));
    ASSERT_EQ(QFileInfo(atTheBound).size(), 1024 * 1024);
    SettingsFileVariable variable(atTheBound);
    testsupport::ConsoleCapture console;
    DataManager::readSettingsFile();
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey(server), QVariant("http://10.0.0.2/"));
}

// What a line says of itself is cut to a readable length, and a secret
// never shows, whatever shape the file has: a secret's value wrapped onto a
// line of its own (its base64 ending in "=") was said whole as "... is no
// setting of the guide", and a 100 000-digit time-out was one console line
// of 100 131 characters.
TEST(SettingsFile, WhatALineSaysIsCutAndNeverASecret)
{
    const QByteArray token = "Zm9yIHRoZSB2ZXJzaW9uIGNoZWNrIG9ubHk";
    struct Case {
        const char* what;
        QByteArray lines;          // from the file's line 3 on
        std::vector<QString> said; // what each console line says, one a bad line
        QByteArray hidden;         // in none of them
    };
    const Case cases[] = {
        {"a secret wrapped onto its own line", "VersionToken =\n" + token + "=\n",
         {"4: what stands before \"=\" is no setting's name"}, token.left(12)},
        {"a wrapped secret of two \"=\"", "SinaWeiboAppSecret =\n" + token + "==\n",
         {"4: what stands before \"=\" is no setting's name"}, token.left(12)},
        // Letters only, as a name is: the line it continues tells.
        {"the rest of a secret wrapped over two lines", "SinaWeiboAppSecret = d0c71b5e\nPQwtvZXJsaW\nKxyzWvuQ==\n",
         {"4: no \"=\"", "5: what stands before \"=\" is no setting's name"}, "KxyzWvuQ"},
        {"a secret run into the line before", "RequestTimeout = 20 VersionToken = " + token + "\n",
         {"3: RequestTimeout takes a number; it keeps"}, token.left(12)},
        {"a 100 000-digit number", "RequestTimeout = " + QByteArray(100000, '7') + "\n",
         {"3: RequestTimeout takes a number, not \"" + QString(48, '7') + "... (100000 characters)\""}, {}},
        {"a control character", "RequestTimeout = 2\x1b[31m0\n",
         {QStringLiteral("3: RequestTimeout takes a number, not \"2\uFFFD[31m0\"")}, "\x1b"},
        {"a long unknown key", QByteArray(5000, 'a') + " = 1\n", {"3: what stands before \"=\" is no setting's name"},
         {}},
        // A line after the secret's that is a setting ends what continues it.
        {"a name after a secret's line", "VersionToken = " + token + "\nRequestTimeout = 5\nLocateSender = 1\n",
         {"5: \"LocateSender\" is no setting of the guide"}, token.left(12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::resetStandardForTesting();
        QTemporaryDir dir;
        const QString file = writeFile(dir, "settings.conf", "# a kiosk\n\n" + c.lines);
        SettingsFileVariable variable(file);
        testsupport::ConsoleCapture console;
        DataManager::readSettingsFile();
        const std::vector<QString> said = settingsLines(console);
        ASSERT_EQ(said.size(), c.said.size());
        EXPECT_EQ(console.lines().size(), said.size());
        for (size_t i = 0; i < said.size(); ++i) {
            EXPECT_TRUE(said[i].startsWith(file + ":" + c.said[i])) << said[i].toStdString();
            EXPECT_LE(said[i].size(), 400) << said[i].left(400).toStdString();
            if (!c.hidden.isEmpty()) {
                EXPECT_FALSE(said[i].contains(QString::fromLatin1(c.hidden))) << said[i].toStdString();
            }
        }
    }

    // A file's name too long to read is cut in front, keeping the file's own.
    UserDefaults::resetStandardForTesting();
    QTemporaryDir dir;
    const QString folders = QString(200, 'f') + "/" + QString(200, 'g');
    ASSERT_TRUE(QDir(dir.path()).mkpath(folders));
    const QString deep = writeFile(dir, folders + "/settings.conf", "LocateSender = 10.0.0.9\n");
    SettingsFileVariable variable(deep);
    testsupport::ConsoleCapture console;
    DataManager::readSettingsFile();
    const std::vector<QString> said = settingsLines(console);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_LE(said[0].size(), 400) << said[0].toStdString();
    EXPECT_TRUE(said[0].startsWith("...")) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QString(40, 'g') + "/settings.conf:1: \"LocateSender\" is no setting"))
        << said[0].toStdString();
}

// The file the package installs in /etc lists every setting of the bundle,
// commented out, with its default: as it comes it changes nothing, and with
// every setting uncommented it reads without a word and sets each to its
// default, of the default's kind.
TEST(SettingsFile, ThePackagedFileNamesEverySettingWithItsDefault)
{
    const QString source = qEnvironmentVariable("MUSEUM_TEST_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    QFile packaged(QDir(source).filePath("packaging/settings.conf"));
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
    const QByteArray text = packaged.readAll();
    const QVariantMap bundle = bundleDefaults();
    ASSERT_GE(bundle.size(), 20);

    {
        SettingsFileVariable variable(packaged.fileName());
        testsupport::ConsoleCapture console;
        DataManager::readSettingsFile();
        EXPECT_TRUE(console.lines().empty());
        for (auto it = bundle.constBegin(); it != bundle.constEnd(); ++it)
            EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey(it.key()), it.value())
                << it.key().toStdString();
    }

    // "# Key = value" is a setting commented out; the text's own examples
    // are indented further.
    static const QRegularExpression commented(QStringLiteral("^# ([A-Za-z][A-Za-z0-9]*) =( .*)?$"));
    QStringList uncommented;
    QStringList named;
    for (const QString& line : QString::fromUtf8(text).split('\n')) {
        const QRegularExpressionMatch match = commented.match(line);
        if (match.hasMatch()) {
            named << match.captured(1);
            uncommented << line.mid(2);
        } else {
            uncommented << line;
        }
    }
    QStringList keys = bundle.keys();
    named.sort();
    keys.sort();
    EXPECT_EQ(named, keys);

    UserDefaults::resetStandardForTesting();
    QTemporaryDir dir;
    SettingsFileVariable variable(writeFile(dir, "settings.conf", uncommented.join('\n').toUtf8()));
    testsupport::ConsoleCapture console;
    DataManager::readSettingsFile();
    for (const auto& line : console.lines())
        ADD_FAILURE() << line.text.toStdString();
    // Each value comes from the file, not from the registered defaults.
    auto& defaults = UserDefaults::standardUserDefaults();
    QVariantMap elsewhere;
    for (const QString& key : keys)
        elsewhere.insert(key, QStringLiteral("(registered)"));
    defaults.registerDefaults(elsewhere);
    for (auto it = bundle.constBegin(); it != bundle.constEnd(); ++it) {
        const QVariant value = defaults.objectForKey(it.key());
        EXPECT_EQ(value, it.value()) << it.key().toStdString();
        EXPECT_EQ(value.typeId(), it.value().typeId()) << it.key().toStdString();
    }
}
