#include "FoundationTestSupport.h"

#include "platform/Clock.h"
#include "platform/StorageThread.h"
#include "platform/StoreFile.h"
#include "platform/Window.h"

#include "ConsoleCapture.h"
#include "FileSizeLimit.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

using platform::Storage;
using platform::StorageThread;
using platform::StoreFile;
using platform::makePrivateFolder;
using testsupport::FileSizeLimit;

TEST(Storage, OverrideFolderHoldsDataAndCachesApart)
{
    foundationtest::StorageSandbox sandbox;
    const QString data = Storage::dataDir();
    const QString cache = Storage::cacheDir();
    EXPECT_TRUE(data.startsWith(sandbox.path()));
    EXPECT_TRUE(cache.startsWith(sandbox.path()));
    EXPECT_NE(data, cache);
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_TRUE(QFileInfo(cache).isDir());
}

TEST(Storage, FoldersAreRecreatedWhenRemoved)
{
    foundationtest::StorageSandbox sandbox;
    const QString data = Storage::dataDir();
    ASSERT_TRUE(QDir(data).removeRecursively());
    EXPECT_EQ(Storage::dataDir(), data);
    EXPECT_TRUE(QFileInfo(data).isDir());
}

// A folder whose files are removed by name must be the caller's own (the
// download cache's stores): asked with Links::Refuse, a link in its place is
// no folder, even one that leads to a folder, and neither is anything else
// there; nothing is made where it leads. Its parents may be links all the
// same (a keeper's link for the cache folder), and without the option a link
// to a folder is taken as the folder, as before.
TEST(Storage, AFolderOfItsOwnIsNoLinkNorAnythingElseInItsPlace)
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("elsewhere/SessionStore"));
    ASSERT_TRUE(root.mkpath("real"));
    ASSERT_TRUE(QFile::link(root.filePath("elsewhere"), root.filePath("linked")));
    ASSERT_TRUE(QFile::link(root.filePath("elsewhere/SessionStore"), root.filePath("link")));
    ASSERT_TRUE(QFile::link(root.filePath("nowhere"), root.filePath("dangling")));
    {
        QFile file(root.filePath("file"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.filePath("pipe")).constData(), 0600), 0);

    struct Case {
        const char* name;
        platform::Links links;
        bool folder;
        QString refusal;
    };
    const Case cases[] = {
        {"real", platform::Links::Refuse, true, {}},
        {"missing/deeper", platform::Links::Refuse, true, {}},
        {"linked/PermanentStore", platform::Links::Refuse, true, {}}, // made through a link above it
        {"link", platform::Links::Refuse, false, "a link to a folder"},
        {"dangling", platform::Links::Refuse, false, "a link that leads nowhere"},
        {"file", platform::Links::Refuse, false, "a plain file"},
        {"pipe", platform::Links::Refuse, false, "a pipe"},
        {"file/below", platform::Links::Refuse, false, "Not a directory"},
        {"link", platform::Links::Follow, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString refusal = "unchanged";
        EXPECT_EQ(makePrivateFolder(root.filePath(c.name), c.links, &refusal), c.folder);
        EXPECT_EQ(refusal, c.refusal);
    }
    EXPECT_TRUE(QFileInfo(root.filePath("elsewhere/PermanentStore")).isDir());
    EXPECT_FALSE(QFileInfo::exists(root.filePath("nowhere")));
    EXPECT_TRUE(QFileInfo(root.filePath("link")).isSymLink());
    EXPECT_TRUE(QFileInfo(root.filePath("dangling")).isSymLink());
}

namespace {

// The process's umask for one test (the suite's tests share the process).
class Umask {
public:
    explicit Umask(mode_t mask)
        : previous_(::umask(mask))
    {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// The mode bits of `path` itself (a link is not followed).
unsigned modeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0xFFFF;
    }
    return unsigned(info.st_mode) & 07777u;
}

std::string octal(unsigned mode) { return QString::number(mode, 8).toStdString(); }

// Every folder and file below `root` whose mode is not owner-only (links
// aside); the number of files seen goes to `files`.
QStringList notPrivate(const QString& root, int* files)
{
    QStringList found;
    *files = 0;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) {
            continue;
        }
        const unsigned wanted = info.isDir() ? 0700u : 0600u;
        *files += info.isFile();
        if (modeOf(path) != wanted) {
            found << path + QStringLiteral(" is ") + QString::number(modeOf(path), 8);
        }
    }
    return found;
}

void write(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    file.close();
    ASSERT_TRUE(file.setPermissions(permissions));
}

constexpr QFile::Permissions kReadableByAll =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kOpenFolder = kReadableByAll | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

} // namespace

