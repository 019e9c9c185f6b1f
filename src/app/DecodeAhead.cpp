#include "app/DecodeAhead.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

// A pool of its own: the global pool's one thread is the painting's
// (platform/Window.cpp), whose fills would wait behind a picture.
QThreadPool& decodingAheadPool()
{
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool; // never destroyed: waited for as the application ends
        p->setMaxThreadCount(1);
        qAddPostRoutine([] { decodingAheadPool().waitForDone(); });
        return p;
    }();
    return *pool;
}

} // namespace

void decodeAhead(std::vector<platform::Image> pictures, std::function<void()> done)
{
    decodingAheadPool().start([pictures = std::move(pictures), done = std::move(done)]() mutable {
        for (const platform::Image& picture : pictures)
            picture.qimage();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QCoreApplication::closingDown())
            return;
        QMetaObject::invokeMethod(
            app,
            [pictures = std::move(pictures), done = std::move(done)] {
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    });
}
