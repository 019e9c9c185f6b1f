#include "service/DataDownloadCache.h"

#include "platform/Clock.h"
#include "platform/PlainFile.h"
#include "platform/SaidOnce.h"
#include "platform/Storage.h"
#include "platform/StorageThread.h"
#include "platform/SystemError.h"
#include "platform/Window.h"
#include "service/DataRequest.h"
#include "service/Transfer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcStoredAnswer, "museum.request.cache", QtWarningMsg)

namespace {

const QString kHeadersSuffix = QStringLiteral(".cachedheaders");

QString headerValue(const QMap<QString, QString>& headers, const QString& name)
{
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            return it.value();
        }
    }
    return QString();
}

bool hasHeader(const QMap<QString, QString>& headers, const QString& name)
{
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Set by a test on the main thread, run on the storage thread too: each run
// holds the hook it found, so that a test may set another meanwhile.
using CheckedHookFn = std::function<void(const QString&)>;
std::mutex checkedHookLock;
std::shared_ptr<const CheckedHookFn> checkedHook;

// Between a folder's check and the work in it (tests only).
void afterCheck(const QString& work)
{
    std::shared_ptr<const CheckedHookFn> hook;
    {
        std::lock_guard<std::mutex> hold(checkedHookLock);
        hook = checkedHook;
    }
    if (hook) {
        (*hook)(work);
    }
}

// Written to a file of its own beside `name` in the store open as `folderFd`
// (made there, never through a link), then renamed over it
// (writeWhole): a reader finds the old file or the new one whole. It
// is not flushed to the disk before the rename (fsync), which held the main
// thread for 1-16 ms of the disk as each answer arrived; after a power cut a
// file that did not reach the disk whole is told by the body's recorded
// length, or is a record that cannot be read, and is dropped when looked up.
// A failure gives the system's own reason ("No space left on device").
bool writeAtomically(int folderFd, const QString& name, const QByteArray& bytes, QString* why)
{
    afterCheck(QStringLiteral("write"));
    return platform::writeWhole(folderFd, name, bytes, false, why);
}

bool allLettersOrDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    });
}

enum class OwnName { No, Entry, Temporary };

// The names the cache makes in its stores, and the only ones it removes
// there: an entry's, "<key>.cachedheaders" or "<key>.<extension>" (the key
// 32 lower-case hex digits, the extension 1-10 letters or digits), and the
// temporary a write of one draws beside it (platform::drawnName), or
// "<entry>.XXXXXX" as an earlier guide drew it. A kill during a write leaves
// that temporary: nothing reads it and nothing else would remove it. Told by
// hand from a listing that reads no file's details (the store may hold
// thousands of entries at the start, and a pattern matcher was a cost the
// launch paid).
OwnName ownName(QStringView name)
{
    constexpr qsizetype kKeyLength = 32;
    OwnName own = OwnName::Entry;
    if (const QStringView entry = platform::baseOfDrawnName(name, "temporary"); !entry.isEmpty()) {
        own = OwnName::Temporary;
        name = entry;
    }
    if (name.size() < kKeyLength + 2 || name[kKeyLength] != QLatin1Char('.')) {
        return OwnName::No;
    }
    for (const QChar c : name.first(kKeyLength)) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) {
            return OwnName::No;
        }
    }
    QStringView extension = name.sliced(kKeyLength + 1);
    if (const qsizetype dot = extension.indexOf(QLatin1Char('.')); dot >= 0) {
        if (own == OwnName::Temporary || !platform::isDrawnSuffix(extension.sliced(dot + 1))) {
            return OwnName::No;
        }
        own = OwnName::Temporary;
        extension = extension.first(dot);
    }
    if (extension != kHeadersSuffix.mid(1) &&
        (extension.isEmpty() || extension.size() > 10 || !allLettersOrDigits(extension))) {
        return OwnName::No;
    }
    return own;
}

// Removes `name` from the folder open as `folderFd` (unlinkat): a link goes
// itself, never what it leads to. 0 when nothing is there any more, otherwise
// the system's error.
int removeByName(int folderFd, const QString& name)
{
    return ::unlinkat(folderFd, QFile::encodeName(name).constData(), 0) == 0 || errno == ENOENT ? 0 : errno;
}

// The place of a store's descriptor among the cache's two.
int slotOf(int policy) { return policy == CacheForSessionDurationCacheStoragePolicy ? 0 : 1; }

// A store is set aside to be cleared under a name drawn for it
// (platform::drawnName(store, "clearing")): the session store at the start,
// the permanent store at the visitor's clear. The only folders the cache
// removes, once it has removed its own names from them. The store's name
// when `name` is one, empty otherwise.
QString storeSetAsideAs(QStringView name)
{
    const QStringView store = platform::baseOfDrawnName(name, "clearing");
    for (int policy : {CacheForSessionDurationCacheStoragePolicy, CachePermanentlyCacheStoragePolicy}) {
        if (store == DataDownloadCache::folderNameForStoragePolicy(policy)) {
            return store.toString();
        }
    }
    return {};
}

