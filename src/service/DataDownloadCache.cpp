#include "service/DataDownloadCache.h"

#include "platform/Clock.h"
#include "platform/PlainFile.h"
#include "platform/Storage.h"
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
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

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

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Written to a file of its own beside `path`, then renamed over it: a reader
// finds the old file or the new one whole. It is not flushed to the disk
// before the rename (fsync), which held the main thread for 1-16 ms of the
// disk as each answer arrived; after a power cut a file that did not reach
// the disk whole is told by the body's recorded length, or is a record that
// cannot be read, and is dropped when looked up.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* why)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX")); // private to its owner
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        *why = file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("a write came short");
        return false;
    }
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        *why = systemError(errno);
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

bool isLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool allLettersOrDigits(QStringView text) { return std::all_of(text.begin(), text.end(), isLetterOrDigit); }

enum class OwnName { No, Entry, Temporary };

// The names the cache makes in its stores, and the only ones it removes
// there: an entry's, "<key>.cachedheaders" or "<key>.<extension>" (the key
// 32 lower-case hex digits, the extension 1-10 letters or digits), and the
// temporary a write of one draws beside it, "<entry>.XXXXXX" (six letters or
// digits). A kill during a write leaves that temporary: nothing reads it and
// nothing else would remove it. Told by hand from a listing that reads no
// file's details (the store may hold thousands of entries at the start, and
// a pattern matcher was a cost the launch paid).
OwnName ownName(QStringView name)
{
    constexpr qsizetype kKeyLength = 32;
    if (name.size() < kKeyLength + 2 || name[kKeyLength] != QLatin1Char('.')) {
        return OwnName::No;
    }
    for (const QChar c : name.first(kKeyLength)) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) {
            return OwnName::No;
        }
    }
    const QStringView rest = name.sliced(kKeyLength + 1);
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    const QStringView extension = dot < 0 ? rest : rest.first(dot);
    if (extension != kHeadersSuffix.mid(1) &&
        (extension.isEmpty() || extension.size() > 10 || !allLettersOrDigits(extension))) {
        return OwnName::No;
    }
    if (dot < 0) {
        return OwnName::Entry;
    }
    const QStringView drawn = rest.sliced(dot + 1);
    return drawn.size() == 6 && allLettersOrDigits(drawn) ? OwnName::Temporary : OwnName::No;
}

// Removes the file at `path` by its name (unlink): a link goes itself, never
// what it leads to. 0 when nothing is there any more, otherwise the system's
// error.
int removeByName(const QString& path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT ? 0 : errno;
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
        const QString base = platform::Storage::cacheDir();
        if (!base.isEmpty()) {
            shared->useStoragePath(QDir(base).filePath(QStringLiteral("DataDownloadCache")), false);
            // A listing of every stored answer, which the launch's first frame
            // does not wait for.
            platform::Window::afterFirstFrame([shared = shared] { shared->removeLeftoverTemporaries(); });
        }
        // Answers kept for the session only do not outlive the program.
        shared->clearCachedResponsesForStoragePolicy(CacheForSessionDurationCacheStoragePolicy);
    }
    return shared;
}

DataDownloadCache::DataDownloadCache() = default;

QString DataDownloadCache::storagePath() const
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    return storagePath_;
}

void DataDownloadCache::setStoragePath(const QString& path) { useStoragePath(path, true); }

void DataDownloadCache::useStoragePath(const QString& path, bool removeLeftoversNow)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    storagePath_ = path;
    off_ = false;
    cannotWriteSaid_ = false;
    stuck_.clear();
    for (int policy : {CachePermanentlyCacheStoragePolicy, CacheForSessionDurationCacheStoragePolicy}) {
        storeFolder(policy, true);
    }
    if (removeLeftoversNow) {
        removeLeftoverTemporaries();
    }
}

QString DataDownloadCache::storeFolder(int policy, bool make)
{
    if (off_ || storagePath_.isEmpty()) {
        return QString();
    }
    const QString store = QDir(storagePath_).filePath(folderNameForStoragePolicy(policy));
    for (const QString& folder : {storagePath_, store}) {
        if (!make && !platform::existsAt(folder)) {
            return QString(); // nothing in it to remove
        }
        QString why;
        if (!platform::Storage::makePrivateFolder(folder, platform::Links::Refuse, &why)) {
            turnOff(folder, why);
            return QString();
        }
    }
    return store;
}

void DataDownloadCache::turnOff(const QString& folder, const QString& why)
{
    off_ = true;
    qCWarning(lcStoredAnswer).noquote()
        << QStringLiteral("the download cache stores and answers nothing this run: %1 cannot be used (%2)")
               .arg(QDir::toNativeSeparators(folder), why);
}

