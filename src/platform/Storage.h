#pragma once

#include "platform/HeldFolder.h"

#include <QFileDevice>
#include <QString>

#include <memory>

namespace platform {

// Where the program keeps its files. Everything persistent (defaults, the
// keychain, scheduled reminders) lives in the data folder, everything that may
// be thrown away (downloads, videos) in the cache folder. Both normally come
// from QStandardPaths; when MUSEUM_STORAGE_DIR is set (tests, demos) they are
// "data" and "cache" inside that folder instead, so a run never touches the
// user's real files.
//
// The data and cache folders themselves, and every folder the guide keeps
// below them, are its own: a link in their place, or a folder of another
// user, is refused, never followed (the guide cannot tell a keeper's link from
// one laid to have someone's files changed or removed). Their parents may be
// links (~/.cache often is; the MUSEUM_STORAGE_DIR folder is the keeper's
// choice). A refused data or cache folder is one line, and the guide runs
// without it: the stores in memory for the run, no download cache.
//
// What the guide keeps is the visitor's alone (the e-mail address and mobile
// number in the defaults, the password digest in the keychain, the answers
// the server gave them): the folders it makes are 0700 and its files 0600,
// whatever the umask. Each of the two folders is walked once a run, the first
// time the program asks for it (at the start), and it and everything in it
// made owner-only, links and other users' files not followed nor changed:
// folders made before they were private, and files copied in or left with
// other modes, inside a private folder too. The walk below the folder runs in
// the background (StorageThread), from the descriptor its check opened.
// The MUSEUM_STORAGE_DIR folder is made private as well when it holds nothing
// but the two.
class Storage {
public:
    // The folders are created when missing; an empty string means the folder
    // could not be made or was refused (one warning a run). Each is checked
    // once a run (again only when it was removed since): what the first
    // check found holds for the run, a refused folder staying refused, and
    // the data folder is held open from its check on (dataFolder).
    static QString dataDir();
    static QString cacheDir();
    // The data folder as its check opened it, shared by the stores that
    // read and write through it (StoreFile); null when it is refused. A
    // folder swapped for a link after the check steers nothing: the stores
    // go on in the folder that was checked, wherever it is moved. Its path
    // (for the console) in `path`, when asked.
    static std::shared_ptr<const FolderHandle> dataFolder(QString* path = nullptr);

    // The cache folder as its check opened it, null when it is refused: the
    // folders the guide keeps in it are opened and made through it.
    static std::shared_ptr<const FolderHandle> cacheFolder(QString* path = nullptr);

    // A folder of the guide's own in the cache folder ("video", "pinyin"),
    // made when missing, held open from its check (its path in `path`, for
    // the console and for a library that takes a path). A closed handle
    // where there is no cache folder or where the folder is refused, which
    // is said in one line a run. Opened through the cache folder held since
    // its check: a link laid in the cache folder's place since leads
    // nowhere.
    static FolderHandle openCacheSubfolder(const QString& name, QString* path = nullptr);

    static constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    static constexpr const char* kOverrideVariable = "MUSEUM_STORAGE_DIR";
};

} // namespace platform