enum class Order { RecordsFirst, ByInode };

// The names of the cache's own in the folder open as `folderFd` (only its
// temporaries with `temporariesOnly`). Records first where the store is in
// use: an interrupted removal never leaves an answer whose body is gone but
// whose record still claims it. By inode number where nobody reads (a
// set-aside store): the file system then frees them in the order of its
// inode table rather than scattered across it, a third faster over 200 000
// files.
// With `others`, the names that are not the cache's (a folder in an
// entry's place neither) go there, from the same listing.
QList<QByteArray> ownNamesIn(int folderFd, bool temporariesOnly, Order order = Order::RecordsFirst,
                             QList<QByteArray>* others = nullptr)
{
    QList<std::pair<quint64, QByteArray>> found;
    platform::forEachName(folderFd, [&](const char* name, unsigned char type, quint64 inode) {
        // A stop does not wait for the rest of a listing of 200 000 names:
        // nothing of it is used then.
        if (platform::StorageThread::closing()) {
            return;
        }
        // A folder in an entry's place is no file to remove.
        const OwnName own = type == DT_DIR ? OwnName::No : ownName(QFile::decodeName(name));
        if (own != OwnName::No && (!temporariesOnly || own == OwnName::Temporary)) {
            found.append({inode, QByteArray(name)});
        } else if (own == OwnName::No && others) {
            others->append(QByteArray(name));
        }
    });
    if (order == Order::ByInode) {
        std::sort(found.begin(), found.end());
    } else {
        std::stable_partition(found.begin(), found.end(),
                              [](const auto& file) { return file.second.endsWith(".cachedheaders"); });
    }
    QList<QByteArray> names;
    names.reserve(found.size());
    for (auto& file : found) {
        names.append(std::move(file.second));
    }
    return names;
}