// The visitor's e-mail address and number (defaults), the password digest
// (keychain) and the bookings (reminders) are the visitor's alone, whatever
// umask the guide was started with.
TEST(Storage, WhatTheGuideWritesIsPrivateToItsOwnerWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(000)}) {
        SCOPED_TRACE("umask " + octal(mask));
        Umask umask(mask);
        foundationtest::StorageSandbox sandbox;
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setObject(QStringLiteral("visitor@example.com"), QStringLiteral("email"));
        ASSERT_TRUE(defaults.synchronize());
        ASSERT_TRUE(platform::Keychain::shared().setItem({"password", "visitor", QByteArray("digest")}));
        platform::LocalNotification reminder;
        reminder.fireDate = platform::Clock::toDateTime(platform::Clock::shared().now() + 3600);
        reminder.alertBody = QStringLiteral("您预约的电影将在14:30上映");
        platform::LocalNotificationCenter::shared().scheduleLocalNotification(reminder);
        ASSERT_TRUE(makePrivateFolder(Storage::cacheDir() + "/video/deeper"));

        int files = 0;
        EXPECT_EQ(notPrivate(sandbox.path(), &files), QStringList());
        EXPECT_EQ(files, 3) << "the defaults, the keychain and the reminders";
    }
}

// Storage left by a guide that made it with the umask's modes: its folders
// and files are tightened when the guide first asks for them; what a link
// there points to is not the guide's and keeps its mode.
TEST(Storage, FoldersAndFilesMadeEarlierWithOtherModesAreTightened)
{
    Umask umask(022);
    foundationtest::StorageSandbox sandbox;
    const QDir root(sandbox.path());
    for (const char* folder : {"data", "data/nested", "cache", "cache/DataDownloadCache/PermanentStore"}) {
        ASSERT_TRUE(root.mkpath(QString::fromLatin1(folder)));
        ASSERT_TRUE(QFile::setPermissions(root.filePath(QString::fromLatin1(folder)), kOpenFolder));
    }
    QCborMap stored;
    stored.insert(QStringLiteral("email"), QStringLiteral("visitor@example.com"));
    write(root.filePath("data/defaults.cbor"), QCborValue(stored).toCbor(), kReadableByAll);
    write(root.filePath("data/nested/kept"), "x", kReadableByAll);
    write(root.filePath("cache/DataDownloadCache/PermanentStore/answer.json"), "{}", kReadableByAll);
    QTemporaryDir elsewhere;
    const QString outside = QDir(elsewhere.path()).filePath("outside");
    write(outside, "theirs", kReadableByAll);
    ASSERT_TRUE(QFile::link(outside, root.filePath("data/link")));

    Storage::dataDir();
    Storage::cacheDir();
    StorageThread::waitForWork(); // the walks below the folders

    int files = 0;
    EXPECT_EQ(notPrivate(sandbox.path(), &files), QStringList());
    EXPECT_EQ(files, 3);
    EXPECT_EQ(octal(modeOf(outside)), "644");
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("email")),
              QStringLiteral("visitor@example.com"));
}

