#pragma once

#include <memory>

typedef void CURL;

// The connections of one kind of transfer (the server's answers, pictures
// and films, picture size probes): one libcurl multi handle, with its own
// connections (at most kMostConnectionsToAHost to a host), driven by the main
// thread's event loop. A server that trickles pictures holds the pictures'
// connections, never the answers'.
//
// libcurl reads a socket only when the event loop hands it that socket, so
// nothing is read ahead of the main thread: a busy main thread leaves the
// bytes in the kernel's socket buffer, and the server waits.
//
// libcurl calls its clients' callbacks (headers, body bytes, progress) from
// inside its own calls, where no transfer may be added or removed. A client
// therefore only records what came there and asks to be told (touch()); once
// libcurl has returned, the pool tells each touched client (delivered()) and
// then each finished one (finished()), from where hooks may start, stop and
// destroy transfers, and even run an event loop of their own.
class TransferPool {
public:
    enum class Kind { Answers, Pictures, Probes };
    static constexpr long kMostConnectionsToAHost = 6;

    class Client {
    public:
        // Whatever libcurl handed on since the last call.
        virtual void delivered() = 0;
        // libcurl ended the exchange with `result` (a CURLcode); the handle
        // is out of the pool already.
        virtual void finished(int result) = 0;

    protected:
        ~Client() = default;
    };

    static TransferPool& of(Kind kind);

    // Readies libcurl for the whole program (its global state: TLS, the
    // resolver). libcurl asks for this once, before the program runs a
    // thread of its own, since it is not safe beside libraries that touch
    // the same state on other threads: a program calls it first thing in
    // main. A pool started without it readies libcurl itself.
    static void startUp();

    // Runs `easy` for `client` until it ends or is removed. Not from inside
    // a libcurl callback.
    void add(CURL* easy, Client* client);
    // Stops `easy` at once: its connection closes unless its exchange was
    // whole. Nothing more reaches its client. Not from inside a libcurl
    // callback.
    void remove(CURL* easy);
    // From a libcurl callback of `client`: tell it once libcurl returns.
    void touch(Client* client);

    // Closes the connections kept open for reuse by every pool that runs no
    // transfer now (tests whose server went away call it). Not from a
    // transfer's hook.
    static void closeIdleConnections();
    // How many transfers run in every pool together.
    static int running();
    // Ends every pool: their transfers stop untold, their connections close.
    // Called as the application ends, before Qt's own objects go.
    static void endAll();

    ~TransferPool();
    TransferPool(const TransferPool&) = delete;
    TransferPool& operator=(const TransferPool&) = delete;

private:
    TransferPool();
    struct Private;
    std::unique_ptr<Private> d;
};