// Moves `name` from the folder `from` to the folder `to` under the same
// name, never over a name taken there (renameat2's RENAME_NOREPLACE). A file
// system without that flag is given the file by a second link, which is no
// replacement either, and the first one goes. 0 when it went, otherwise the
// system's error.
int moveWithoutReplacing(int from, const char* name, int to)
{
    if (::renameat2(from, name, to, name, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    if (::linkat(from, name, to, name, 0) != 0) {
        return errno;
    }
    ::unlinkat(from, name, 0);
    return 0;
}

// What is not the cache's in a store set aside (`aside`, at `asidePath` in
// the cache's folder open as `cache`) is someone's (a file the cache did not
// make, a folder in an entry's place): it goes back to the store in use,
// `live`, under its own name, so that it stays where it was put. A name
// taken there meanwhile is never replaced: that one stays where it is, and
// the set-aside folder with it, which is said once a run.
void returnSomeonesFiles(const platform::FolderHandle& cache, const platform::FolderHandle& aside,
                         const QString& asidePath, const QString& live, const QList<QByteArray>& names)
{
    if (names.isEmpty()) {
        return;
    }
    QString refusal;
    const platform::FolderHandle store = platform::openOwnFolderAt(cache, live, false, &refusal);
    for (const QByteArray& name : std::as_const(names)) {
        const int error = store.isOpen() ? moveWithoutReplacing(aside.fd(), name.constData(), store.fd()) : -1;
        if (error == 0 || error == ENOENT || !platform::firstTimeThisRun("kept aside", asidePath)) {
            continue; // back, or gone meanwhile
        }
        qCWarning(lcStoredAnswer).noquote()
            << QStringLiteral("%1 cannot go back to %2 (%3); it stays where it is")
                   .arg(QDir::toNativeSeparators(asidePath + QLatin1Char('/') + QFile::decodeName(name)),
                        QDir::toNativeSeparators(QFileInfo(asidePath).path() + QLatin1Char('/') + live),
                        error > 0 ? platform::systemError(error) : refusal);
    }
}

// Every name in the store set aside open as `aside`, or with `someonesOnly`
// those that are not the cache's.
QList<QByteArray> namesLeftIn(const platform::FolderHandle& aside, bool someonesOnly)
{
    QList<QByteArray> names;
    if (someonesOnly) {
        ownNamesIn(aside.fd(), false, Order::ByInode, &names);
        return names;
    }
    platform::forEachName(aside.fd(), [&names](const char* name, unsigned char, quint64) {
        names.append(QByteArray(name));
    });
    return names;
}

// Before the removal starts: someone's files are back in their place at
// once, not once a long removal (or one queued before it) has ended.
void returnSomeonesFilesFirst(const platform::FolderHandle& cache, platform::FolderHandle aside,
                              const QString& asidePath, const QString& live)
{
    auto held = std::make_shared<platform::FolderHandle>(cache.duplicate());
    auto store = std::make_shared<platform::FolderHandle>(std::move(aside));
    platform::StorageThread::runFirst([held, store, asidePath, live] {
        returnSomeonesFiles(*held, *store, asidePath, live, namesLeftIn(*store, true));
    });
}

// Removes the stores set aside to be cleared in the cache's folder open as
// `cache` (at `path`, for the line): what is someone's in each goes back
// first (returnSomeonesFiles), then the cache's own names go, then each
// folder, once what came in meanwhile went back too and left it empty. A
// set-aside name that is no folder of the guide's own (a link) is not the
// cache's and is left as it is. Runs in the background; stops when the
// application closes, the next start going on with what is left.
void removeSetAsideStores(const platform::FolderHandle& cache, const QString& path)
{
    QList<QByteArray> aside;
    platform::forEachName(cache.fd(), [&aside](const char* name, unsigned char type, quint64) {
        if ((type == DT_DIR || type == DT_UNKNOWN) && !storeSetAsideAs(QFile::decodeName(name)).isEmpty()) {
            aside.append(QByteArray(name));
        }
    });
    int failure = 0;
    for (const QByteArray& name : std::as_const(aside)) {
        const QString asideName = QFile::decodeName(name);
        const platform::FolderHandle store = platform::openOwnFolderAt(cache, asideName, false);
        if (!store.isOpen()) {
            continue;
        }
        afterCheck(QStringLiteral("set-aside clear"));
        const QString asidePath = path + QLatin1Char('/') + asideName;
        const QString live = storeSetAsideAs(asideName);
        QList<QByteArray> someones;
        const QList<QByteArray> own = ownNamesIn(store.fd(), false, Order::ByInode, &someones);
        returnSomeonesFiles(cache, store, asidePath, live, someones);
        for (const QByteArray& file : own) {
            if (!platform::StorageThread::keepGoing()) {
                return;
            }
            if (::unlinkat(store.fd(), file.constData(), 0) != 0 && errno != ENOENT && errno != EISDIR &&
                failure == 0) {
                failure = errno;
            }
        }
        returnSomeonesFiles(cache, store, asidePath, live, namesLeftIn(store, false));
        // Left with someone's files in it, or swapped for a link meanwhile:
        // not the cache's to remove.
        if (::unlinkat(cache.fd(), name.constData(), AT_REMOVEDIR) != 0 && errno != ENOTEMPTY && errno != EEXIST &&
            errno != ENOENT && errno != ENOTDIR && failure == 0) {
            failure = errno;
        }
    }
    if (failure != 0) {
        qCWarning(lcStoredAnswer).noquote()
            << QStringLiteral("the cleared answers in %1 cannot all be removed (%2)")
                   .arg(QDir::toNativeSeparators(path), platform::systemError(failure));
    }
}

// A removal that failed for want of the right to change the folder (a
// read-only folder or disk), rather than for what is in the file's place.
bool folderCannotBeChanged(int error) { return error == EACCES || error == EROFS; }

// The most of a body that is read: the length its record gives, or for an
// answer stored before lengths were recorded the transport's bound of its
// kind, which no body it took passed.
qint64 bodyBound(const QUrl& url, qint64 length)
{
    return length >= 0 ? length : Transfer::limitOf(Transfer::bodyFor(url));
}

QString bodyOfAnotherLength(qint64 size, qint64 length)
{
    return QStringLiteral("its body holds %1 bytes where its record says %2").arg(size).arg(length);
}

// A record as it is written, when it can be read back: a record is read only
// up to the bound of an answer's headers (Transfer::kHeaderLimit), and one
// past it (headers grow as JSON writes them: a quote takes two characters, a
// control character six) would be stored only to be dropped at its next
// lookup.
std::optional<QByteArray> recordText(const QJsonObject& record)
{
    QByteArray text = QJsonDocument(record).toJson(QJsonDocument::Compact);
    if (text.size() > Transfer::kHeaderLimit) {
        return std::nullopt;
    }
    return text;
}

} // namespace

std::shared_ptr<DataDownloadCache> DataDownloadCache::sharedCache()
{
    static std::mutex creation;
    static std::shared_ptr<DataDownloadCache> shared;
    std::lock_guard<std::mutex> guard(creation);
    if (!shared) {
        shared = std::make_shared<DataDownloadCache>();
        // A refused cache folder was said by Storage: nothing is stored.
        const QString base = platform::Storage::cacheDir();
        if (!base.isEmpty()) {
            shared->useStoragePath(QDir(base).filePath(QStringLiteral("DataDownloadCache")), true, false);
            shared->beginRun();
        }
    }
    return shared;
}

DataDownloadCache::DataDownloadCache() = default;

QString DataDownloadCache::storagePath() const
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    return storagePath_;
}

void DataDownloadCache::setStoragePath(const QString& path) { useStoragePath(path, false, true); }

void DataDownloadCache::useStoragePath(const QString& path, bool inCacheFolder, bool removeLeftoversNow)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    storagePath_ = path;
    inCacheFolder_ = inCacheFolder;
    off_ = false;
    cannotWriteSaid_ = false;
    stuck_.clear();
    openFolders();
    if (removeLeftoversNow) {
        for (int policy : {CachePermanentlyCacheStoragePolicy, CacheForSessionDurationCacheStoragePolicy}) {
            removeOwnFiles(policy, true);
        }
    }
}

