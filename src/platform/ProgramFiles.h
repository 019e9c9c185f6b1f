#pragma once

#include <QString>

namespace platform::programFiles {

// Where the guide's own files are. An installed guide keeps them at fixed
// places relative to its program (bin/, lib/museum-guide/,
// share/museum-guide/ under one prefix), so a tree installed or copied
// anywhere finds them; a guide run from its build tree, which has none there,
// falls back on the build and source trees' folders.

// The folder of pictures, settings and texts (the environment's
// MUSEUM_RESOURCES_DIR is Image's business, not this one's).
QString resourcesDir();
// The folder the floor plans were drawn into, in tiles.
QString tilesDir();
// The browser engine's module (loaded at the first web page).
QString webEngineModule();
// The keeper's settings file of an installed guide (settingsFileBeside() its
// program); none for a guide run from its build tree (the environment's
// MUSEUM_SETTINGS_FILE is the settings' business, not this one's).
QString settingsFile();
// etc/museum-guide/settings.conf under the prefix of a program in
// `programDir` (its bin/); for a prefix ending in /usr, in the prefix's
// sibling etc/: /usr/bin/museum-guide reads /etc/museum-guide/settings.conf,
// where the package puts it (cmake/Packaging.cmake installs by the same
// rule). Empty with no folder.
QString settingsFileBeside(const QString& programDir);

// `relative` to `programDir` when something is there, else `fallback`; with
// no fallback, `relative` to `programDir` all the same (what is missing is
// then reported where it belongs).
QString besideProgram(const QString& programDir, const QString& relative, const QString& fallback);

// The build and source trees' folders that a program run from its build
// tree falls back on. They are defined in BuildTreeFolders.cpp, a member of
// the platform library of its own: the programs that are installed link
// src/NoBuildTree.cpp, whose definition (none) the linker takes instead, so
// the member and the build machine's paths are not in them.
struct BuildTreeFolders {
    QString resources;
    QString tiles;
    QString webEngineModule;
};
BuildTreeFolders buildTreeFolders();

} // namespace platform::programFiles