// Storage that an older guide left open is made private at the start, also
// where a folder was already owner-only and what it holds was not, and the
// MUSEUM_STORAGE_DIR folder itself when it is the guide's alone. Nothing a
// link points to is changed, nor a root that holds more than the guide's.
TEST(Storage, OlderStorageIsMadePrivateAtTheStart)
{
    Umask umask(022);
    struct Case {
        const char* name;
        QFile::Permissions folders; // every folder of the guide's, as the older guide left it
        bool rootHoldsMore;         // the storage folder holds a file besides the guide's two
        unsigned rootAfter;
        bool rootOfAnotherUser = false; // a keeper made it as root and did not hand it over
    };
    const std::vector<Case> cases = {
        {"folders and files made with the umask's modes", kOpenFolder, false, 0700},
        {"files readable by all inside folders already private",
         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner, false, 0700},
        {"a storage folder that holds more than the guide's keeps its mode", kOpenFolder, true, 0755},
        {"a storage folder of another user keeps its mode", kOpenFolder, false, 0755, true},
    };
    for (const Case& c : cases) {
        // Only root gives a folder to another user.
        if (c.rootOfAnotherUser && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(c.name);
        foundationtest::StorageSandbox sandbox;
        const QDir root(sandbox.path());
        ASSERT_TRUE(QFile::setPermissions(root.path(), kOpenFolder));
        for (const char* folder : {"data", "data/nested", "cache", "cache/DataDownloadCache/PermanentStore"}) {
            ASSERT_TRUE(root.mkpath(QString::fromLatin1(folder)));
        }
        for (const char* folder :
             {"data", "data/nested", "cache", "cache/DataDownloadCache", "cache/DataDownloadCache/PermanentStore"}) {
            ASSERT_TRUE(QFile::setPermissions(root.filePath(QString::fromLatin1(folder)), c.folders));
        }
        QCborMap password;
        password.insert(QStringLiteral("service"), QStringLiteral("password"));
        password.insert(QStringLiteral("account"), QStringLiteral("visitor"));
        password.insert(QStringLiteral("value"), QByteArray("digest"));
        write(root.filePath("data/keychain.cbor"), QCborValue(QCborArray{password}).toCbor(), kReadableByAll);
        write(root.filePath("data/nested/kept"), "x", kReadableByAll);
        write(root.filePath("cache/DataDownloadCache/PermanentStore/answer.json"), "{}", kReadableByAll);
        const QString theirs = root.filePath("theirs.txt");
        if (c.rootHoldsMore) {
            write(theirs, "theirs", kReadableByAll);
        }
        // A linked folder outside the storage, with a file in it.
        QTemporaryDir elsewhere;
        ASSERT_TRUE(QFile::setPermissions(elsewhere.path(), kOpenFolder));
        const QString outside = QDir(elsewhere.path()).filePath("outside");
        write(outside, "theirs", kReadableByAll);
        ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath("cache/linked")));
        if (c.rootOfAnotherUser) {
            ASSERT_EQ(::chown(QFile::encodeName(root.path()).constData(), 65534, 65534), 0);
        }

        Storage::dataDir();
        Storage::cacheDir();
        StorageThread::waitForWork();

        int files = 0;
        EXPECT_EQ(notPrivate(root.filePath("data"), &files) + notPrivate(root.filePath("cache"), &files),
                  QStringList());
        EXPECT_EQ(octal(modeOf(root.filePath("data"))), "700");
        EXPECT_EQ(octal(modeOf(root.filePath("cache"))), "700");
        EXPECT_EQ(octal(modeOf(root.path())), octal(c.rootAfter));
        EXPECT_EQ(octal(modeOf(elsewhere.path())), "755");
        EXPECT_EQ(octal(modeOf(outside)), "644");
        if (c.rootHoldsMore) {
            EXPECT_EQ(octal(modeOf(theirs)), "644");
        }
        const auto kept = platform::Keychain::shared().item(QStringLiteral("password"));
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->value, QByteArray("digest"));
    }
}

// The walk below a folder first asked for while the guide launches comes
// after the launch's first frame (here, with no window shown, the launch's
// end); the folder itself is private at once, so nobody else reaches what it
// holds meanwhile.
TEST(Storage, TheWalkBelowAFolderAskedForAtLaunchWaitsForTheLaunch)
{
    Umask umask(022);
    foundationtest::StorageSandbox sandbox;
    const QDir root(sandbox.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("cache/DataDownloadCache")));
    ASSERT_TRUE(QFile::setPermissions(root.filePath("cache"), kOpenFolder));
    const QString answer = root.filePath("cache/DataDownloadCache/answer.json");
    write(answer, "{}", kReadableByAll);

    platform::Window::launchWillBegin();
    Storage::cacheDir();
    EXPECT_EQ(octal(modeOf(root.filePath("cache"))), "700");
    EXPECT_EQ(octal(modeOf(answer)), "644");
    platform::Window::launchDidEnd();

    int files = 0;
    EXPECT_TRUE(testsupport::waitFor([&] {
        files = 0;
        return notPrivate(root.filePath("cache"), &files).isEmpty();
    }));
    EXPECT_EQ(files, 1);
}