bool DataDownloadCache::openFolders()
{
    folder_ = {};
    for (platform::FolderHandle& store : stores_) {
        store = {};
    }
    if (storagePath_.isEmpty()) {
        return false;
    }
    // The shared cache's folder lies in the cache folder, and is opened
    // through it as its check holds it: a link laid in the cache folder's
    // place since leads nowhere. A cache folder refused was said there.
    QString why;
    if (inCacheFolder_) {
        QString base;
        const std::shared_ptr<const platform::FolderHandle> cacheFolder = platform::Storage::cacheFolder(&base);
        if (!cacheFolder) {
            off_ = true;
            return false;
        }
        const QString name = QFileInfo(storagePath_).fileName();
        storagePath_ = base + QLatin1Char('/') + name;
        folder_ = platform::openOwnFolderAt(*cacheFolder, name, true, &why);
    } else {
        folder_ = platform::openOwnFolder(storagePath_, true, &why);
    }
    if (!folder_.isOpen()) {
        turnOff(storagePath_, why);
        return false;
    }
    for (int policy : {CachePermanentlyCacheStoragePolicy, CacheForSessionDurationCacheStoragePolicy}) {
        platform::FolderHandle& store = stores_[slotOf(policy)];
        store = platform::openOwnFolderAt(folder_, folderNameForStoragePolicy(policy), true, &why);
        if (!store.isOpen()) {
            turnOff(folderPath(policy), why);
            return false;
        }
    }
    return true;
}

int DataDownloadCache::storeFd(int policy, bool make)
{
    if (off_ || storagePath_.isEmpty()) {
        return -1;
    }
    // A store removed meanwhile (its folder with it) is made again where
    // something is to be written: what is written there would be lost.
    if (make && (stores_[slotOf(policy)].removed() || folder_.removed()) && !openFolders()) {
        return -1;
    }
    return stores_[slotOf(policy)].fd();
}

void DataDownloadCache::beginRun()
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    if (off_ || !folder_.isOpen()) {
        return;
    }
    // Answers kept for the session only do not outlive the program. Their
    // store is set aside at once and a fresh one made, so the start never
    // waits for the removal of a long day's answers.
    setAsideForClearing(CacheForSessionDurationCacheStoragePolicy);
    // The set-aside stores left by a run that was killed meanwhile go too,
    // and the temporaries that writes cut short by a kill left in the
    // permanent store.
    clearInBackground(true);
}

