// The picture library opening on a folder of many pictures: the longest the
// main thread works at a stretch (its CPU time between two turns of the event
// loop; a stretch over a frame shows as a stall), that stretch's wall time
// (which a busy machine inflates), and how long until the pictures in view
// have their thumbnails.
//   build/bench/picker_bench [pictures] [rounds]
#include "platform/CollectionView.h"
#include "platform/ImagePicker.h"
#include "platform/PictureLibrary.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Photos as a camera gives them: 1600 x 1200 JPEGs, ten kinds, copied.
void fill(const QString& folder, int count)
{
    const QDir dir(folder);
    for (int i = 0; i < count; ++i) {
        const QString name = dir.filePath(QStringLiteral("photo-%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        if (i >= 10) {
            QFile::copy(dir.filePath(QStringLiteral("photo-%1.jpg").arg(i % 10, 4, 10, QLatin1Char('0'))), name);
            continue;
        }
        QImage photo(1600, 1200, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 37 % 360, 120, 220));
        QPainter painter(&photo);
        painter.fillRect(QRect(0, 800, 1600, 400), QColor::fromHsv(i * 53 % 360, 160, 120));
        painter.end();
        photo.save(name, "JPEG", 85);
    }
}

struct Round {
    double longestStallMs = 0;
    double longestStallCpuMs = 0; // the same, the main thread's own work only
    double thumbnailsMs = 0;
};

Round openOnce(platform::ViewController& root)
{
    Round round;
    // A timer that should fire at once, every time the event loop turns: the
    // longest gap between two firings is the longest the main thread was held.
    QElapsedTimer wall;
    wall.start();
    qint64 last = wall.nsecsElapsed();
    double lastCpu = threadCpuMs();
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = wall.nsecsElapsed();
        const double nowCpu = threadCpuMs();
        round.longestStallMs = std::max(round.longestStallMs, double(now - last) / 1e6);
        round.longestStallCpuMs = std::max(round.longestStallCpuMs, nowCpu - lastCpu);
        last = now;
        lastCpu = nowCpu;
    });
    beat.start();
    auto picker = std::make_shared<platform::ImagePickerController>();
    root.presentViewController(picker, false);
    platform::ImagePickerTestApi api(*picker);
    const auto settled = [&] {
        if (!api.library() || !api.library()->isListed())
            return false;
        const auto shown = api.grid().indexPathsForVisibleItems();
        return !shown.empty() && std::all_of(shown.begin(), shown.end(), [&](const platform::IndexPath& at) {
            return !api.library()->thumbnailAt(at.item()).isNull() || api.library()->isRefused(at.item());
        });
    };
    while (!settled() && wall.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    round.thumbnailsMs = double(wall.nsecsElapsed()) / 1e6;
    beat.stop();
    root.dismissViewController(false);
    QCoreApplication::processEvents();
    platform::PictureLibrary::waitForPool();
    return round;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir storage;
    qputenv("MUSEUM_STORAGE_DIR", storage.path().toUtf8());
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 500;
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 5;
    QTemporaryDir pictures;
    std::printf("picker_bench: the picture library on %d photos of 1600 x 1200, offscreen, %d rounds\n", count, rounds);
    fill(pictures.path(), count);
    platform::ImagePickerController::setPicturesFolderForTesting(pictures.path());

    auto window = std::make_shared<platform::Window>();
    auto root = std::make_shared<platform::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    QCoreApplication::processEvents();

    // Round 0 is the process's first picker: it also loads the fonts and
    // code the guide has loaded long before a visitor chooses a picture.
    std::printf("%-6s %28s %26s\n", "round", "longest stall CPU (wall) ms", "thumbnails in view (ms)");
    double worst = 0;
    for (int i = 0; i <= rounds; ++i) {
        const Round round = openOnce(*root);
        if (i > 0)
            worst = std::max(worst, round.longestStallCpuMs);
        std::printf("%-6d %18.1f (%6.1f) %26.1f\n", i, round.longestStallCpuMs, round.longestStallMs,
                    round.thumbnailsMs);
    }
    std::printf("\nlongest stall of rounds 1-%d: %.1f ms of the main thread's CPU (goal: under a frame, 16.7 ms)\n",
                rounds, worst);
    return 0;
}