// A file readable by all inside a private folder (copied in, or left by a
// write that a crash cut short) is private once the guide writes it again:
// a replacing write otherwise keeps the old file's mode.
TEST(Storage, ARewrittenFileIsPrivateWhateverModeItHadBefore)
{
    Umask umask(022);
    struct Case {
        const char* file;
        QCborValue contents;
        std::function<void()> rewrite;
    };
    const std::vector<Case> cases = {
        {"defaults.cbor", QCborMap(),
         [] {
             auto& defaults = platform::UserDefaults::standardUserDefaults();
             defaults.setObject(QStringLiteral("13800138000"), QStringLiteral("mobile"));
             ASSERT_TRUE(defaults.synchronize());
         }},
        {"keychain.cbor", QCborArray(),
         [] {
             ASSERT_TRUE(platform::Keychain::shared().setItem({"password", "visitor", QByteArray("digest")}));
         }},
        {"local-notifications.cbor", QCborArray(),
         [] { platform::LocalNotificationCenter::shared().cancelAllLocalNotifications(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        foundationtest::StorageSandbox sandbox;
        const QString path = Storage::dataDir() + "/" + QString::fromLatin1(c.file);
        write(path, c.contents.toCbor(), kReadableByAll);
        c.rewrite();
        EXPECT_EQ(octal(modeOf(path)), "600");
    }
}

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A full disk: a store that cannot be written whole keeps the file it had
// (a saving file alone renamed an empty file over the keychain, and the next
// start found it damaged, with a new device id and no reminders), leaves no
// temporary, says so once a run however often it tries, and writes what it
// holds at its next write once there is room again.
TEST(Storage, AStoreThatCannotBeWrittenWholeKeepsItsFileAndSaysSoOnce)
{
    struct Case {
        const char* file;
        std::function<void()> first;
        std::function<void(int)> change; // the change's number
        // Read again from the file by a store of its own, as the next start does.
        std::function<bool(const QString&)> holdsTheFirstOnly;
        // Written again once there is room.
        std::function<bool(const QString&)> holdsTheChanges;
    };
    const auto defaults = [] { return &platform::UserDefaults::standardUserDefaults(); };
    const auto reminder = [](int n) {
        platform::LocalNotification note;
        note.fireDate = QDateTime::currentDateTimeUtc().addDays(1);
        note.alertBody = QStringLiteral("预约提醒 %1").arg(n);
        note.userInfo = {{QStringLiteral("orderId"), n}};
        return note;
    };
    const std::vector<Case> cases = {
        {"defaults.cbor",
         [&] {
             defaults()->setObject(QStringLiteral("13800138000"), QStringLiteral("mobile"));
             ASSERT_TRUE(defaults()->synchronize());
         },
         [&](int n) {
             defaults()->setObject(QStringLiteral("visitor%1@example.org").arg(n), QStringLiteral("email"));
             EXPECT_FALSE(defaults()->synchronize());
         },
         [](const QString& path) {
             const platform::UserDefaults read(path);
             return read.stringForKey(QStringLiteral("mobile")) == QLatin1String("13800138000") &&
                    !read.objectForKey(QStringLiteral("email")).isValid();
         },
         [&](const QString& path) {
             return defaults()->synchronize() && platform::UserDefaults(path).stringForKey(QStringLiteral("email")) ==
                                                     QLatin1String("visitor2@example.org");
         }},
        {"keychain.cbor",
         [] { ASSERT_TRUE(platform::Keychain::shared().setItem({"UUID", "0F4C5A8E-7B1D-4E2A", {}})); },
         [](int n) {
             EXPECT_FALSE(platform::Keychain::shared().setItem(
                 {"User", "visitor", QByteArray("e10adc3949ba59abbe56e057f20f883e") + QByteArray::number(n)}));
         },
         [](const QString& path) {
             const platform::Keychain read(path);
             return read.item("UUID").has_value() && read.item("UUID")->account == "0F4C5A8E-7B1D-4E2A" &&
                    !read.item("User").has_value();
         },
         [](const QString& path) {
             return platform::Keychain::shared().setItem({"User", "visitor", QByteArray("digest")}) &&
                    platform::Keychain(path).item("User").has_value() &&
                    platform::Keychain(path).item("UUID").has_value();
         }},
        {"local-notifications.cbor",
         [&] { platform::LocalNotificationCenter::shared().scheduleLocalNotification(reminder(1)); },
         [&](int n) { platform::LocalNotificationCenter::shared().scheduleLocalNotification(reminder(n + 1)); },
         [](const QString& path) {
             return platform::LocalNotificationCenter(path).scheduledLocalNotifications().size() == 1;
         },
         [&](const QString& path) {
             platform::LocalNotificationCenter::shared().scheduleLocalNotification(reminder(9));
             return platform::LocalNotificationCenter(path).scheduledLocalNotifications().size() == 4;
         }},
    };
    // Nothing fits, and a write that comes short in the middle of the file.
    for (const rlim_t room : {rlim_t(0), rlim_t(12)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " with room for " + std::to_string(room) + " bytes");
            foundationtest::StorageSandbox sandbox;
            const QString path = Storage::dataDir() + "/" + QString::fromLatin1(c.file);
            c.first();
            const QByteArray before = contentsOf(path);
            ASSERT_GT(before.size(), qsizetype(room));

            testsupport::ConsoleCapture console;
            {
                FileSizeLimit full(room);
                c.change(1);
                c.change(2);
            }
            EXPECT_EQ(contentsOf(path), before);
            EXPECT_EQ(QDir(Storage::dataDir()).entryList(QDir::Files | QDir::Hidden),
                      QStringList {QString::fromLatin1(c.file)});
            const auto lines = console.of(QStringLiteral("museum.platform.storage"));
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(lines.front().text.contains(QString::fromLatin1(c.file))) << lines.front().text.toStdString();
            // The system's own reason, as the kernel gave it.
            EXPECT_TRUE(lines.front().text.endsWith(" could not be stored (File too large); the file as it was stays"))
                << lines.front().text.toStdString();

            EXPECT_TRUE(c.holdsTheFirstOnly(path));
            EXPECT_TRUE(c.holdsTheChanges(path));
            EXPECT_EQ(console.lines().size(), 1u) << console.text();
        }
    }
}

namespace {

// Every file and folder below `root` (a link itself) with its mode and, for a
// file, its bytes.
std::map<std::string, std::string> snapshotBelow(const QString& root)
{
    std::map<std::string, std::string> found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found[path.toStdString()] = octal(modeOf(path)) + " " + contentsOf(path).toStdString();
    }
    return found;
}

// `folder` moved aside to "<folder>.checked" and a link to `target` laid in
// its place, as someone would while the guide runs.
void swapForALink(const QString& folder, const QString& target)
{
    ASSERT_EQ(std::rename(QFile::encodeName(folder).constData(), QFile::encodeName(folder + ".checked").constData()),
              0);
    ASSERT_TRUE(QFile::link(target, folder));
}

// Someone's folder, open to all as a user's files are: 14 files and 3
// folders, 9 of the files named as the download cache names its entries and
// their temporaries, in its top and in DataDownloadCache/SessionStore and
// PermanentStore.
void plantSomeonesFolder(const QString& root)
{
    const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
    for (const char* folder : {"", "/DataDownloadCache", "/DataDownloadCache/SessionStore",
                               "/DataDownloadCache/PermanentStore"}) {
        const QString at = root + QString::fromLatin1(folder);
        ASSERT_TRUE(QDir().mkpath(at));
        ASSERT_TRUE(QFile::setPermissions(at, kOpenFolder));
    }
    for (const char* folder : {"", "/DataDownloadCache/SessionStore", "/DataDownloadCache/PermanentStore"}) {
        const QString at = root + QString::fromLatin1(folder);
        for (const QString& name : {key + ".cachedheaders", key + ".html", key + ".html.AbCdEf"}) {
            write(at + QLatin1Char('/') + name, "someone's " + name.toUtf8(), kReadableByAll);
        }
    }
    for (const char* name : {"notes.txt", "defaults.cbor", "keychain.cbor", "DataDownloadCache/report.pdf",
                             "DataDownloadCache/SessionStore/diary.html"}) {
        write(root + QLatin1Char('/') + QString::fromLatin1(name), "someone's", kReadableByAll);
    }
}

} // namespace

// A link one folder higher: the data or cache folder itself (or a folder the
// guide keeps in the cache folder) a link to someone's folder. The guide
// made every file there 0600 and every folder 0700, removed the files named
// as its entries and wrote its own, with no line; as root, with a link to /,
// the walk would have made the whole file system owner-only. Now such a
// folder, and one of another user, is refused in one line: nothing there
// changes, and the guide runs without it (the stores in memory for the run).
TEST(Storage, ALinkOrAnotherUsersFolderInPlaceOfTheGuidesOwnIsRefusedInOneLine)
{
    Umask umask(022);
    const QString noCache = QStringLiteral("; the guide keeps no cache this run and asks the server for everything");
    const QString inMemory = QStringLiteral("; what the guide stores is kept in memory for this run");
    struct Case {
        const char* name;
        const char* folder; // in the storage folder
        bool otherUser;     // a folder given to another user, else a link to someone's
        QString said;       // after "<folder> cannot be used ("
    };
    const std::vector<Case> cases = {
        {"TheCacheFolderALink", "cache", false, "a link to a folder)" + noCache},
        {"TheDataFolderALink", "data", false, "a link to a folder)" + inMemory},
        {"TheVideoFolderALink", "cache/video", false, "a link to a folder)"},
        {"ThePinyinFolderALink", "cache/pinyin", false, "a link to a folder)"},
        {"TheCacheFolderAnotherUsers", "cache", true, "a folder of another user)" + noCache},
        {"TheDataFolderAnotherUsers", "data", true, "a folder of another user)" + inMemory},
    };
    for (const Case& c : cases) {
        // Only root gives a folder to another user.
        if (c.otherUser && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(c.name);
        foundationtest::StorageSandbox sandbox;
        QTemporaryDir elsewhere;
        const QString theirs = c.otherUser ? QDir(sandbox.path()).filePath(QString::fromLatin1(c.folder))
                                           : QDir(elsewhere.path()).filePath(QStringLiteral("theirs"));
        plantSomeonesFolder(theirs);
        const QString folder = QDir(sandbox.path()).filePath(QString::fromLatin1(c.folder));
        if (c.otherUser) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        } else {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
            ASSERT_TRUE(QFile::link(theirs, folder));
        }
        const std::map<std::string, std::string> before = snapshotBelow(theirs);

        testsupport::ConsoleCapture console;
        const bool cacheRefused = QString::fromLatin1(c.folder) == QLatin1String("cache");
        const bool dataRefused = QString::fromLatin1(c.folder) == QLatin1String("data");
        EXPECT_EQ(Storage::cacheDir().isEmpty(), cacheRefused);
        for (const char* kept : {"video", "pinyin"}) {
            EXPECT_EQ(!Storage::openCacheSubfolder(QString::fromLatin1(kept)).isOpen(),
                      cacheRefused || c.folder == "cache/" + std::string(kept));
        }
        EXPECT_EQ(Storage::dataDir().isEmpty(), dataRefused);
        // The stores go on in memory, each saying nothing more.
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setObject(QStringLiteral("visitor@example.com"), QStringLiteral("email"));
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("email")), QStringLiteral("visitor@example.com"));
        EXPECT_TRUE(platform::Keychain::shared().setItem({"password", "visitor", QByteArray("digest")}));
        EXPECT_TRUE(platform::Keychain::shared().item(QStringLiteral("password")).has_value());
        platform::LocalNotification reminder;
        reminder.fireDate = platform::Clock::toDateTime(platform::Clock::shared().now() + 3600);
        reminder.alertBody = QStringLiteral("预约提醒");
        platform::LocalNotificationCenter::shared().scheduleLocalNotification(reminder);
        EXPECT_EQ(platform::LocalNotificationCenter::shared().scheduledLocalNotifications().size(), 1);
        Storage::dataDir();
        Storage::cacheDir();
        StorageThread::waitForWork();

        EXPECT_EQ(snapshotBelow(theirs), before);
        const auto lines = console.lines();
        ASSERT_EQ(lines.size(), 1u) << console.text();
        EXPECT_EQ(lines[0].category, "museum.platform.storage");
        EXPECT_EQ(lines[0].text, folder + " cannot be used (" + c.said);
    }
}

