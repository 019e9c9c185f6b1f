#include "platform/DesktopURLHandlers.h"

#include "platform/WebURL.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <initializer_list>

namespace platform {

namespace {

bool isProgram(const QString& file)
{
    const QFileInfo info(file);
    return info.isFile() && info.isExecutable();
}

// A program by name along the path, or by its own path.
bool findsProgram(const QString& name, const QStringList& path)
{
    if (name.isEmpty())
        return false;
    if (name.contains(QLatin1Char('/')))
        return isProgram(name);
    return std::any_of(path.begin(), path.end(),
                       [&](const QString& folder) { return isProgram(folder + QLatin1Char('/') + name); });
}

// The program a browser variable's entry runs ("firefox %s" runs firefox).
QString programOf(const QString& command) { return command.trimmed().section(QLatin1Char(' '), 0, 0); }

bool findsAnyProgram(std::initializer_list<const char*> names, const QStringList& path)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return findsProgram(QString::fromLatin1(name), path); });
}

// Whether the desktop entry declares the scheme and runs in a window of its
// own: one in a terminal shows nothing on a kiosk, and one whose TryExec
// program is gone is not installed.
bool entryTakes(const QString& file, const QByteArray& mimeType, const QStringList& path)
{
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = entry.readAll();
    if (!text.contains(mimeType))
        return false;
    bool inMainGroup = false;
    bool declares = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const int equals = int(line.indexOf('='));
        if (!inMainGroup || equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "MimeType")
            declares = value.split(';').contains(mimeType);
        else if ((key == "Terminal" || key == "Hidden") && value == "true")
            return false;
        else if (key == "TryExec" && !findsProgram(QString::fromUtf8(value), path))
            return false;
    }
    return declares;
}

bool someEntryTakes(const QString& scheme, const DesktopLookup& lookup)
{
    const QByteArray mimeType = "x-scheme-handler/" + scheme.toUtf8();
    for (const QString& folder : lookup.applicationDirs) {
        QDirIterator entries(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            if (entryTakes(entries.next(), mimeType, lookup.path))
                return true;
        }
    }
    return false;
}

} // namespace

DesktopLookup DesktopLookup::fromEnvironment()
{
    DesktopLookup lookup;
    lookup.path = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    lookup.applicationDirs = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    QString browsers = qEnvironmentVariable("DEFAULT_BROWSER");
    if (browsers.isEmpty())
        browsers = qEnvironmentVariable("BROWSER");
    lookup.browsers = browsers.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return lookup;
}

bool desktopTakesScheme(const QString& scheme, const DesktopLookup& lookup)
{
    const bool web = isWebScheme(scheme);
    const bool namedBrowser = web && std::any_of(lookup.browsers.begin(), lookup.browsers.end(), [&](const QString& b) {
                                  return findsProgram(programOf(b), lookup.path);
                              });
    if (findsProgram(QStringLiteral("xdg-open"), lookup.path)) {
        // xdg-open's own choice for a web address when no entry declares it:
        // the graphical browsers it tries (the text ones would show nothing).
        const bool browser =
            web &&
            (namedBrowser || findsAnyProgram({"x-www-browser", "firefox", "iceweasel", "seamonkey", "mozilla",
                                              "epiphany", "konqueror", "chromium", "chromium-browser", "google-chrome"},
                                             lookup.path));
        return browser || someEntryTakes(scheme, lookup);
    }
    // Without xdg-open Qt starts a browser itself, and only for web addresses.
    return namedBrowser || (web && findsAnyProgram({"google-chrome", "firefox", "mozilla", "opera"}, lookup.path));
}

} // namespace platform