bool DataDownloadCache::setAsideForClearing(int policy)
{
    platform::FolderHandle& store = stores_[slotOf(policy)];
    const QString name = folderNameForStoragePolicy(policy);
    const QByteArray current = QFile::encodeName(name);
    // Only the store the cache holds is set aside: where its name leads
    // elsewhere now (a link laid there), the held store is cleared in place.
    struct stat held {};
    struct stat named {};
    const bool same = store.isOpen() && ::fstat(store.fd(), &held) == 0 &&
                      ::fstatat(folder_.fd(), current.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                      held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    const QByteArray aside = platform::drawnName(name, "clearing");
    if (!same || ::renameat(folder_.fd(), current.constData(), folder_.fd(), aside.constData()) != 0) {
        // Storage that takes no rename (read-only) is cleared where it is,
        // as far as it can be, and said so.
        removeOwnFiles(policy, false);
        return false;
    }
    // What could not be removed went aside with the store.
    const QString inStore = folderPath(policy) + QLatin1Char('/');
    stuck_.removeIf([&inStore](const QString& file) { return file.startsWith(inStore); });
    platform::FolderHandle setAside = std::move(store);
    QString why;
    store = platform::openOwnFolderAt(folder_, name, true, &why);
    if (!store.isOpen()) {
        turnOff(folderPath(policy), why);
    }
    returnSomeonesFilesFirst(folder_, std::move(setAside), storagePath_ + QLatin1Char('/') + QFile::decodeName(aside),
                             name);
    return true;
}

void DataDownloadCache::clearInBackground(bool withLeftovers)
{
    // Through descriptors of their own: nothing of this run is ever in a
    // set-aside store, and the leftover temporaries are removed each under
    // the lock, so a write of this run is never cut.
    auto cache = std::make_shared<platform::FolderHandle>(folder_.duplicate());
    auto permanent = std::make_shared<platform::FolderHandle>(
        withLeftovers ? stores_[slotOf(CachePermanentlyCacheStoragePolicy)].duplicate() : platform::FolderHandle());
    const QString path = storagePath_;
    const std::weak_ptr<DataDownloadCache> self = weak_from_this();
    // Started at once: the removal is the disk's work (a discard for each
    // file freed, 100-150 us a file), which nothing the visitor does waits
    // for.
    platform::StorageThread::run([cache, permanent, path, self] {
        removeSetAsideStores(*cache, path);
        if (!permanent->isOpen()) {
            return;
        }
        for (const QByteArray& name : ownNamesIn(permanent->fd(), true)) {
            if (!platform::StorageThread::keepGoing()) {
                return;
            }
            const std::shared_ptr<DataDownloadCache> owner = self.lock();
            std::unique_lock<std::recursive_mutex> writes;
            if (owner) {
                writes = std::unique_lock<std::recursive_mutex>(owner->accessLock_);
            }
            ::unlinkat(permanent->fd(), name.constData(), 0);
        }
    });
}

void DataDownloadCache::waitForBackgroundWork() { platform::StorageThread::waitForWork(); }

void DataDownloadCache::setCheckedHookForTesting(std::function<void(const QString& work)> hook)
{
    std::lock_guard<std::mutex> hold(checkedHookLock);
    checkedHook = hook ? std::make_shared<const CheckedHookFn>(std::move(hook)) : nullptr;
}

void DataDownloadCache::turnOff(const QString& folder, const QString& why)
{
    off_ = true;
    folder_ = {};
    for (platform::FolderHandle& store : stores_) {
        store = {};
    }
    qCWarning(lcStoredAnswer).noquote()
        << QStringLiteral("the download cache stores and answers nothing this run: %1 cannot be used (%2)")
               .arg(QDir::toNativeSeparators(folder), why);
}

void DataDownloadCache::sayCannotWrite(int policy, const QString& why)
{
    if (cannotWriteSaid_) {
        return;
    }
    cannotWriteSaid_ = true;
    qCWarning(lcStoredAnswer).noquote() << QStringLiteral(
                                               "answers cannot be stored in %1 (%2); the guide goes on without them")
                                               .arg(QDir::toNativeSeparators(folderPath(policy)), why);
}

void DataDownloadCache::removeOwnFiles(int policy, bool temporariesOnly)
{
    const int fd = storeFd(policy, false);
    if (fd < 0) {
        return;
    }
    // One listing of names alone, through the store's descriptor: another's
    // file, and anything a link laid at the store's path since leads to, is
    // never the cache's to remove.
    const QList<QByteArray> names = ownNamesIn(fd, temporariesOnly);
    afterCheck(QStringLiteral("clear"));
    for (const QByteArray& name : names) {
        if (::unlinkat(fd, name.constData(), 0) == 0 || errno == ENOENT || errno == EISDIR) {
            continue;
        }
        const int error = errno;
        if (!stuck_.contains(QDir(folderPath(policy)).filePath(QFile::decodeName(name)))) {
            sayCannotWrite(policy, platform::systemError(error));
        }
    }
}

bool DataDownloadCache::shouldRespectCacheControlHeaders() const
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    return respectCacheControl_;
}

void DataDownloadCache::setShouldRespectCacheControlHeaders(bool respect)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    respectCacheControl_ = respect;
}

QString DataDownloadCache::expiresHeaderName() { return QStringLiteral("X-DataDownloadCache-Expires"); }

QString DataDownloadCache::folderNameForStoragePolicy(int storagePolicy)
{
    return storagePolicy == CacheForSessionDurationCacheStoragePolicy ? QStringLiteral("SessionStore")
                                                                      : QStringLiteral("PermanentStore");
}

