#pragma once

#include <QString>

namespace platform {

// Where the program keeps its files. Everything persistent (defaults, the
// keychain, scheduled reminders) lives in the data folder, everything that may
// be thrown away (downloads, videos) in the cache folder. Both normally come
// from QStandardPaths; when MUSEUM_STORAGE_DIR is set (tests, demos) they are
// "data" and "cache" inside that folder instead, so a run never touches the
// user's real files.
class Storage {
public:
    // The folders are created when missing; an empty string means the folder
    // could not be made (a warning is logged).
    static QString dataDir();
    static QString cacheDir();

    // A path inside the data or cache folder (the folder itself is created).
    static QString dataFilePath(const QString& fileName);
    static QString cacheFilePath(const QString& fileName);

    static constexpr const char* kOverrideVariable = "MUSEUM_STORAGE_DIR";
};

} // namespace platform