void DataDownloadCache::sayCannotWrite(const QString& folder, const QString& why)
{
    if (cannotWriteSaid_) {
        return;
    }
    cannotWriteSaid_ = true;
    qCWarning(lcStoredAnswer).noquote() << QStringLiteral(
                                               "answers cannot be stored in %1 (%2); the guide goes on without them")
                                               .arg(QDir::toNativeSeparators(folder), why);
}

void DataDownloadCache::removeLeftoverTemporaries()
{
    // Under the lock: a write of this program keeps its temporary while it
    // holds it.
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    for (int policy : {CachePermanentlyCacheStoragePolicy, CacheForSessionDurationCacheStoragePolicy}) {
        removeOwnFiles(policy, true);
    }
}

void DataDownloadCache::removeOwnFiles(int policy, bool temporariesOnly)
{
    const QString path = storeFolder(policy, false);
    if (path.isEmpty()) {
        return;
    }
    // One listing of names alone; another's file, wherever the folder lies,
    // is never the cache's to remove.
    const QDir folder(path);
    QStringList files = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [temporariesOnly](const QString& name) {
                                   const OwnName own = ownName(name);
                                   return own == OwnName::No || (temporariesOnly && own != OwnName::Temporary);
                               }),
                files.end());
    // Records first, so that an interrupted clear never leaves an answer
    // whose body is gone but whose record still claims it.
    std::stable_partition(files.begin(), files.end(),
                          [](const QString& name) { return name.endsWith(kHeadersSuffix); });
    for (const QString& name : std::as_const(files)) {
        const QString file = folder.filePath(name);
        if (const int error = removeByName(file); error != 0 && !stuck_.contains(file)) {
            sayCannotWrite(path, systemError(error));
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

QString DataDownloadCache::headersPath(const QString& folder, const QUrl& url) const
{
    return QDir(folder).filePath(keyForURL(url) + kHeadersSuffix);
}

QString DataDownloadCache::dataPath(const QString& folder, const QUrl& url) const
{
    return QDir(folder).filePath(keyForURL(url) + QLatin1Char('.') + fileExtensionForURL(url));
}

std::optional<DataDownloadCache::Entry> DataDownloadCache::entryFor(const QUrl& url)
{
    if (off_ || storagePath_.isEmpty()) {
        return std::nullopt;
    }
    for (int policy : {CacheForSessionDurationCacheStoragePolicy, CachePermanentlyCacheStoragePolicy}) {
        const QString folder = QDir(storagePath_).filePath(folderNameForStoragePolicy(policy));
        Entry entry;
        QString damage;
        switch (readEntry(folder, url, &entry, &damage)) {
        case Lookup::Found:
            entry.policy = policy;
            return entry;
        case Lookup::Damaged:
            // A damaged answer would otherwise be given for as long as it
            // lives (a century by default) without the server being asked: it
            // goes, and the request asks as if there had been none. One that
            // could not go was said when it was first met.
            if (!isStuck(folder, url)) {
                dropDamaged(folder, policy, url, damage);
            }
            break;
        case Lookup::None:
            break;
        }
    }
    return std::nullopt;
}

bool DataDownloadCache::isStuck(const QString& folder, const QUrl& url) const
{
    return !stuck_.isEmpty() && (stuck_.contains(headersPath(folder, url)) || stuck_.contains(dataPath(folder, url)));
}

DataDownloadCache::Lookup DataDownloadCache::readEntry(const QString& folder, const QUrl& url, Entry* entry,
                                                       QString* damage) const
{
    // The cache writes plain files only, by renaming: a pipe in an entry's
    // place held the lookup (and the first screen) until someone wrote to it,
    // a link to /dev/zero was read without end, and a link is never the
    // cache's own, so none is followed.
    const QString recordPath = headersPath(folder, url);
    QString refusal;
    const std::optional<QByteArray> text =
        platform::readPlainFile(recordPath, Transfer::kHeaderLimit, platform::Links::Refuse, &refusal);
    if (!text) {
        if (!platform::existsAt(recordPath)) {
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
    entry->folder = folder;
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
    const QString bodyPath = dataPath(folder, url);
    const std::optional<qint64> size = platform::plainFileSize(bodyPath, bound, platform::Links::Refuse, &refusal);
    if (!size) {
        *damage = platform::existsAt(bodyPath) ? QStringLiteral("its body cannot be read (%1)").arg(refusal)
                                               : QStringLiteral("its body is missing");
        return Lookup::Damaged;
    }
    if (entry->length >= 0 && *size != entry->length) {
        *damage = bodyOfAnotherLength(*size, entry->length);
        return Lookup::Damaged;
    }
    return Lookup::Found;
}

void DataDownloadCache::dropDamaged(const QString& folder, int policy, const QUrl& url, const QString& damage)
{
    // Looked at again before anything in it is removed: a store that has
    // become a link since is not the cache's.
    if (storeFolder(policy, false) != folder) {
        return;
    }
    // Record first: an answer whose body stays without it is no answer.
    QString stays;
    const std::pair<QString, const char*> files[] = {{headersPath(folder, url), "its record"},
                                                     {dataPath(folder, url), "its body"}};
    for (const auto& [file, what] : files) {
        if (const int error = removeByName(file); error != 0) {
            stuck_.insert(file);
            if (stays.isEmpty()) {
                stays = QStringLiteral("%1 cannot be removed (%2)").arg(QLatin1String(what), systemError(error));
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
    return entry ? dataPath(entry->folder, url) : QString();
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
    std::optional<QByteArray> bytes = platform::readPlainFile(
        dataPath(entry->folder, url), bodyBound(url, entry->length), platform::Links::Refuse, &refusal);
    if (!bytes) {
        dropDamaged(entry->folder, entry->policy, url, QStringLiteral("its body cannot be read (%1)").arg(refusal));
        return QByteArray();
    }
    if (entry->length >= 0 && bytes->size() != entry->length) {
        dropDamaged(entry->folder, entry->policy, url, bodyOfAnotherLength(bytes->size(), entry->length));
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
    const QString folder = storeFolder(request.cacheStoragePolicy(), true);
    if (folder.isEmpty()) {
        return;
    }
    // Drop the answer from the other store and the old headers first: a
    // failure below then leaves no answer rather than a mismatched one. An
    // answer whose file could not be removed (said) is not stored again, in
    // either store, so that it never stands behind the one that stays.
    removeCachedDataForURL(url);
    if (isStuck(QDir(storagePath_).filePath(folderNameForStoragePolicy(CacheForSessionDurationCacheStoragePolicy)),
                url) ||
        isStuck(QDir(storagePath_).filePath(folderNameForStoragePolicy(CachePermanentlyCacheStoragePolicy)), url)) {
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
    // given, and says so once.
    QString why;
    if (!writeAtomically(dataPath(folder, url), request.responseData(), &why)) {
        removeByName(dataPath(folder, url));
        sayCannotWrite(folder, why);
        return;
    }
    if (!writeAtomically(headersPath(folder, url), *text, &why)) {
        removeByName(headersPath(folder, url));
        removeByName(dataPath(folder, url));
        sayCannotWrite(folder, why);
    }
}

void DataDownloadCache::updateExpiryForRequest(DataRequest& request, double maxAge)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    const std::optional<Entry> entry = entryFor(request.url());
    if (!entry || storeFolder(entry->policy, false) != entry->folder) {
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
        if (!writeAtomically(headersPath(entry->folder, request.url()), *text, &why)) {
            sayCannotWrite(entry->folder, why);
        }
    }
}

void DataDownloadCache::removeCachedDataForURL(const QUrl& url)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    for (int policy : {CacheForSessionDurationCacheStoragePolicy, CachePermanentlyCacheStoragePolicy}) {
        const QString folder = storeFolder(policy, false);
        if (folder.isEmpty()) {
            continue;
        }
        // Record first: an answer whose body stays without it is no answer.
        for (const QString& file : {headersPath(folder, url), dataPath(folder, url)}) {
            const int error = removeByName(file);
            if (error == 0 || stuck_.contains(file)) {
                continue;
            }
            if (folderCannotBeChanged(error)) {
                sayCannotWrite(folder, systemError(error));
                continue;
            }
            // Something in an entry's place that cannot be removed (a
            // folder): said once, and its address not stored again.
            stuck_.insert(file);
            qCWarning(lcStoredAnswer).noquote()
                << QStringLiteral("an answer cannot be stored: %1: its %3's place holds %2, which cannot be "
                                  "removed (%4); the address is not stored again this run")
                       .arg(Transfer::bareAddress(url), platform::whatIsAt(file),
                            file.endsWith(kHeadersSuffix) ? QStringLiteral("record") : QStringLiteral("body"),
                            systemError(error));
        }
    }
}

void DataDownloadCache::clearCachedResponsesForStoragePolicy(int storagePolicy)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    removeOwnFiles(storagePolicy, false);
}

qint64 DataDownloadCache::sizeOfStore(int storagePolicy)
{
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    const QString path = storeFolder(storagePolicy, false);
    if (path.isEmpty()) {
        return 0;
    }
    // The cache's own files, told by name; a link (to anything) is none.
    qint64 total = 0; // 64-bit: a 32-bit sum wraps past 2 GB
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (ownName(entry.fileName()) != OwnName::No) {
            total += entry.size();
        }
    }
    return total;
}
