#include "app/DecodeAhead.h"

#include "platform/ImageBudget.h"

#include <QCoreApplication>
#include <QThreadPool>

void decodeAhead(std::vector<platform::Image> pictures, std::function<void()> done)
{
    // The pictures thread: the global pool's one thread is the painting's
    // (platform/Window.cpp), whose fills would wait behind a picture.
    platform::pictureDecodingPool().start([pictures = std::move(pictures), done = std::move(done)]() mutable {
        for (const platform::Image& picture : pictures)
            picture.qimage();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QCoreApplication::closingDown() || platform::pictureDecodingIsClosing())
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
