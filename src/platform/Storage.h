#pragma once

#include "platform/PlainFile.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

class QSaveFile;

namespace platform {

// Where the program keeps its files. Everything persistent (defaults, the
// keychain, scheduled reminders) lives in the data folder, everything that may
// be thrown away (downloads, videos) in the cache folder. Both normally come
// from QStandardPaths; when MUSEUM_STORAGE_DIR is set (tests, demos) they are
// "data" and "cache" inside that folder instead, so a run never touches the
// user's real files.
//
// What the guide keeps is the visitor's alone (the e-mail address and mobile
// number in the defaults, the password digest in the keychain, the answers
// the server gave them): the folders it makes are 0700 and its files 0600,
// whatever the umask. Each of the two folders is walked once a run, the first
// time the program asks for it (at the start), and it and everything in it
// made owner-only, links not followed: folders made before they were
// private, and files copied in or left with other modes, inside a private
// folder too. The MUSEUM_STORAGE_DIR folder is made private as well when it
// holds nothing but the two.
class Storage {
public:
    // The folders are created when missing; an empty string means the folder
    // could not be made (a warning is logged).
    static QString dataDir();
    static QString cacheDir();

    // A path inside the data or cache folder (the folder itself is created).
    static QString dataFilePath(const QString& fileName);
    static QString cacheFilePath(const QString& fileName);

    // Creates `path` and whichever of its parents are missing, each owner-only
    // (0700). A folder that exists is left as it is. False when it could not
    // be made. With Links::Refuse a link at `path` itself is no folder, even
    // one that leads to a folder (its parents may be links all the same): a
    // folder whose files are removed by name must be the caller's own. Where
    // one is there, that costs one lstat. `refusal` (when given) then says
    // why it is false as platform::whatIsAt does ("a link to a folder", "a
    // pipe", ...) or gives the system's error.
    static bool makePrivateFolder(const QString& path, Links links = Links::Follow, QString* refusal = nullptr);
    // Opens `file` for writing and makes it owner-only (0600) before anything
    // is written: a QSaveFile otherwise takes the umask's mode for a new file
    // and keeps an existing file's mode. False (nothing written) on failure.
    static bool openPrivately(QSaveFile& file);
    // Replaces the file at `path` with `bytes`, owner-only, only once the new
    // file is known whole: every byte written, flushed and synced, and its
    // length read back. Otherwise the file as it was stays (or stays missing),
    // nothing else is left behind, and the failure is one warning line, the
    // first time this run that `path` could not be stored. A QSaveFile alone
    // cannot promise that: its commit renames a file whose buffered bytes
    // never reached a full disk over the old one, and reports success.
    static bool replaceWhole(const QString& path, const QByteArray& bytes);
    // One warning of "museum.platform.storage": `path` followed by `what`,
    // unless a line was said of that file this run already. A store whose
    // file can neither be read nor written (a folder in its place, storage
    // gone) is one line, not one at every try.
    static void warnOnceAbout(const QString& path, const QString& what);

    static constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    static constexpr const char* kOverrideVariable = "MUSEUM_STORAGE_DIR";
};

} // namespace platform
