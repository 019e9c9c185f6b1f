#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Where the desktop looks for what opens an address. Qt hands an address to
// xdg-open when it is on the path, else straight to a browser it finds (the
// one $DEFAULT_BROWSER or $BROWSER names, or one of a few it knows); and
// xdg-open finds the application by the desktop entries that declare the
// address's scheme, or for a web address a browser on the path. When none of
// that exists, Qt says so on the console and nothing opens.
struct DesktopLookup {
    QStringList path;            // the folders programs are looked for in
    QStringList applicationDirs; // the folders of desktop entries
    QStringList browsers;        // what $DEFAULT_BROWSER or $BROWSER names

    // The process's own: $PATH, the XDG data folders, the variables.
    static DesktopLookup fromEnvironment();
};

// Whether some application on this machine takes addresses of `scheme`
// (lower case) when the desktop is handed one. Reads folders only: nothing
// is started and nothing is written to the console.
bool desktopTakesScheme(const QString& scheme, const DesktopLookup& lookup);

} // namespace platform