QString DataDownloadCache::keyForURL(const QUrl& url)
{
    const QByteArray text = url.adjusted(QUrl::RemoveFragment).toEncoded();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

QString DataDownloadCache::fileExtensionForURL(const QUrl& url)
{
    static const QStringList htmlLike = {QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("shtml"),
                                         QStringLiteral("php"),  QStringLiteral("asp"), QStringLiteral("aspx"),
                                         QStringLiteral("jsp"),  QStringLiteral("cgi")};
    // The address's own extension, case kept: a film is played only when its
    // cached file's name says it is one, and "MP4" does not.
    const QString extension = QFileInfo(url.path()).suffix();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    if (extension.isEmpty() || htmlLike.contains(extension.toLower()) || !plain.match(extension).hasMatch()) {
        return QStringLiteral("html");
    }
    return extension;
}

QString DataDownloadCache::folderPath(int policy) const
{
    return QDir(storagePath_).filePath(folderNameForStoragePolicy(policy));
}

QString DataDownloadCache::headersName(const QUrl& url) { return keyForURL(url) + kHeadersSuffix; }

QString DataDownloadCache::dataName(const QUrl& url)
{
    return keyForURL(url) + QLatin1Char('.') + fileExtensionForURL(url);
}

std::optional<DataDownloadCache::Entry> DataDownloadCache::entryFor(const QUrl& url)
{
    if (off_ || storagePath_.isEmpty()) {
        return std::nullopt;
    }
    for (int policy : {CacheForSessionDurationCacheStoragePolicy, CachePermanentlyCacheStoragePolicy}) {
        Entry entry;
        QString damage;
        switch (readEntry(policy, url, &entry, &damage)) {
        case Lookup::Found:
            entry.policy = policy;
            return entry;
        case Lookup::Damaged:
            // A damaged answer would otherwise be given for as long as it
            // lives (a century by default) without the server being asked: it
            // goes, and the request asks as if there had been none. One that
            // could not go was said when it was first met.
            if (!isStuck(policy, url)) {
                dropDamaged(policy, url, damage);
            }
            break;
        case Lookup::None:
            break;
        }
    }
    return std::nullopt;
}

bool DataDownloadCache::isStuck(int policy, const QUrl& url) const
{
    if (stuck_.isEmpty()) {
        return false;
    }
    const QDir folder(folderPath(policy));
    return stuck_.contains(folder.filePath(headersName(url))) || stuck_.contains(folder.filePath(dataName(url)));
}

DataDownloadCache::Lookup DataDownloadCache::readEntry(int policy, const QUrl& url, Entry* entry,
                                                       QString* damage) const
{
    const int fd = stores_[slotOf(policy)].fd();
    if (fd < 0) {
        return Lookup::None;
    }
    // The cache writes plain files only, by renaming: a pipe in an entry's
    // place held the lookup (and the first screen) until someone wrote to it,
    // a link to /dev/zero was read without end, and a link is never the
    // cache's own, so none is followed.
    const QString recordName = headersName(url);
    QString refusal;
    const std::optional<QByteArray> text =
        platform::readPlainFileAt(fd, recordName, Transfer::kHeaderLimit, platform::Links::Refuse, &refusal);
    if (!text) {
        if (!platform::existsAt(fd, recordName)) {
            return Lookup::None;
        }
        *damage = QStringLiteral("its record cannot be read (%1)").arg(refusal);
        return Lookup::Damaged;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(*text);
    // Every member present has its type: a record that says anything else
    // was not written by this cache as it is.
    const QJsonObject object = doc.object();
    const QJsonValue storedHeaders = object.value(QStringLiteral("headers"));
    const QJsonValue storedStatus = object.value(QStringLiteral("status"));
    const QJsonValue storedLength = object.value(QStringLiteral("length"));
    // A length is at most what a double holds exactly (2^53): a larger one
    // was not written here, and one past 2^63 fits no count at all.
    const double length = storedLength.toDouble(-1);
    bool readable = doc.isObject() && (storedHeaders.isUndefined() || storedHeaders.isObject()) &&
                    (storedStatus.isUndefined() || storedStatus.isDouble()) &&
                    (storedLength.isUndefined() || (length >= 0 && length <= 9007199254740992.0));
    const QJsonObject stored = storedHeaders.toObject();
    for (auto it = stored.begin(); readable && it != stored.end(); ++it) {
        readable = it.value().isString();
    }
    if (!readable) {
        *damage = QStringLiteral("its record does not read as one");
        return Lookup::Damaged;
    }
    entry->record = object;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        entry->headers.insert(it.key(), it.value().toString());
    }
    entry->status = storedStatus.toInt(200);
    entry->length = storedLength.isDouble() ? qint64(length) : -1;

    // The body by its status alone, not read: most lookups only ask whether
    // there is an answer, and the film player opens the body by its name. One
    // of another length than its record's is told as such.
    const qint64 bound = entry->length >= 0 ? std::numeric_limits<qint64>::max() : bodyBound(url, entry->length);
    const QString bodyName = dataName(url);
    const std::optional<qint64> size =
        platform::plainFileSizeAt(fd, bodyName, bound, platform::Links::Refuse, &refusal);
    if (!size) {
        *damage = platform::existsAt(fd, bodyName) ? QStringLiteral("its body cannot be read (%1)").arg(refusal)
                                                   : QStringLiteral("its body is missing");
        return Lookup::Damaged;
    }
    if (entry->length >= 0 && *size != entry->length) {
        *damage = bodyOfAnotherLength(*size, entry->length);
        return Lookup::Damaged;
    }
    return Lookup::Found;
}

void DataDownloadCache::dropDamaged(int policy, const QUrl& url, const QString& damage)
{
    const int fd = storeFd(policy, false);
    if (fd < 0) {
        return;
    }
    // Record first: an answer whose body stays without it is no answer.
    QString stays;
    const std::pair<QString, const char*> files[] = {{headersName(url), "its record"}, {dataName(url), "its body"}};
    for (const auto& [file, what] : files) {
        if (const int error = removeByName(fd, file); error != 0) {
            stuck_.insert(QDir(folderPath(policy)).filePath(file));
            if (stays.isEmpty()) {
                stays =
                    QStringLiteral("%1 cannot be removed (%2)").arg(QLatin1String(what), platform::systemError(error));
            }
        }
    }
    if (stays.isEmpty()) {
        qCWarning(lcStoredAnswer).noquote()
            << QStringLiteral("a stored answer that could not be read was dropped: %1: %2")
                   .arg(Transfer::bareAddress(url), damage);
        return;
    }
    // A folder in its place: said once, and its lookups find no answer.
    qCWarning(lcStoredAnswer).noquote()
        << QStringLiteral("a stored answer that could not be read cannot be dropped: %1: %2, and %3; the address "
                          "is not stored again this run")
               .arg(Transfer::bareAddress(url), damage, stays);
}

QMap<QString, QString> DataDownloadCache::cachedResponseHeadersForURL(const QUrl& url)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    const std::optional<Entry> entry = entryFor(url);
    return entry ? entry->headers : QMap<QString, QString>();
}

