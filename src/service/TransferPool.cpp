#include "service/TransferPool.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <dirent.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcTransferPool, "museum.transfer", QtWarningMsg)

namespace {

bool& globalReady()
{
    static bool ready = false;
    return ready;
}

// How many threads the process runs now (0 when it cannot be told).
int threadsOfThisProcess()
{
    DIR* const tasks = ::opendir("/proc/self/task");
    if (!tasks) {
        return 0;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(tasks)) {
        count += entry->d_name[0] != '.';
    }
    ::closedir(tasks);
    return count;
}

bool& endsWithTheApplication()
{
    static bool registered = false;
    return registered;
}

} // namespace

struct TransferPool::Private {
    // What the event loop watches of one of libcurl's sockets. The notifiers are
    // level-triggered: a socket that still holds bytes is handed on again at the
    // next turn of the loop.
    struct SocketWatch {
        curl_socket_t socket;
        QPointer<QSocketNotifier> read;
        QPointer<QSocketNotifier> write;
    };

    CURLM* multi = nullptr;
    QTimer timer;
    std::unordered_map<CURL*, Client*> clients;
    std::unordered_set<Client*> live;
    std::vector<Client*> touched;
    std::vector<SocketWatch*> watches;
    bool closing = false;

    void open()
    {
        if (multi) {
            return;
        }
        startUp();
        if (!endsWithTheApplication()) {
            endsWithTheApplication() = true;
            // The pools go before Qt's own objects do (the application's
            // destructor runs its post routines first): their notifiers and
            // timers need the main thread's event dispatcher.
            qAddPostRoutine(&TransferPool::endAll);
        }
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMostConnectionsToAHost);
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Private::onSocket);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Private::onTimer);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::disconnect(&timer, nullptr, nullptr, nullptr);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });
    }

    void close()
    {
        if (!multi) {
            return;
        }
        const QScopedValueRollback<bool> closingNow(closing, true);
        for (const auto& [easy, client] : clients) {
            curl_multi_remove_handle(multi, easy);
        }
        clients.clear();
        live.clear();
        touched.clear();
        // Cleaning up may tell onSocket of the sockets it watched, which
        // then must not touch the handle going away.
        CURLM* const ending = std::exchange(multi, nullptr);
        curl_multi_cleanup(ending);
        timer.stop();
        for (SocketWatch* watch : watches) {
            drop(watch);
        }
        watches.clear();
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* pool, void* socketData)
    {
        auto* d = static_cast<Private*>(pool);
        auto* watch = static_cast<SocketWatch*>(socketData);
        if (what == CURL_POLL_REMOVE) {
            if (watch) {
                d->watches.erase(std::remove(d->watches.begin(), d->watches.end(), watch), d->watches.end());
                d->drop(watch);
                if (d->multi) {
                    curl_multi_assign(d->multi, socket, nullptr);
                }
            }
            return 0;
        }
        if (!watch) {
            watch = new SocketWatch{socket, nullptr, nullptr};
            d->watches.push_back(watch);
            curl_multi_assign(d->multi, socket, watch);
        }
        d->want(watch, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        d->want(watch, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
        return 0;
    }

    void want(SocketWatch* watch, QSocketNotifier::Type type, bool on)
    {
        QPointer<QSocketNotifier>& notifier = type == QSocketNotifier::Read ? watch->read : watch->write;
        if (!on) {
            if (notifier) {
                notifier->setEnabled(false);
            }
            return;
        }
        if (!notifier) {
            notifier = new QSocketNotifier(qintptr(watch->socket), type);
            const int events = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            const curl_socket_t socket = watch->socket;
            QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                             [this, socket, events] { drive(socket, events); });
        }
        notifier->setEnabled(true);
    }

    // The notifier may be the one whose signal runs now: it goes later, and
    // hears nothing meanwhile. A pool that closes runs in no notifier's
    // signal, and may be closing as the application ends, when nothing
    // deleted later would go.
    void drop(SocketWatch* watch)
    {
        for (QSocketNotifier* notifier : {watch->read.data(), watch->write.data()}) {
            if (notifier) {
                notifier->setEnabled(false);
                if (closing) {
                    delete notifier;
                } else {
                    notifier->deleteLater();
                }
            }
        }
        delete watch;
    }

    // libcurl asks to be called after `ms` (-1: never, 0: as soon as it
    // may, which is not from inside this callback).
    static int onTimer(CURLM*, long ms, void* pool)
    {
        auto* d = static_cast<Private*>(pool);
        if (ms < 0) {
            d->timer.stop();
        } else {
            d->timer.start(int(std::min<long>(ms, 24L * 3600 * 1000)));
        }
        return 0;
    }

    void drive(curl_socket_t socket, int events)
    {
        if (!multi) {
            return;
        }
        int running = 0;
        curl_multi_socket_action(multi, socket, events, &running);
        settle();
    }

    // Tells the clients what libcurl did for them, now that it has returned.
    // A hook told here may add, remove and destroy transfers, or run an
    // event loop that drives this pool again.
    void settle()
    {
        const std::vector<Client*> now = std::exchange(touched, {});
        for (Client* client : now) {
            if (live.count(client)) {
                client->delivered();
            }
        }
        int left = 0;
        while (multi) {
            CURLMsg* message = curl_multi_info_read(multi, &left);
            if (!message) {
                break;
            }
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            CURL* easy = message->easy_handle;
            const int result = message->data.result;
            const auto found = clients.find(easy);
            if (found == clients.end()) {
                continue;
            }
            Client* client = found->second;
            clients.erase(found);
            live.erase(client);
            curl_multi_remove_handle(multi, easy);
            client->finished(result);
        }
    }
};

