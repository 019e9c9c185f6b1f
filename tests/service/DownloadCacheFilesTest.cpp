// The download cache's files: what is in an entry's place is read only when
// it is a plain file, a record up to the transport's bound of headers and a
// body up to the length its record gives. An entry that is anything else is
// dropped with one line, and its address asked of the server again. The
// cache removes and writes nothing but its own names, in folders of its own:
// a link in a folder's place, or a folder that cannot serve, is one line and
// a cache that stores nothing.
#include "ServiceTestSupport.h"

#include "ConsoleCapture.h"
#include "FileSizeLimit.h"

#include "platform/StorageThread.h"
#include "service/DataDownloadCache.h"
#include "service/Transfer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <thread>

namespace {

const QByteArray kAnswer = R"({"code":1,"result":[{"id":1,"title":"恐龙","x":10.5,"y":20}]})";

TestHttpServer::Reply stored(const QByteArray& body)
{
    TestHttpServer::Reply reply;
    reply.body = body;
    reply.etag = "\"v1\"";
    return reply;
}

// The type of what is at `path` itself (a link is not followed), 0 for
// nothing.
mode_t typeAt(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void rewrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// An entry's record, changed by `change` and written back.
void changeRecord(const QString& record, const std::function<void(QJsonObject&)>& change)
{
    QJsonObject object = QJsonDocument::fromJson(contentsOf(record)).object();
    ASSERT_FALSE(object.isEmpty()) << record.toStdString();
    change(object);
    rewrite(record, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

#if defined(__SANITIZE_ADDRESS__)
#define CACHE_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CACHE_TEST_UNDER_ASAN 1
#endif
#endif

// While it lives, the program's address space may grow by `room` at most: a
// read without end (of /dev/zero) then fails at once (std::bad_alloc, which
// the test reports) rather than taking the machine's memory first. Not under
// AddressSanitizer, whose own reservations the bound would break (its
// allocator's space is reserved up front, where no bound reaches it).
class AddressSpaceBound {
public:
    explicit AddressSpaceBound([[maybe_unused]] qint64 room)
    {
#ifndef CACHE_TEST_UNDER_ASAN
        QFile statm(QStringLiteral("/proc/self/statm")); // its first field: pages in use
        const qint64 pages = statm.open(QIODevice::ReadOnly) ? statm.readAll().split(' ').value(0).toLongLong() : 0;
        if (pages <= 0 || ::getrlimit(RLIMIT_AS, &previous_) != 0)
            return;
        rlimit bounded = previous_;
        bounded.rlim_cur = std::min<rlim_t>(previous_.rlim_max, rlim_t(pages * ::sysconf(_SC_PAGESIZE) + room));
        set_ = ::setrlimit(RLIMIT_AS, &bounded) == 0;
#endif
    }
    ~AddressSpaceBound()
    {
        if (set_)
            ::setrlimit(RLIMIT_AS, &previous_);
    }
    AddressSpaceBound(const AddressSpaceBound&) = delete;
    AddressSpaceBound& operator=(const AddressSpaceBound&) = delete;

private:
    rlimit previous_{};
    bool set_ = false;
};

// Runs a lookup of the cache on a thread of its own and gives what it found,
// within an AddressSpaceBound of 1 GB.
// The lookup must return at once (it looks at two files); one that blocked
// would hold the suite for ever, so past a deadline the test fails instead:
// an open of `pipe` that waits for a writer is given one that leaves at once,
// so that the open returns and its read ends. Anything else still running
// then ends the program, with a line saying so.
bool foundWithoutBlocking(const std::function<bool()>& lookup, const QString& pipe)
{
    constexpr auto kDeadline = std::chrono::seconds(5);
    const AddressSpaceBound bound(qint64(1) << 30);
    std::future<bool> found = std::async(std::launch::async, [&lookup] {
        try {
            return lookup();
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "the lookup read on past 1 GB";
            return true;
        }
    });
    if (found.wait_for(kDeadline) == std::future_status::ready)
        return found.get();
    ADD_FAILURE() << "the lookup did not return";
    if (!pipe.isEmpty()) {
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    if (found.wait_for(kDeadline) != std::future_status::ready) {
        std::fprintf(stderr, "DownloadCacheFilesTest: the cache's lookup never returned\n");
        std::abort();
    }
    return found.get();
}

// Every file below `root` (a link or a pipe itself, never what it leads to)
// with what it holds, a plain file's bytes or the kind of what is there.
std::map<std::string, std::string> filesBelow(const QString& root)
{
    std::map<std::string, std::string> files;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const mode_t type = typeAt(path);
        files[path.toStdString()] =
            type == S_IFREG ? contentsOf(path).toStdString() : "<of type " + std::to_string(type) + ">";
    }
    return files;
}

} // namespace

class DownloadCacheFilesTest : public ServiceTest {
protected:
    // Loads `address` through a request with the cache on, as the map loads
    // its points; gives the request, which ended with the answer.
    DataRequestPtr load(const QString& address) { return loadWith(cache(), address); }

    // The same through a cache of the test's own.
    DataRequestPtr loadWith(const std::shared_ptr<DataDownloadCache>& cache, const QString& address,
                            std::optional<int> storagePolicy = std::nullopt)
    {
        Calls calls;
        auto request = DataManager::requestWithURL(server.url(address),
                                                   [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
        request->setCache(true);
        if (storagePolicy)
            request->setCacheStoragePolicy(*storagePolicy);
        request->setDownloadCache(cache);
        request->startAsynchronous();
        EXPECT_TRUE(calls.waitFor());
        EXPECT_EQ(calls.oks, std::vector<bool>{true});
        return request;
    }

    std::shared_ptr<DataDownloadCache> cache() const { return DataDownloadCache::sharedCache(); }

    QString bodyOf(const QString& address) const
    {
        return cache()->pathToCachedResponseDataForURL(server.url(address));
    }

    static QString recordBeside(const QString& body)
    {
        return QFileInfo(body).path() + "/" + QFileInfo(body).completeBaseName() + ".cachedheaders";
    }

    // A cache of the test's own in `folder`, with "/kept" stored for good
    // beside a long day's answers, and someone's file.
    std::shared_ptr<DataDownloadCache> cacheWithADaysAnswers(const QString& folder)
    {
        server.setReply("/kept", stored(kAnswer));
        auto cache = std::make_shared<DataDownloadCache>();
        cache->setStoragePath(folder);
        loadWith(cache, "/kept", CachePermanentlyCacheStoragePolicy);
        plantADaysAnswers(folder + "/PermanentStore");
        return cache;
    }

    // A long day's answers in `store` (500 addresses, a record and a body
    // each), and someone's file.
    void plantADaysAnswers(const QString& store) const
    {
        for (int n = 0; n < 500; ++n) {
            const QString key = DataDownloadCache::keyForURL(server.url(QString("/many?n=%1").arg(n)));
            rewrite(store + "/" + key + ".cachedheaders", "{}");
            rewrite(store + "/" + key + ".html", kAnswer);
        }
        rewrite(store + "/notes.txt", "someone's");
    }
};

// A pipe in an entry's place held the first screen (its open waited for a
// writer), a link to /dev/zero was read without end, and a body longer than
// its record says was taken whole. Each is now refused at once, by whichever
// lookup meets it first: the entry goes (the pipe or the link itself, never
// what it leads to) with one line that names the address bare of its query
// and why, and the request asks the server as if nothing had been stored.
TEST_F(DownloadCacheFilesTest, AnEntryThatIsNoPlainFileOrPastItsBoundIsDroppedAndAskedForAgain)
{
    const QString address = "/points?floor=2&token=s3cret";
    const QUrl url = server.url(address);
    QTemporaryDir outside;
    const QString lookalike = QDir(outside.path()).filePath("answer.json");
    rewrite(lookalike, kAnswer);

    using Lookup = std::function<bool(DataDownloadCache&)>;
    const Lookup headers = [url](DataDownloadCache& c) { return !c.cachedResponseHeadersForURL(url).isEmpty(); };
    const Lookup status = [url](DataDownloadCache& c) { return c.cachedResponseStatusForURL(url) != 0; };
    const Lookup usable = [url](DataDownloadCache& c) {
        auto request = DataRequest::requestWithURL(url);
        request->setCachePolicy(OnlyLoadIfNotCachedCachePolicy);
        return c.canUseCachedDataForRequest(*request);
    };
    const Lookup data = [url](DataDownloadCache& c) { return !c.cachedResponseDataForURL(url).isEmpty(); };
    const Lookup path = [url](DataDownloadCache& c) { return !c.pathToCachedResponseDataForURL(url).isEmpty(); };
    const Lookup current = [url](DataDownloadCache& c) {
        return c.isCachedDataCurrentForRequest(*DataRequest::requestWithURL(url));
    };

    const auto pipe = [](const QString& file) {
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    };
    const auto linkTo = [](const QString& target) {
        return [target](const QString& file) {
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QFile::link(target, file));
        };
    };
    const auto padded = [](const QString& record) {
        changeRecord(record, [](QJsonObject& object) {
            QJsonObject headers = object.value("headers").toObject();
            headers.insert("X-Padding", QString(int(Transfer::kHeaderLimit), QLatin1Char('p')));
            object.insert("headers", headers);
        });
    };
    // Still JSON, which only the length tells from the stored answer.
    const auto lengthened = [](const QString& body) { rewrite(body, kAnswer + "  "); };

    struct Case {
        const char* name;
        bool record; // the record is harmed, else the body
        std::function<void(const QString& file)> harm;
        QString why;
        Lookup lookup;
        QString target; // what a link leads to, left as it was
    };
    const Case cases[] = {
        {"RecordAPipe", true, pipe, "its record cannot be read (a pipe)", headers, {}},
        {"RecordALinkToDevZero", true, linkTo("/dev/zero"), "its record cannot be read (a link to a device)", status,
         "/dev/zero"},
        {"RecordPastTheHeadersBound", true, padded, "its record cannot be read (larger than 64 KB)", usable, {}},
        {"BodyAPipe", false, pipe, "its body cannot be read (a pipe)", data, {}},
        {"BodyALinkToDevZero", false, linkTo("/dev/zero"), "its body cannot be read (a link to a device)", path,
         "/dev/zero"},
        {"BodyLongerThanItsRecord",
         false,
         lengthened,
         QString("its body holds %1 bytes where its record says %2").arg(kAnswer.size() + 2).arg(kAnswer.size()),
         current,
         {}},
        {"BodyALinkToALookalike", false, linkTo(lookalike), "its body cannot be read (a link to a plain file)", path,
         lookalike},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVDataManager::clearCache();
        server.setReply(address.toUtf8(), stored(kAnswer));
        EXPECT_FALSE(load(address)->didUseCachedResponse());
        const QString body = bodyOf(address);
        ASSERT_FALSE(body.isEmpty());
        const QString record = recordBeside(body);
        ASSERT_EQ(typeAt(record), mode_t(S_IFREG));
        const QString harmed = c.record ? record : body;
        c.harm(harmed);

        testsupport::ConsoleCapture console;
        auto shared = cache();
        const bool found = foundWithoutBlocking([&] { return c.lookup(*shared); },
                                                typeAt(harmed) == mode_t(S_IFIFO) ? harmed : QString());
        EXPECT_FALSE(found);
        const bool gone = typeAt(record) == 0 && typeAt(body) == 0;
        EXPECT_TRUE(gone) << "the entry stays";
        if (c.target == "/dev/zero") {
            EXPECT_EQ(typeAt(c.target), mode_t(S_IFCHR));
        } else if (!c.target.isEmpty()) {
            EXPECT_EQ(contentsOf(c.target), kAnswer);
        }
        const auto lines = console.lines();
        EXPECT_EQ(lines.size(), 1u);
        if (!lines.empty()) {
            EXPECT_EQ(lines[0].category, "museum.request.cache");
            EXPECT_EQ(lines[0].text, "a stored answer that could not be read was dropped: " +
                                         Transfer::bareAddress(url) + ": " + c.why);
            EXPECT_FALSE(lines[0].text.contains("s3cret"));
        }

        if (!gone) {
            // A request would meet it on the main thread, with no deadline.
            QVDataManager::clearCache();
            continue;
        }

        // Asked again, unconditionally, and stored again whole.
        const int asked = server.count("GET", address.toUtf8());
        auto again = load(address);
        EXPECT_FALSE(again->didUseCachedResponse());
        EXPECT_EQ(again->responseData(), kAnswer);
        EXPECT_EQ(server.count("GET", address.toUtf8()), asked + 1);
        EXPECT_TRUE(server.seen().back().headers.value("if-none-match").isEmpty());
        auto fromDisk = load(address);
        EXPECT_TRUE(fromDisk->didUseCachedResponse());
        EXPECT_EQ(fromDisk->responseData(), kAnswer);
        EXPECT_EQ(server.count("GET", address.toUtf8()), asked + 1);
        EXPECT_EQ(console.lines().size(), 1u);
    }
}

// What the cache stored soundly is still read: an answer stored before
// lengths were recorded up to the transport's bound of its kind (a film's 64
// MB; past it, it goes as any damaged entry), and a record up to the
// headers' bound itself.
TEST_F(DownloadCacheFilesTest, SoundEntriesAreReadUpToTheirBound)
{
    const auto unrecorded = [](const QString& record) {
        changeRecord(record, [](QJsonObject& object) { object.remove("length"); });
    };
    const auto sized = [](qint64 size) {
        return [size](const QString& body) {
            QFile file(body);
            ASSERT_TRUE(file.resize(size)); // sparse: nothing is written
        };
    };
    const auto atTheBound = [](const QString& record) {
        changeRecord(record, [](QJsonObject& object) {
            QJsonObject headers = object.value("headers").toObject();
            headers.insert("X-Padding", QString());
            object.insert("headers", headers);
            const qsizetype room = Transfer::kHeaderLimit - QJsonDocument(object).toJson(QJsonDocument::Compact).size();
            headers.insert("X-Padding", QString(int(room), QLatin1Char('p')));
            object.insert("headers", headers);
        });
    };
    struct Case {
        const char* name;
        const char* address;
        std::function<void(const QString& record)> onRecord;
        std::function<void(const QString& body)> onBody;
        bool kept;
    };
    const Case cases[] = {
        {"AnOldAnswer", "/old", unrecorded, [](const QString&) {}, true},
        {"ARecordAtTheHeadersBound", "/full", atTheBound, [](const QString&) {}, true},
        {"AnOldFilmAtItsKindsBound", "/clip.mp4", unrecorded, sized(Transfer::kFilmLimit), true},
        {"AnOldFilmPastItsKindsBound", "/clip.mp4", unrecorded, sized(Transfer::kFilmLimit + 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVDataManager::clearCache();
        server.setReply(c.address, stored(kAnswer));
        load(c.address);
        const QString body = bodyOf(c.address);
        ASSERT_FALSE(body.isEmpty());
        const QString record = recordBeside(body);
        c.onRecord(record);
        c.onBody(body);
        if (QString(c.name) == "ARecordAtTheHeadersBound") {
            ASSERT_EQ(QFileInfo(record).size(), Transfer::kHeaderLimit);
        }

        testsupport::ConsoleCapture console;
        EXPECT_EQ(bodyOf(c.address), c.kept ? body : QString()) << "the film player's path";
        if (c.kept) {
            EXPECT_TRUE(console.lines().empty());
            // A film is played from its path; an answer is also taken whole.
            if (Transfer::bodyFor(server.url(c.address)) == Transfer::Body::Answer) {
                EXPECT_TRUE(load(c.address)->didUseCachedResponse());
                EXPECT_EQ(server.count("GET", c.address), 1);
                EXPECT_TRUE(console.lines().empty());
            }
        } else {
            ASSERT_EQ(console.lines().size(), 1u);
            EXPECT_TRUE(console.lines()[0].text.endsWith(": its body cannot be read (larger than 64 MB)"))
                << console.lines()[0].text.toStdString();
            EXPECT_EQ(typeAt(body), 0u);
            EXPECT_EQ(typeAt(record), 0u);
        }
    }
}

// An answer whose record would pass the headers' bound (thousands of quotes
// in one header, each written as two characters) is given but not stored:
// stored, it would be dropped at its next lookup, a line each time.
TEST_F(DownloadCacheFilesTest, AnAnswerWhoseRecordWouldPassTheBoundIsNotStored)
{
    TestHttpServer::Reply reply = stored(kAnswer);
    reply.headers.append({"X-Quotes", QByteArray(int(Transfer::kHeaderLimit) * 2 / 3, '"')});
    server.setReply("/quoted", reply);
    testsupport::ConsoleCapture console;
    for (int asked = 1; asked <= 2; ++asked) {
        auto request = load("/quoted");
        EXPECT_FALSE(request->didUseCachedResponse());
        EXPECT_EQ(request->responseData(), kAnswer);
        EXPECT_EQ(server.count("GET", "/quoted"), asked);
    }
    EXPECT_TRUE(bodyOf("/quoted").isEmpty());
    EXPECT_TRUE(QDir(QDir(cache()->storagePath()).filePath("PermanentStore")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(console.lines().empty());
}

// What stands where the cache's folders should be, as a hostile or careless
// machine leaves it: a link to a folder of someone's files (their own names,
// and names of the cache's own entries and temporaries of other addresses),
// a pipe, a plain file; or folders of the cache's own that cannot be written.
// Before, everything a linked store held was removed at the start, with no
// line. Now nothing of anyone else's is removed or changed; where the cache
// cannot serve it stores and answers nothing, every load is asked of the
// server and answered, and it is said in one line. In folders of its own
// the cache removes only its own names, and counts only those as its size.
TEST_F(DownloadCacheFilesTest, WhatStandsInTheCacheFoldersPlaceKeepsItsFilesAndIsSaidOnce)
{
    const QString address = "/points?floor=1";
    const QString other = DataDownloadCache::keyForURL(server.url("/routes"));
    const std::map<QString, QByteArray> someones = {
        {"notes.cachedheaders", R"({"mine":true})"},
        {"report.final.backup", "quarterly figures"},
        {"diary.html.A1b2C3", "<p>dear diary</p>"},
        {".partial", "a hidden file"},
        {other + ".cachedheaders", R"({"headers":{}})"},
        {other + ".html", "named as another address's answer"},
        {other + ".html.AbCdEf", "named as another address's temporary"},
    };
    const auto plant = [&someones](const QString& folder) {
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const auto& [name, bytes] : someones)
            rewrite(QDir(folder).filePath(name), bytes);
    };
    const auto link = [](const QString& target, const QString& at) { ASSERT_TRUE(QFile::link(target, at)); };
    // The store a link to `target` in someone's folder.
    const auto storeALink = [&link](const QString& store, const QString& target) {
        return [=](const QString& cache, const QString& theirs) {
            ASSERT_TRUE(QDir().mkpath(cache));
            link(theirs + target, cache + "/" + store);
        };
    };
    const QString off = "the download cache stores and answers nothing this run: %1";
    const QString unwritable = "answers cannot be stored in %1/PermanentStore (%2); the guide goes on without them";

    struct Case {
        const char* name;
        // Given the cache's folder (not there yet) and someone's, which
        // holds their files, and a SessionStore and a PermanentStore of them.
        std::function<void(const QString& cache, const QString& theirs)> arrange;
        QString said;
        bool stores = false;
        bool readOnly = false;
        bool full = false;
        bool otherUser = false; // only root gives a folder to another user
    };
    const std::vector<Case> cases = {
        {"SessionStoreALinkToSomeonesFiles", storeALink("SessionStore", "/SessionStore"),
         off.arg("%1/SessionStore cannot be used (a link to a folder)")},
        {"PermanentStoreALinkToSomeonesFiles", storeALink("PermanentStore", "/PermanentStore"),
         off.arg("%1/PermanentStore cannot be used (a link to a folder)")},
        {"DataDownloadCacheALinkToSomeonesFiles",
         [&](const QString& cache, const QString& theirs) { link(theirs, cache); },
         off.arg("%1 cannot be used (a link to a folder)")},
        {"SessionStoreALinkThatLeadsNowhere", storeALink("SessionStore", "/gone"),
         off.arg("%1/SessionStore cannot be used (a link that leads nowhere)")},
        {"DataDownloadCacheAPipe",
         [](const QString& cache, const QString&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(cache).constData(), 0600), 0);
         },
         off.arg("%1 cannot be used (a pipe)")},
        {"DataDownloadCacheAPlainFile", [](const QString& cache, const QString&) { rewrite(cache, "someone's notes"); },
         off.arg("%1 cannot be used (a plain file)")},
        {"PermanentStoreAPlainFile",
         [](const QString& cache, const QString&) {
             ASSERT_TRUE(QDir().mkpath(cache));
             rewrite(cache + "/PermanentStore", "someone's notes");
         },
         off.arg("%1/PermanentStore cannot be used (a plain file)")},
        {"FoldersOfItsOwnHoldingSomeonesFiles",
         [&](const QString& cache, const QString&) {
             plant(cache + "/SessionStore");
             plant(cache + "/PermanentStore");
         },
         {},
         true},
        {"AReadOnlyStore",
         [](const QString& cache, const QString&) {
             ASSERT_TRUE(QDir().mkpath(cache + "/SessionStore"));
             ASSERT_TRUE(QDir().mkpath(cache + "/PermanentStore"));
             ASSERT_EQ(::chmod(QFile::encodeName(cache + "/PermanentStore").constData(), 0500), 0);
         },
         unwritable.arg("%1", "Permission denied"), false, true},
        {"SessionStoreAFolderOfAnotherUser",
         [](const QString& cache, const QString&) {
             ASSERT_TRUE(QDir().mkpath(cache + "/SessionStore"));
             ASSERT_EQ(::chown(QFile::encodeName(cache + "/SessionStore").constData(), 65534, 65534), 0);
         },
         off.arg("%1/SessionStore cannot be used (a folder of another user)"), false, false, false, true},
        {"AFullDisk",
         [](const QString& cache, const QString&) {
             ASSERT_TRUE(QDir().mkpath(cache + "/SessionStore"));
             ASSERT_TRUE(QDir().mkpath(cache + "/PermanentStore"));
         },
         unwritable.arg("%1", "File too large"), false, false, true},
    };
    for (const Case& c : cases) {
        // Root writes in any folder whatever its permissions.
        if ((c.readOnly && ::geteuid() == 0) || (c.otherUser && ::geteuid() != 0))
            continue;
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString theirs = QDir(dir.path()).filePath("theirs");
        const QString folder = QDir(dir.path()).filePath("cache/DataDownloadCache");
        plant(theirs);
        plant(theirs + "/SessionStore");
        plant(theirs + "/PermanentStore");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
        c.arrange(folder, theirs);
        if (HasFatalFailure())
            return;
        const std::map<std::string, std::string> before = filesBelow(dir.path());
        server.setReply(address.toUtf8(), stored(kAnswer));
        const int asked = server.count("GET", address.toUtf8());

        testsupport::ConsoleCapture console;
        auto cache = std::make_shared<DataDownloadCache>();
        // As the guide starts: the folders made, the leftovers swept, the
        // session's answers cleared.
        cache->setStoragePath(folder);
        cache->clearCachedResponsesForStoragePolicy(CacheForSessionDurationCacheStoragePolicy);
        {
            std::optional<testsupport::FileSizeLimit> full;
            if (c.full)
                full.emplace(0);
            for (int load = 1; load <= 2; ++load) {
                auto request = loadWith(cache, address);
                EXPECT_EQ(request->responseData(), kAnswer);
                EXPECT_EQ(request->didUseCachedResponse(), c.stores && load == 2);
            }
        }
        EXPECT_EQ(server.count("GET", address.toUtf8()), asked + (c.stores ? 1 : 2));

        // Its size is its own files' alone (the names it makes), which a
        // clear removes.
        qint64 own = 0;
        if (c.stores) {
            for (const QFileInfo& file : QDir(folder + "/PermanentStore").entryInfoList(QDir::Files | QDir::Hidden)) {
                if (!before.count(file.filePath().toStdString()) || file.fileName().startsWith(other))
                    own += file.size();
            }
            EXPECT_GT(own, qint64(kAnswer.size()));
        }
        EXPECT_EQ(cache->sizeOfStore(CachePermanentlyCacheStoragePolicy), own);
        cache->clearCachedResponsesForStoragePolicy(CachePermanentlyCacheStoragePolicy);
        cache->removeCachedDataForURL(server.url(address));
        EXPECT_EQ(cache->sizeOfStore(CachePermanentlyCacheStoragePolicy), 0);
        DataDownloadCache::waitForBackgroundWork();

        // Someone's files keep their bytes and their places (a store cleared
        // is set aside, and what is left of it once the cache's own files
        // are gone goes back), and nothing is added. In the cache's own
        // folders the names it makes itself (of other addresses here) were
        // its own to remove.
        std::map<std::string, std::string> kept = before;
        if (c.stores) {
            std::erase_if(kept, [&](const auto& file) {
                return QString::fromStdString(file.first).startsWith(folder + "/") &&
                       QFileInfo(QString::fromStdString(file.first)).fileName().startsWith(other);
            });
            EXPECT_EQ(kept.size(), before.size() - 6);
        }
        EXPECT_EQ(filesBelow(dir.path()), kept);

        const auto lines = console.lines();
        EXPECT_EQ(lines.size(), c.said.isEmpty() ? 0u : 1u);
        if (!c.said.isEmpty() && !lines.empty()) {
            EXPECT_EQ(lines[0].category, "museum.request.cache");
            EXPECT_EQ(lines[0].text, c.said.arg(folder));
        }
        if (c.readOnly)
            ::chmod(QFile::encodeName(folder + "/PermanentStore").constData(), 0700);
    }
}

// A folder in an entry's place (someone's, with their files in it) cannot be
// removed. It was said at every lookup, two lines in the first 12 s of a
// start. Now it is said once a run however often the address is looked up
// and loaded: its lookups find no answer at once, the server answers every
// load, the address is not stored that run, and the folder keeps what it
// holds. The cache goes on storing and answering other addresses.
TEST_F(DownloadCacheFilesTest, AFolderInAnEntrysPlaceIsSaidOnceAndFindsNoAnswer)
{
    const QString address = "/points?floor=3&token=s3cret";
    const QUrl url = server.url(address);
    const QString bare = Transfer::bareAddress(url);
    const QString undroppable = "a stored answer that could not be read cannot be dropped: " + bare +
                                ": its %1 cannot be read (a folder), and its %1 cannot be removed (Is a directory); "
                                "the address is not stored again this run";
    struct Case {
        const char* name;
        bool record; // in the record's place, else the body's
        bool storedBefore;
        QString said;
    };
    const Case cases[] = {
        {"InTheRecordsPlace", true, true, undroppable.arg("record")},
        {"InTheBodysPlace", false, true, undroppable.arg("body")},
        {"InTheBodysPlaceOfAnAddressNeverStored", false, false,
         "an answer cannot be stored: " + bare +
             ": its body's place holds a folder, which cannot be removed (Is a directory); the address is not "
             "stored again this run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        auto cache = std::make_shared<DataDownloadCache>();
        cache->setStoragePath(dir.path());
        server.setReply(address.toUtf8(), stored(kAnswer));
        server.setReply("/elsewhere", stored(kAnswer));
        QString place = QDir(dir.path()).filePath("PermanentStore/" + DataDownloadCache::keyForURL(url) + ".html");
        if (c.storedBefore) {
            loadWith(cache, address);
            const QString body = cache->pathToCachedResponseDataForURL(url);
            ASSERT_EQ(body, place);
            place = c.record ? recordBeside(body) : body;
            ASSERT_TRUE(QFile::remove(place));
        }
        ASSERT_TRUE(QDir().mkpath(place));
        rewrite(place + "/theirs.txt", "someone's");
        const int asked = server.count("GET", address.toUtf8());

        testsupport::ConsoleCapture console;
        for (int load = 1; load <= 3; ++load) {
            EXPECT_EQ(cache->cachedResponseStatusForURL(url), 0);
            auto again = loadWith(cache, address);
            EXPECT_FALSE(again->didUseCachedResponse());
            EXPECT_EQ(again->responseData(), kAnswer);
        }
        EXPECT_EQ(server.count("GET", address.toUtf8()), asked + 3);
        EXPECT_TRUE(cache->pathToCachedResponseDataForURL(url).isEmpty());
        EXPECT_EQ(contentsOf(place + "/theirs.txt"), "someone's");
        EXPECT_EQ(typeAt(place), mode_t(S_IFDIR));

        loadWith(cache, "/elsewhere");
        EXPECT_TRUE(loadWith(cache, "/elsewhere")->didUseCachedResponse());

        const auto lines = console.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, "museum.request.cache");
        EXPECT_EQ(lines[0].text, c.said);
        EXPECT_FALSE(lines[0].text.contains("s3cret"));
    }
}

namespace {

// Runs the cache's test hook for one kind of work while it lives.
class CheckedHook {
public:
    CheckedHook(const QString& work, std::function<void()> action)
    {
        DataDownloadCache::setCheckedHookForTesting([work, action](const QString& at) {
            if (at == work)
                action();
        });
    }
    ~CheckedHook() { DataDownloadCache::setCheckedHookForTesting({}); }
    CheckedHook(const CheckedHook&) = delete;
    CheckedHook& operator=(const CheckedHook&) = delete;
};

// The removal of what was set aside waits, while this lives, until it goes:
// a test looks at what the clear did before anything is removed.
class HeldRemoval {
public:
    HeldRemoval()
        : released_(release_.get_future().share())
        , hook_("set-aside clear", [released = released_] { released.wait(); })
    {}
    ~HeldRemoval() { release_.set_value(); }
    HeldRemoval(const HeldRemoval&) = delete;
    HeldRemoval& operator=(const HeldRemoval&) = delete;

private:
    std::promise<void> release_;
    std::shared_future<void> released_;
    CheckedHook hook_;
};

// The storage thread busy, while this lives, with long work that goes on
// from file to file (as the removal of a hundred thousand answers does),
// asking at each whether to go on; or, with `asking` false, with work that
// never asks.
class BusyStorageThread {
public:
    explicit BusyStorageThread(bool asking = true)
    {
        // Shared with the work, which may look at it once more after this
        // object is gone.
        platform::StorageThread::run([state = state_, asking] {
            state->started = true;
            while (!state->released && (!asking || platform::StorageThread::keepGoing()))
                std::this_thread::yield();
        });
        EXPECT_TRUE(testsupport::waitFor([this] { return state_->started.load(); }));
    }
    ~BusyStorageThread() { state_->released = true; }
    BusyStorageThread(const BusyStorageThread&) = delete;
    BusyStorageThread& operator=(const BusyStorageThread&) = delete;

private:
    struct State {
        std::atomic<bool> started{false};
        std::atomic<bool> released{false};
    };
    const std::shared_ptr<State> state_ = std::make_shared<State>();
};

// `folder` moved aside (to "<folder>.moved") and a link to `target` laid in
// its place, as someone would between the cache's check and its work.
void swapForALink(const QString& folder, const QString& target)
{
    ASSERT_EQ(std::rename(QFile::encodeName(folder).constData(), QFile::encodeName(folder + ".moved").constData()), 0);
    ASSERT_TRUE(QFile::link(target, folder));
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A store swapped for a link to someone's folder after the cache checked it:
// the cache listed, wrote, renamed and removed by path, so the swap steered
// it (a failed rename's clean-up removed a same-named file there, the start's
// clear removed 18 771 files of the linked folder). Now it works through the
// descriptors its check opened: the work lands in the folder it checked, and
// the linked folder keeps every file.
TEST_F(DownloadCacheFilesTest, AStoreSwappedForALinkAfterItsCheckSteersNothing)
{
    const QString address = "/points?floor=4";
    const QUrl url = server.url(address);
    const QString key = DataDownloadCache::keyForURL(url);
    server.setReply(address.toUtf8(), stored(kAnswer));
    enum class Action { Load, Clear, Start };
    struct Case {
        const char* name;
        const char* work; // the hook's
        Action action;
        const char* store; // what is swapped, in the cache's folder
        bool renameFails = false;
    };
    const Case cases[] = {
        {"AWrite", "write", Action::Load, "PermanentStore"},
        {"AWriteWhoseRenameFails", "write", Action::Load, "PermanentStore", true},
        {"AClear", "set-aside clear", Action::Clear, "PermanentStore."},
        {"TheStartsClearOfTheLastRunsAnswers", "set-aside clear", Action::Start, "SessionStore."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString theirs = QDir(dir.path()).filePath("theirs");
        ASSERT_TRUE(QDir().mkpath(theirs));
        // Named as the cache names its entries: the one the test stores, and
        // the temporaries a write draws.
        for (const QString& name : QStringList{key + ".html", key + ".cachedheaders", key + ".html.AbCdEf", "notes.txt"})
            rewrite(QDir(theirs).filePath(name), "someone's");
        const QString folder = QDir(dir.path()).filePath("DataDownloadCache");
        auto cache = std::make_shared<DataDownloadCache>();
        cache->setStoragePath(folder);
        if (c.action == Action::Clear)
            loadWith(cache, address, CachePermanentlyCacheStoragePolicy);
        if (c.action == Action::Start)
            loadWith(cache, address, CacheForSessionDurationCacheStoragePolicy);
        const std::map<std::string, std::string> before = filesBelow(theirs);

        QString swapped;
        testsupport::ConsoleCapture console;
        {
            CheckedHook hook(c.work, [&] {
                if (!swapped.isEmpty())
                    return;
                const QStringList held = QDir(folder).entryList({QString(c.store) + "*"}, QDir::Dirs);
                ASSERT_EQ(held.size(), 1);
                swapped = QDir(folder).filePath(held.front());
                swapForALink(swapped, theirs);
                if (c.renameFails) {
                    ASSERT_TRUE(QDir().mkpath(swapped + ".moved/" + key + ".html"));
                }
            });
            if (c.action == Action::Load)
                loadWith(cache, address, CachePermanentlyCacheStoragePolicy);
            else if (c.action == Action::Clear)
                cache->clearCachedResponsesForStoragePolicy(CachePermanentlyCacheStoragePolicy);
            else
                cache->beginRun();
            DataDownloadCache::waitForBackgroundWork();
        }
        ASSERT_FALSE(swapped.isEmpty()) << "the hook never ran";

        EXPECT_EQ(filesBelow(theirs), before);
        // The work was done in the folder the cache checked, now aside.
        const QStringList moved = namesIn(swapped + ".moved");
        if (c.action == Action::Load && !c.renameFails)
            EXPECT_EQ(moved, (QStringList{key + ".cachedheaders", key + ".html"}));
        else if (c.renameFails)
            EXPECT_EQ(moved, QStringList{key + ".html"}) << "the folder in the body's place alone";
        else
            EXPECT_EQ(moved, QStringList());
        const auto lines = console.lines();
        if (c.renameFails) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text, "answers cannot be stored in " + folder +
                                         "/PermanentStore (Is a directory); the guide goes on without them");
        } else {
            EXPECT_TRUE(lines.empty()) << lines.front().text.toStdString();
        }
    }
}

// A kiosk's long day leaves thousands of answers in the session store, and
// the start removed them before anything else (the map's points were asked
// 56 s after a start over 200 000 files). Now the start sets the store aside
// (a rename) and makes a fresh one: the last run's answers are no longer
// found at once, this run's are stored and kept, and what was set aside (and
// what a killed run set aside) is removed in the background, with the
// temporaries left in the permanent store. Someone's file in a store goes
// back to where it was put, and no set-aside folder is left.
TEST_F(DownloadCacheFilesTest, TheStartLeavesTheLastRunsSessionAnswersToTheBackground)
{
    server.setReply("/last", stored(kAnswer));
    server.setReply("/this", stored(kAnswer));
    server.setReply("/kept", stored(kAnswer));
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath("DataDownloadCache");
    auto cache = std::make_shared<DataDownloadCache>();
    cache->setStoragePath(folder);
    loadWith(cache, "/last", CacheForSessionDurationCacheStoragePolicy);
    loadWith(cache, "/kept", CachePermanentlyCacheStoragePolicy);
    const QString session = folder + "/SessionStore";
    plantADaysAnswers(session);
    // Set aside by a run that was killed before its clear was done, and a
    // keeper's copy of a store, which is not the cache's to clear.
    const QString killed = folder + "/SessionStore.museum-guide-clearing-K1lled";
    ASSERT_TRUE(QDir().mkpath(killed));
    rewrite(killed + "/" + DataDownloadCache::keyForURL(server.url("/old")) + ".json", "{}");
    rewrite(killed + "/diary.txt", "someone's");
    const QString copy = folder + "/PermanentStore.backup";
    ASSERT_TRUE(QDir().mkpath(copy));
    const QString copied = copy + "/" + DataDownloadCache::keyForURL(server.url("/old")) + ".json";
    rewrite(copied, "{}");
    // Temporaries that writes cut short by a kill left, as this guide and an
    // earlier one draw them.
    const QString cut = folder + "/PermanentStore/" + DataDownloadCache::keyForURL(server.url("/cut")) + ".html";
    const QStringList leftovers = {cut + ".Xy12Z3", cut + ".museum-guide-temporary-Xy12Z3"};
    for (const QString& leftover : leftovers)
        rewrite(leftover, "cut short by a kill");

    testsupport::ConsoleCapture console;
    {
        const HeldRemoval held;
        cache->beginRun();

        // None of the last run's answers in the fresh store; someone's file
        // may be back in it already.
        const QStringList fresh = namesIn(session);
        EXPECT_TRUE(fresh.isEmpty() || fresh == QStringList{"notes.txt"}) << fresh.join(' ').toStdString();
        EXPECT_EQ(cache->cachedResponseStatusForURL(server.url("/last")), 0);
        EXPECT_EQ(cache->cachedResponseStatusForURL(server.url("/kept")), 200);
        loadWith(cache, "/this", CacheForSessionDurationCacheStoragePolicy);
        EXPECT_EQ(namesIn(folder).filter("SessionStore.").size(), 2);
        // Someone's file is back before the removal starts.
        EXPECT_TRUE(testsupport::waitFor([&] { return namesIn(session).contains("notes.txt"); }));
    }
    DataDownloadCache::waitForBackgroundWork();

    EXPECT_EQ(namesIn(folder).filter("SessionStore."), QStringList());
    EXPECT_EQ(contentsOf(session + "/notes.txt"), "someone's");
    EXPECT_EQ(contentsOf(session + "/diary.txt"), "someone's");
    EXPECT_EQ(cache->cachedResponseStatusForURL(server.url("/this")), 200);
    EXPECT_TRUE(loadWith(cache, "/this")->didUseCachedResponse());
    EXPECT_EQ(cache->cachedResponseStatusForURL(server.url("/kept")), 200);
    for (const QString& leftover : leftovers)
        EXPECT_FALSE(QFileInfo::exists(leftover)) << leftover.toStdString();
    EXPECT_EQ(contentsOf(copied), "{}") << "a keeper's copy is left as it is";
    EXPECT_TRUE(console.lines().empty());
}

// The visitor's clear removed every stored answer on the main thread, with
// the cache's lock held: over 10 000 answers the screen answered a tap 3.6 s
// later. Now the clear sets the permanent store aside and makes a fresh one,
// as the start does with the session store: it returns before a file is
// removed, the cleared answers are gone from then on, this run's next ones
// are stored and kept, and the removal runs in the background. Only the
// cache's own names go; someone's file goes back to where it was put.
TEST_F(DownloadCacheFilesTest, TheVisitorsClearLeavesTheRemovalToTheBackground)
{
    server.setReply("/this", stored(kAnswer));
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath("DataDownloadCache");
    const auto cache = cacheWithADaysAnswers(folder);
    const QString permanent = folder + "/PermanentStore";

    testsupport::ConsoleCapture console;
    {
        const HeldRemoval held;
        cache->clearCachedResponsesForStoragePolicy(CachePermanentlyCacheStoragePolicy);

        EXPECT_EQ(cache->sizeOfStore(CachePermanentlyCacheStoragePolicy), 0);
        EXPECT_EQ(cache->cachedResponseStatusForURL(server.url("/kept")), 0);
        EXPECT_FALSE(loadWith(cache, "/kept", CachePermanentlyCacheStoragePolicy)->didUseCachedResponse());
        loadWith(cache, "/this", CachePermanentlyCacheStoragePolicy);
        const QStringList aside = namesIn(folder).filter("PermanentStore.");
        ASSERT_EQ(aside.size(), 1);
        // Someone's file is back before the removal starts.
        EXPECT_TRUE(testsupport::waitFor([&] { return namesIn(permanent).contains("notes.txt"); }));
        EXPECT_EQ(namesIn(folder + "/" + aside.front()).size(), 1000 + 2) << "nothing removed yet";
    }
    DataDownloadCache::waitForBackgroundWork();

    EXPECT_EQ(namesIn(folder).filter("PermanentStore."), QStringList());
    EXPECT_EQ(contentsOf(permanent + "/notes.txt"), "someone's");
    EXPECT_EQ(namesIn(permanent).size(), 2 * 2 + 1) << "/kept and /this, and someone's file";
    EXPECT_TRUE(loadWith(cache, "/this", CachePermanentlyCacheStoragePolicy)->didUseCachedResponse());
    EXPECT_TRUE(console.lines().empty());
}

// Someone's file in a store the visitor cleared went back to its place only
// once every answer of the store was removed: 41 s when the clear waited
// behind the start's removal of 100 000 leftover answers. It goes back ahead
// of that removal, between two of its files. A name taken in the new store
// meanwhile is not replaced: the file stays aside, which is said once.
TEST_F(DownloadCacheFilesTest, SomeonesFileGoesBackAheadOfALongRemovalAndNeverOverAnother)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath("DataDownloadCache");
    const auto cache = cacheWithADaysAnswers(folder);
    const QString permanent = folder + "/PermanentStore";
    rewrite(permanent + "/photo.jpg", "someone's");

    testsupport::ConsoleCapture console;
    {
        const BusyStorageThread busy;
        cache->clearCachedResponsesForStoragePolicy(CachePermanentlyCacheStoragePolicy);
        EXPECT_TRUE(testsupport::waitFor([&] {
            return namesIn(permanent) == QStringList({"notes.txt", "photo.jpg"});
        })) << namesIn(permanent).join(' ').toStdString();
    }
    DataDownloadCache::waitForBackgroundWork();
    EXPECT_EQ(contentsOf(permanent + "/photo.jpg"), "someone's");
    EXPECT_EQ(namesIn(folder).filter("PermanentStore."), QStringList());
    EXPECT_TRUE(console.lines().empty());

    // The next clear, while a file of the same name is laid in the new store.
    {
        const BusyStorageThread busy(false);
        cache->clearCachedResponsesForStoragePolicy(CachePermanentlyCacheStoragePolicy);
        rewrite(permanent + "/notes.txt", "someone else's");
    }
    DataDownloadCache::waitForBackgroundWork();
    EXPECT_EQ(contentsOf(permanent + "/notes.txt"), "someone else's");
    EXPECT_EQ(contentsOf(permanent + "/photo.jpg"), "someone's");
    const QStringList aside = namesIn(folder).filter("PermanentStore.");
    ASSERT_EQ(aside.size(), 1);
    const QString asideFolder = folder + "/" + aside.front();
    EXPECT_EQ(namesIn(asideFolder), QStringList{"notes.txt"});
    EXPECT_EQ(contentsOf(asideFolder + "/notes.txt"), "someone's");
    const auto lines = console.lines();
    ASSERT_EQ(lines.size(), 1u) << console.text();
    EXPECT_EQ(lines[0].text, asideFolder + "/notes.txt cannot go back to " + permanent +
                                 " (File exists); it stays where it is");
}