int DataDownloadCache::cachedResponseStatusForURL(const QUrl& url)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    const std::optional<Entry> entry = entryFor(url);
    return entry ? entry->status : 0;
}

QString DataDownloadCache::pathToCachedResponseDataForURL(const QUrl& url)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    const std::optional<Entry> entry = entryFor(url);
    return entry ? QDir(folderPath(entry->policy)).filePath(dataName(url)) : QString();
}

std::shared_ptr<platform::HeldFile> DataDownloadCache::openCachedResponseDataForURL(const QUrl& url)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    const std::optional<Entry> entry = entryFor(url);
    if (!entry) {
        return nullptr;
    }
    // Opened anew and looked at through its descriptor: what is there now
    // may have been put there since the lookup.
    const QString name = dataName(url);
    const int fd = ::openat(stores_[slotOf(entry->policy)].fd(), QFile::encodeName(name).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        (entry->length >= 0 && info.st_size != entry->length)) {
        if (fd >= 0) {
            ::close(fd);
        }
        dropDamaged(entry->policy, url, QStringLiteral("its body changed since it was looked up"));
        return nullptr;
    }
    return std::make_shared<platform::HeldFile>(fd, QDir(folderPath(entry->policy)).filePath(name));
}

QByteArray DataDownloadCache::cachedResponseDataForURL(const QUrl& url)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    const std::optional<Entry> entry = entryFor(url);
    if (!entry) {
        return QByteArray();
    }
    // Looked at as the entry was found; what is there now may have been put
    // there since, and is read only as far as its record says.
    QString refusal;
    std::optional<QByteArray> bytes =
        platform::readPlainFileAt(stores_[slotOf(entry->policy)].fd(), dataName(url), bodyBound(url, entry->length),
                                  platform::Links::Refuse, &refusal);
    if (!bytes) {
        dropDamaged(entry->policy, url, QStringLiteral("its body cannot be read (%1)").arg(refusal));
        return QByteArray();
    }
    if (entry->length >= 0 && bytes->size() != entry->length) {
        dropDamaged(entry->policy, url, bodyOfAnotherLength(bytes->size(), entry->length));
        return QByteArray();
    }
    return std::move(*bytes);
}

bool DataDownloadCache::canUseCachedDataForRequest(DataRequest& request)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    const int policy = request.cachePolicy();
    if (policy & DoNotReadFromCacheCachePolicy) {
        return false;
    }
    const std::optional<Entry> entry = entryFor(request.url());
    if (!entry) {
        return false;
    }
    if (policy & (OnlyLoadIfNotCachedCachePolicy | DontLoadCachePolicy)) {
        return true;
    }
    if (request.complete() && (policy & FallbackToCacheIfLoadFailsCachePolicy)) {
        return true;
    }
    if (policy & AskServerIfModifiedWhenStaleCachePolicy) {
        return isCurrent(*entry, request);
    }
    if (policy & AskServerIfModifiedCachePolicy) {
        return !request.responseHeaders().isEmpty() && isCurrent(*entry, request);
    }
    return false;
}

bool DataDownloadCache::isCachedDataCurrentForRequest(DataRequest& request)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    const std::optional<Entry> entry = entryFor(request.url());
    return entry && isCurrent(*entry, request);
}

bool DataDownloadCache::isCurrent(const Entry& entry, DataRequest& request) const
{
    const QMap<QString, QString>& stored = entry.headers;
    if (request.responseStatusCode() == 304) {
        return true;
    }
    const QMap<QString, QString> response = request.responseHeaders();
    if (!response.isEmpty() && request.complete()) {
        for (const QString& name : {QStringLiteral("Etag"), QStringLiteral("Last-Modified")}) {
            if (!hasHeader(response, name) || !hasHeader(stored, name) ||
                headerValue(response, name) != headerValue(stored, name)) {
                return false;
            }
        }
    }
    if (hasHeader(stored, expiresHeaderName())) {
        bool ok = false;
        const double expires = headerValue(stored, expiresHeaderName()).toDouble(&ok);
        return ok && expires - platform::Clock::shared().now() >= 0;
    }
    return true;
}