void TransferPool::startUp()
{
    if (globalReady()) {
        return;
    }
    globalReady() = true;
    // Said, since nothing else would show it: libcurl's set-up may then race
    // another library's (OpenSSL's, the resolver's) on another thread.
    if (const int threads = threadsOfThisProcess(); threads > 1) {
        qCWarning(lcTransferPool).noquote()
            << QStringLiteral("the network library was readied with %1 threads running, not before them").arg(threads);
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

TransferPool::TransferPool()
    : d(std::make_unique<Private>())
{}

TransferPool::~TransferPool() { d->close(); }

namespace {

std::array<std::unique_ptr<TransferPool>, 3>& pools()
{
    static std::array<std::unique_ptr<TransferPool>, 3> all;
    return all;
}

} // namespace

TransferPool& TransferPool::of(Kind kind)
{
    std::unique_ptr<TransferPool>& pool = pools()[size_t(kind)];
    if (!pool) {
        pool.reset(new TransferPool);
    }
    return *pool;
}

void TransferPool::add(CURL* easy, Client* client)
{
    d->open();
    d->clients[easy] = client;
    d->live.insert(client);
    curl_multi_add_handle(d->multi, easy);
}

void TransferPool::remove(CURL* easy)
{
    const auto found = d->clients.find(easy);
    if (found == d->clients.end()) {
        return;
    }
    d->live.erase(found->second);
    d->clients.erase(found);
    curl_multi_remove_handle(d->multi, easy);
}

void TransferPool::touch(Client* client) { d->touched.push_back(client); }

void TransferPool::closeIdleConnections()
{
    for (const auto& pool : pools()) {
        if (pool && pool->d->clients.empty()) {
            pool->d->close();
        }
    }
}

int TransferPool::running()
{
    int count = 0;
    for (const auto& pool : pools()) {
        if (pool) {
            count += int(pool->d->clients.size());
        }
    }
    return count;
}

void TransferPool::endAll()
{
    for (const auto& pool : pools()) {
        if (pool) {
            pool->d->close();
        }
    }
}