// The walk below a folder starts from the descriptor its check opened: the
// folder swapped for a link before the walk (which waits for the launch's
// first frame) leads it nowhere, and the folder it checked is walked.
TEST(Storage, TheWalkGoesOnInTheFolderItCheckedWhateverIsLaidAtItsPathSince)
{
    Umask umask(022);
    foundationtest::StorageSandbox sandbox;
    const QDir root(sandbox.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("cache")));
    write(root.filePath("cache/answer.json"), "{}", kReadableByAll);
    QTemporaryDir elsewhere;
    const QString theirs = QDir(elsewhere.path()).filePath(QStringLiteral("theirs"));
    plantSomeonesFolder(theirs);
    const std::map<std::string, std::string> before = snapshotBelow(theirs);

    platform::Window::launchWillBegin();
    ASSERT_FALSE(Storage::cacheDir().isEmpty());
    ASSERT_EQ(std::rename(QFile::encodeName(root.filePath("cache")).constData(),
                          QFile::encodeName(root.filePath("checked")).constData()),
              0);
    ASSERT_TRUE(QFile::link(theirs, root.filePath("cache")));
    platform::Window::launchDidEnd();

    EXPECT_TRUE(testsupport::waitFor([&] { return modeOf(root.filePath("checked/answer.json")) == 0600u; }));
    StorageThread::waitForWork();
    EXPECT_EQ(snapshotBelow(theirs), before);
}