void DataDownloadCache::storeResponseForRequest(DataRequest& request, double maxAge)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    if (storagePath_.isEmpty() || request.hasError() || request.responseStatusCode() != 200 ||
        request.requestMethod() != QLatin1String("GET") || (request.cachePolicy() & DoNotWriteToCacheCachePolicy)) {
        return;
    }
    const QUrl url = request.url();
    const int policy = request.cacheStoragePolicy();
    if (storeFd(policy, true) < 0) {
        return;
    }
    // Drop the answer from the other store and the old headers first: a
    // failure below then leaves no answer rather than a mismatched one. An
    // answer whose file could not be removed (said) is not stored again, in
    // either store, so that it never stands behind the one that stays.
    removeCachedDataForURL(url);
    if (isStuck(CacheForSessionDurationCacheStoragePolicy, url) || isStuck(CachePermanentlyCacheStoragePolicy, url)) {
        return;
    }

    QJsonObject headers;
    const QMap<QString, QString> response = request.responseHeaders();
    for (auto it = response.cbegin(); it != response.cend(); ++it) {
        headers.insert(it.key(), it.value());
    }
    if (maxAge > 0) {
        headers.insert(expiresHeaderName(), QString::number(platform::Clock::shared().now() + maxAge, 'f', 3));
    }
    QJsonObject record;
    record.insert(QStringLiteral("url"), QString::fromUtf8(url.toEncoded()));
    record.insert(QStringLiteral("status"), request.responseStatusCode());
    record.insert(QStringLiteral("headers"), headers);
    // A body cut short on the disk is then told from a whole one.
    record.insert(QStringLiteral("length"), double(request.responseData().size()));
    const std::optional<QByteArray> text = recordText(record);
    if (!text) {
        return;
    }

    // A full or read-only disk: the guide goes on with the answer it was
    // given, and says so once. Everything goes through the store's
    // descriptor, so a store swapped for a link meanwhile steers nothing.
    const int fd = stores_[slotOf(policy)].fd();
    QString why;
    if (!writeAtomically(fd, dataName(url), request.responseData(), &why)) {
        removeByName(fd, dataName(url));
        sayCannotWrite(policy, why);
        return;
    }
    if (!writeAtomically(fd, headersName(url), *text, &why)) {
        removeByName(fd, headersName(url));
        removeByName(fd, dataName(url));
        sayCannotWrite(policy, why);
    }
}

void DataDownloadCache::updateExpiryForRequest(DataRequest& request, double maxAge)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    const std::optional<Entry> entry = entryFor(request.url());
    if (!entry) {
        return;
    }
    QJsonObject record = entry->record;
    QJsonObject headers = record.value(QStringLiteral("headers")).toObject();
    if (maxAge > 0) {
        headers.insert(expiresHeaderName(), QString::number(platform::Clock::shared().now() + maxAge, 'f', 3));
    } else {
        headers.remove(expiresHeaderName());
    }
    record.insert(QStringLiteral("headers"), headers);
    // One that would pass the bound keeps its old expiry: still an answer.
    if (const std::optional<QByteArray> text = recordText(record)) {
        QString why;
        if (!writeAtomically(stores_[slotOf(entry->policy)].fd(), headersName(request.url()), *text, &why)) {
            sayCannotWrite(entry->policy, why);
        }
    }
}

void DataDownloadCache::removeCachedDataForURL(const QUrl& url)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    for (int policy : {CacheForSessionDurationCacheStoragePolicy, CachePermanentlyCacheStoragePolicy}) {
        const int fd = storeFd(policy, false);
        if (fd < 0) {
            continue;
        }
        // Record first: an answer whose body stays without it is no answer.
        for (const QString& name : {headersName(url), dataName(url)}) {
            const int error = removeByName(fd, name);
            const QString file = QDir(folderPath(policy)).filePath(name);
            if (error == 0 || stuck_.contains(file)) {
                continue;
            }
            if (folderCannotBeChanged(error)) {
                sayCannotWrite(policy, platform::systemError(error));
                continue;
            }
            // Something in an entry's place that cannot be removed (a
            // folder): said once, and its address not stored again.
            stuck_.insert(file);
            qCWarning(lcStoredAnswer).noquote()
                << QStringLiteral("an answer cannot be stored: %1: its %3's place holds %2, which cannot be "
                                  "removed (%4); the address is not stored again this run")
                       .arg(Transfer::bareAddress(url), platform::whatIsAt(fd, name),
                            name.endsWith(kHeadersSuffix) ? QStringLiteral("record") : QStringLiteral("body"),
                            platform::systemError(error));
        }
    }
}

void DataDownloadCache::clearCachedResponsesForStoragePolicy(int storagePolicy)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    if (storeFd(storagePolicy, false) < 0) {
        return;
    }
    // The visitor's clear never holds the screen: the store is set aside and
    // its answers are gone at once, their files removed in the background.
    if (setAsideForClearing(storagePolicy)) {
        clearInBackground(false);
    }
}

qint64 DataDownloadCache::sizeOfStore(int storagePolicy)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    const int fd = storeFd(storagePolicy, false);
    if (fd < 0) {
        return 0;
    }
    // The cache's own files, told by name; a link (to anything) is none.
    qint64 total = 0; // 64-bit: a 32-bit sum wraps past 2 GB
    for (const QByteArray& name : ownNamesIn(fd, false)) {
        struct stat info {};
        if (::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
            total += info.st_size;
        }
    }
    return total;
}
