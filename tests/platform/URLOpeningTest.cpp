// Where an address goes when the guide opens it: the desktop when some
// application takes it, the guide's own page for a web address otherwise,
// and a plain "not opened" for anything else; and how the machine is asked
// what takes a scheme.
#include "ConsoleCapture.h"
#include "FoundationTestSupport.h"
#include "TestSupport.h"

#include "platform/Application.h"
#include "platform/DesktopURLHandlers.h"
#include "platform/WebURL.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// Stands in for the desktop's launcher, which Qt asks for a scheme with a
// handler of its own.
class DesktopLauncher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> launched;
public slots:
    void launch(const QUrl& url) { launched.append(url); }
};

class URLOpeningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* scheme : {"http", "https", "ruravizeroduru"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &launcher, "launch");
        app().setRegisteredURLSchemes({QStringLiteral("ruravizeroduru")});
        app().setWebFallback([this](const QUrl& url) {
            inGuide.append(url);
            return true;
        });
    }
    void TearDown() override
    {
        for (const char* scheme : {"http", "https", "ruravizeroduru"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    static platform::Application& app() { return platform::Application::shared(); }

    foundationtest::StorageSandbox sandbox;
    DesktopLauncher launcher;
    QList<QUrl> inGuide;
};

} // namespace

TEST_F(URLOpeningTest, AWebAddressGoesToTheDesktopBrowserWhenThereIsOne)
{
    app().setDesktopSchemeProbe([](const QString&) { return true; });
    EXPECT_TRUE(app().openURL(QUrl("https://museum.example.org/")));
    EXPECT_TRUE(app().openURL(QUrl("ruravizeroduru://ar1")));
    EXPECT_EQ(launcher.launched, (QList<QUrl>{QUrl("https://museum.example.org/"), QUrl("ruravizeroduru://ar1")}));
    EXPECT_TRUE(inGuide.isEmpty());
}

TEST_F(URLOpeningTest, WithNothingThatTakesItAWebAddressOpensInTheGuideAndAnyOtherIsNotOpened)
{
    QStringList asked;
    app().setDesktopSchemeProbe([&](const QString& scheme) {
        asked.append(scheme);
        return false;
    });
    EXPECT_TRUE(app().openURL(QUrl("HTTP://museum.example.org/a")));
    EXPECT_TRUE(app().openURL(QUrl("https://museum.example.org/b")));
    // Listed as installed, but nothing on the machine takes it after all.
    EXPECT_FALSE(app().openURL(QUrl("ruravizeroduru://ar1")));
    // Not listed: refused before the machine is asked.
    EXPECT_FALSE(app().openURL(QUrl("otherapp://x")));
    EXPECT_EQ(inGuide, (QList<QUrl>{QUrl("HTTP://museum.example.org/a"), QUrl("https://museum.example.org/b")}));
    EXPECT_TRUE(launcher.launched.isEmpty());
    EXPECT_EQ(asked, (QStringList{"http", "https", "ruravizeroduru"}));

    // With no page screen to fall back on, a web address is not opened either.
    app().setWebFallback(nullptr);
    EXPECT_FALSE(app().openURL(QUrl("https://museum.example.org/c")));
    EXPECT_EQ(inGuide.size(), 2);
}

TEST_F(URLOpeningTest, NothingIsSaidOnTheConsoleWhenNothingTakesAnAddress)
{
    app().setDesktopSchemeProbe([](const QString&) { return false; });
    app().setWebFallback(nullptr);
    testsupport::ConsoleCapture console;
    EXPECT_FALSE(app().openURL(QUrl("https://museum.example.org/")));
    EXPECT_FALSE(app().openURL(QUrl("ruravizeroduru://ar1")));
    EXPECT_FALSE(app().canOpenURL(QUrl("otherapp://x")));
    for (const auto& line : console.lines())
        ADD_FAILURE() << line.category.toStdString() << ": " << line.text.toStdString();
}

namespace {

// A machine in a folder: programs in bin/, desktop entries in applications/.
class DesktopLookupTest : public ::testing::Test {
protected:
    platform::DesktopLookup lookup() const
    {
        platform::DesktopLookup lookup;
        lookup.path = {folder.filePath("bin")};
        lookup.applicationDirs = {folder.filePath("applications")};
        lookup.browsers = browsers;
        return lookup;
    }
    void program(const QString& name)
    {
        QDir().mkpath(folder.filePath("bin"));
        QFile file(folder.filePath("bin/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void entry(const QString& path, const QByteArray& text)
    {
        const QString file = folder.filePath("applications/" + path);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    bool takes(const char* scheme) const { return platform::desktopTakesScheme(QString::fromLatin1(scheme), lookup()); }

    QTemporaryDir folder;
    QStringList browsers;
};

} // namespace

TEST_F(DesktopLookupTest, ABareMachineTakesNothing)
{
    program("sensible-browser"); // Qt does not know it
    entry("viewer.desktop", "[Desktop Entry]\nExec=viewer %u\nMimeType=x-scheme-handler/http;\n");
    EXPECT_FALSE(takes("http"));
    EXPECT_FALSE(takes("ruravizeroduru"));
}

TEST_F(DesktopLookupTest, WithoutXdgOpenQtStartsABrowserItFindsForWebAddressesOnly)
{
    program("firefox");
    EXPECT_TRUE(takes("http"));
    EXPECT_TRUE(takes("https"));
    EXPECT_FALSE(takes("ruravizeroduru"));
}

TEST_F(DesktopLookupTest, TheBrowserVariableNamesAProgramThatMustExist)
{
    browsers = {QStringLiteral("kiosk-browser %s")};
    EXPECT_FALSE(takes("http"));
    program("kiosk-browser");
    EXPECT_TRUE(takes("http"));
    EXPECT_FALSE(takes("ruravizeroduru"));
}

TEST_F(DesktopLookupTest, XdgOpenTakesWhatADesktopEntryDeclares)
{
    program("xdg-open");
    EXPECT_FALSE(takes("http"));
    struct Case {
        const char* name;
        QByteArray entry;
        bool takes;
    };
    const Case cases[] = {
        {"declared", "[Desktop Entry]\nExec=ar %u\nMimeType=text/plain;x-scheme-handler/ruravizeroduru;\n", true},
        {"another scheme", "[Desktop Entry]\nExec=ar %u\nMimeType=x-scheme-handler/ruravizeroduru2;\n", false},
        {"in a terminal", "[Desktop Entry]\nExec=ar %u\nTerminal=true\nMimeType=x-scheme-handler/ruravizeroduru;\n", false},
        {"hidden", "[Desktop Entry]\nHidden=true\nMimeType=x-scheme-handler/ruravizeroduru;\n", false},
        {"gone", "[Desktop Entry]\nTryExec=ar\nMimeType=x-scheme-handler/ruravizeroduru;\n", false},
        {"in another group", "[Desktop Entry]\nExec=ar\n[Desktop Action x]\nMimeType=x-scheme-handler/ruravizeroduru;\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder.filePath("applications")).removeRecursively();
        entry("vendor/ar.desktop", c.entry);
        EXPECT_EQ(takes("ruravizeroduru"), c.takes);
    }
    // Once the program its TryExec names is there, it is installed.
    QDir(folder.filePath("applications")).removeRecursively();
    entry("ar.desktop", "[Desktop Entry]\nTryExec=ar\nMimeType=x-scheme-handler/ruravizeroduru;\n");
    program("ar");
    EXPECT_TRUE(takes("ruravizeroduru"));
}

TEST_F(DesktopLookupTest, XdgOpenFallsBackOnAGraphicalBrowserForWebAddresses)
{
    program("xdg-open");
    program("lynx"); // shows nothing without a terminal
    EXPECT_FALSE(takes("https"));
    program("x-www-browser");
    EXPECT_TRUE(takes("https"));
    EXPECT_FALSE(takes("ruravizeroduru"));
}

TEST(WebURLTest, OnlyHttpAndHttpsAddressesWithAHostArePages)
{
    struct Case {
        const char* address;
        bool scheme;
        bool page;
    } cases[] = {
        {"http://museum.example/a", true, true},
        {"HTTPS://museum.example", true, true},
        {"http:relative/path", true, false},
        {"https:///no-host", true, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"ftp://museum.example/", false, false},
        {"httpx://museum.example/", false, false},
        {"museum.example/a", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const QUrl url(QString::fromLatin1(c.address));
        EXPECT_EQ(platform::isWebScheme(url.scheme()), c.scheme);
        EXPECT_EQ(platform::isWebURL(url), c.page);
    }
    EXPECT_TRUE(platform::isWebScheme(QStringLiteral("HtTp")));
    EXPECT_FALSE(platform::isWebScheme(QString()));
}

// A page shows only from the host it was asked of: the same scheme, host and
// port, or the same host by https where it was asked by http.
TEST(WebURLTest, APageStaysOnTheHostItWasAskedOf)
{
    struct Case {
        const char* named;
        const char* address;
        bool stays;
    } cases[] = {
        {"http://museum.example/wiki/a", "http://museum.example/wiki/b?c=1", true},
        {"http://museum.example/wiki/a", "HTTP://MUSEUM.EXAMPLE:80/", true},
        {"http://museum.example/wiki/a", "https://museum.example/wiki/a", true},
        {"http://museum.example:18080/wiki/a", "https://museum.example:8443/wiki/a", true},
        {"https://museum.example/wiki/a", "https://museum.example:443/x", true},
        {"https://museum.example/wiki/a", "http://museum.example/wiki/a", false},
        {"http://museum.example/wiki/a", "http://museum.example:8080/wiki/a", false},
        {"http://museum.example/wiki/a", "http://other.example/wiki/a", false},
        {"http://museum.example/wiki/a", "http://www.museum.example/wiki/a", false},
        {"http://museum.example/wiki/a", "http://museum.example.other.example/", false},
        {"http://127.0.0.1:18080/wiki/a", "http://localhost:18080/wiki/a", false},
        {"http://127.0.0.1:18080/wiki/a", "http://127.0.0.2:18080/wiki/a", false},
        {"http://museum.example/wiki/a", "ftp://museum.example/wiki/a", false},
        {"http://museum.example/wiki/a", "about:blank", false},
        {"", "http://museum.example/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.named) + " -> " + c.address);
        EXPECT_EQ(platform::isOnHostOf(QUrl(QString::fromLatin1(c.named)), QUrl(QString::fromLatin1(c.address))),
                  c.stays);
    }
    // The console shows an address without what its query or user may hold.
    EXPECT_EQ(platform::bareWebAddress(QUrl(QStringLiteral("http://guide:secret@museum.example/wiki/%E9%9C%B8?key=1#a"))),
              QStringLiteral("http://museum.example/wiki/霸"));
}

#include "URLOpeningTest.moc"