// The data folder swapped for a link to someone's folder while the guide ran:
// the stores opened their folder by its path at every write, and signing in,
// out and in again replaced that folder's keychain.cbor and defaults.cbor
// with the visitor's credentials, after a line that said the stores were
// kept in memory. Now the data folder is held open from its check on: every
// store, one made after the swap too, reads and writes in the folder that
// was checked, wherever it was moved, and says nothing.
TEST(Storage, TheDataFolderSwappedForALinkAfterItsCheckSteersNoStore)
{
    Umask umask(022);
    foundationtest::StorageSandbox sandbox;
    const QDir root(sandbox.path());
    QTemporaryDir elsewhere;
    const QString theirs = QDir(elsewhere.path()).filePath(QStringLiteral("theirs"));
    plantSomeonesFolder(theirs);
    const std::map<std::string, std::string> before = snapshotBelow(theirs);

    testsupport::ConsoleCapture console;
    const QString data = Storage::dataDir();
    ASSERT_FALSE(data.isEmpty());
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    platform::LocalNotificationCenter::shared();
    ASSERT_NO_FATAL_FAILURE(swapForALink(data, theirs));

    // Signed in, out and in again; the keychain first asked for now.
    platform::Keychain::resetSharedForTesting();
    for (const char* account : {"visitor", "", "visitor"}) {
        if (*account) {
            EXPECT_TRUE(platform::Keychain::shared().setItem({"password", account, QByteArray("digest")}));
        } else {
            EXPECT_TRUE(platform::Keychain::shared().deleteItem(QStringLiteral("password")));
        }
        defaults.setObject(QString::fromLatin1(account), QStringLiteral("account"));
        EXPECT_TRUE(defaults.synchronize());
    }
    platform::LocalNotification reminder;
    reminder.fireDate = platform::Clock::toDateTime(platform::Clock::shared().now() + 3600);
    reminder.alertBody = QStringLiteral("预约提醒");
    platform::LocalNotificationCenter::shared().scheduleLocalNotification(reminder);
    EXPECT_EQ(Storage::dataDir(), data);
    StorageThread::waitForWork();

    EXPECT_EQ(snapshotBelow(theirs), before);
    for (const char* store : {StoreFile::kDefaults, StoreFile::kKeychain, StoreFile::kReminders})
        EXPECT_EQ(modeOf(data + ".checked/" + QString::fromLatin1(store)), 0600u) << store;
    EXPECT_EQ(platform::Keychain(data + ".checked/" + QString::fromLatin1(StoreFile::kKeychain))
                  .item(QStringLiteral("password"))
                  ->account,
              QStringLiteral("visitor"));
    EXPECT_TRUE(console.lines().empty()) << console.text();
}

// A program that returned from main with a change of its settings unwritten
// and its data folder removed aborted at exit ("corrupted double-linked
// list"): the store's destructor, run among the statics, wrote the change and
// had the folder checked again through records already destroyed. The
// shared store writes as the application object goes, while everything
// lives, and never as a static goes.
TEST(Storage, AProgramThatEndsWithAChangeUnwrittenWritesItAndEndsCleanly)
{
    QTemporaryDir storage;
    QProcess program;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(Storage::kOverrideVariable), storage.path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ENDED_PROGRAM_BINARY), {});
    ASSERT_TRUE(program.waitForFinished(120000));
    const std::string console = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << console;
    EXPECT_EQ(program.exitCode(), 0) << console;
    EXPECT_EQ(platform::UserDefaults(storage.path() + "/data/defaults.cbor").stringForKey(QStringLiteral("Change")),
              QStringLiteral("written at the end"));
}

// A store's file looked at or read makes nothing: a data folder removed
// since its check stays removed until the store is changed, which checks and
// makes it again.
TEST(Storage, AStoresFileLookedAtMakesNoFolderAndAChangeMakesItAgain)
{
    foundationtest::StorageSandbox sandbox;
    const QString data = Storage::dataDir();
    const StoreFile file = StoreFile::inDataFolder(QStringLiteral("notes.cbor"));
    ASSERT_FALSE(file.isNone());
    ASSERT_TRUE(QDir(data).removeRecursively());
    EXPECT_FALSE(file.exists());
    QString refusal;
    EXPECT_EQ(file.open(&refusal), nullptr);
    EXPECT_FALSE(file.moveAside(QStringLiteral(".old")));
    EXPECT_FALSE(QFileInfo::exists(data));
    EXPECT_TRUE(file.replaceWhole("written"));
    EXPECT_EQ(contentsOf(data + "/notes.cbor"), "written");
}

// The cache folder swapped for a link to someone's folder after the start:
// the on-screen keyboard, made at the first text field, made its pinyin
// folder (and a stamp in it) there, as the folder was opened through the
// cache folder's path. The folders the guide keeps in the cache folder are
// opened through the cache folder as its check held it.
TEST(Storage, TheCacheFolderSwappedForALinkAfterItsCheckLeadsNoFolderOfItsOwnThere)
{
    foundationtest::StorageSandbox sandbox;
    QTemporaryDir elsewhere;
    const QString theirs = QDir(elsewhere.path()).filePath(QStringLiteral("theirs"));
    plantSomeonesFolder(theirs);
    const std::map<std::string, std::string> before = snapshotBelow(theirs);

    testsupport::ConsoleCapture console;
    const QString cache = Storage::cacheDir();
    ASSERT_FALSE(cache.isEmpty());
    ASSERT_NO_FATAL_FAILURE(swapForALink(cache, theirs));

    for (const char* name : {"pinyin", "video"}) {
        QString path;
        const platform::FolderHandle folder = Storage::openCacheSubfolder(QString::fromLatin1(name), &path);
        ASSERT_TRUE(folder.isOpen()) << name;
        EXPECT_EQ(path, cache + "/" + QString::fromLatin1(name));
        EXPECT_TRUE(platform::writeWhole(folder.fd(), QStringLiteral("user.conf"), "stamp", true, &path));
        EXPECT_EQ(contentsOf(cache + ".checked/" + QString::fromLatin1(name) + "/user.conf"), "stamp") << name;
    }
    StorageThread::waitForWork();
    EXPECT_EQ(snapshotBelow(theirs), before);
    EXPECT_TRUE(console.lines().empty()) << console.text();
}

namespace {

// What the defaults' file held each time its folder was flushed to the
// disk, while a test watches (fsync below).
std::atomic<std::vector<QByteArray>*> folderFlushes{nullptr};

} // namespace

// The process's flushes, seen on their way to the system: a folder's is told
// by what the defaults' file in it holds as it is flushed.
extern "C" int fsync(int fd)
{
    struct stat info {};
    if (std::vector<QByteArray>* flushes = folderFlushes.load(); flushes && ::fstat(fd, &info) == 0 &&
                                                                  S_ISDIR(info.st_mode)) {
        flushes->push_back(platform::readPlainFileAt(fd, QStringLiteral("defaults.cbor"), 1 << 20).value_or("none"));
    }
    return int(::syscall(SYS_fsync, fd));
}

// A store's write synced its file and renamed it, but never flushed the
// folder: after a power loss the file was whole, old or new, and the newest
// change (a sign-in) could be gone. The folder is flushed after the rename.
TEST(Storage, AStoresFolderIsFlushedAfterItsFileIsReplaced)
{
    foundationtest::StorageSandbox sandbox;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    std::vector<QByteArray> flushes;
    folderFlushes = &flushes;
    defaults.setObject(QStringLiteral("visitor"), QStringLiteral("account"));
    const bool written = defaults.synchronize();
    folderFlushes = nullptr;
    ASSERT_TRUE(written);
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(flushes.front(), contentsOf(Storage::dataDir() + "/defaults.cbor"));
}

// A kill or a power cut during a store's write left its temporary (the
// visitor's credentials in it) for ever. The start removes such temporaries
// from the data folder, told by the mark the guide draws them with: a
// keeper's copy beside a store, under any name, a folder or what a link
// leads to is left as it is.
TEST(Storage, TheTemporariesAKilledRunLeftBesideTheStoresGoAtTheStart)
{
    foundationtest::StorageSandbox sandbox;
    const QDir root(sandbox.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("data")));
    QTemporaryDir elsewhere;
    const QString theirs = QDir(elsewhere.path()).filePath(QStringLiteral("notes.txt"));
    write(theirs, "someone's", kReadableByAll);
    struct Entry {
        const char* name;
        bool removed;
    };
    // What a write draws now, beside the form a killed run of an earlier
    // version drew.
    const QByteArray drawn = platform::drawnName(QStringLiteral("keychain.cbor"), "temporary");
    const Entry entries[] = {
        {"keychain.cbor.museum-guide-temporary-Ab12Cd", true},
        {"defaults.cbor.museum-guide-temporary-q1W2e3", true},
        {"local-notifications.cbor.museum-guide-temporary-zzzzzz", true},
        {drawn.constData(), true},
        {"keychain.cbor.museum-guide-temporary-L1nk00", true}, // a link: it goes, what it leads to stays
        {"keychain.cbor", false},
        {"defaults.cbor.corrupt", false},
        // A keeper's copies.
        {"defaults.cbor.backup", false},
        {"keychain.cbor.2026v1", false},
        {"local-notifications.cbor.old123", false},
        {"keychain.cbor.Keeper", false},
        {"defaults.cbor.bak", false},
        {"keychain.cbor.Ab12Cd", false},
        // Near the mark, not it.
        {"keychain.cbor.museum-guide-temporary-Ab12C", false},
        {"keychain.cbor.museum-guide-temporary-Ab12Cd7", false},
        {"keychain.cbor.museum-guide-temporary-Ab-2Cd", false},
        {"keychain.cbor.museum-guide-clearing-Ab12Cd", false},
        {".museum-guide-temporary-Ab12Cd", false},
        {"defaults.cbor.museum-guide-temporary-F0lder", false}, // a folder, with a file in it
    };
    for (const Entry& e : entries) {
        const QString at = root.filePath(QStringLiteral("data/") + QString::fromLatin1(e.name));
        if (at.endsWith(QLatin1String("-L1nk00"))) {
            ASSERT_TRUE(QFile::link(theirs, at));
        } else if (at.endsWith(QLatin1String("-F0lder"))) {
            ASSERT_TRUE(QDir().mkpath(at));
            write(at + QStringLiteral("/inside"), "kept", Storage::kPrivateFile);
        } else {
            write(at, "written", Storage::kPrivateFile);
        }
    }

    testsupport::ConsoleCapture console;
    ASSERT_FALSE(Storage::dataDir().isEmpty());
    for (const Entry& e : entries)
        EXPECT_EQ(platform::existsAt(root.filePath(QStringLiteral("data/") + QString::fromLatin1(e.name))), !e.removed)
            << e.name;
    EXPECT_EQ(contentsOf(theirs), "someone's");
    EXPECT_EQ(contentsOf(root.filePath(QStringLiteral("data/defaults.cbor.museum-guide-temporary-F0lder/inside"))),
              "kept");
    EXPECT_TRUE(console.lines().empty()) << console.text();
}
