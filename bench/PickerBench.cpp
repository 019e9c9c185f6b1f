// The picture library opening on a folder of many pictures: how long the main
// thread is held at a time (a stall over a frame shows), its CPU time, and
// how long until the pictures in view have their thumbnails.
//   build/bench/picker_bench [pictures] [rounds]
#include "platform/CollectionView.h"
#include "platform/ImagePicker.h"
#include "platform/PictureLibrary.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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

// Photos as a camera gives them: 1600 x 1200 JPEGs, each of its own colours.
void fill(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        QImage photo(1600, 1200, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 37 % 360, 120, 220));
        QPainter painter(&photo);
        painter.fillRect(QRect(0, 800, 1600, 400), QColor::fromHsv(i * 53 % 360, 160, 120));
        painter.end();
        photo.save(QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(i, 4, 10, QLatin1Char('0'))), "JPEG", 85);
    }
}

struct Round {
    double longestStallMs = 0;
    double mainCpuMs = 0;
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
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = wall.nsecsElapsed();
        round.longestStallMs = std::max(round.longestStallMs, double(now - last) / 1e6);
        last = now;
    });
    beat.start();
    const double cpu = threadCpuMs();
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
    round.mainCpuMs = threadCpuMs() - cpu;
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

    std::printf("%-6s %22s %20s %26s\n", "round", "longest stall (ms)", "main thread CPU (ms)", "thumbnails in view (ms)");
    double worst = 0;
    for (int i = 0; i < rounds; ++i) {
        const Round round = openOnce(*root);
        worst = std::max(worst, round.longestStallMs);
        std::printf("%-6d %22.1f %20.1f %26.1f\n", i + 1, round.longestStallMs, round.mainCpuMs, round.thumbnailsMs);
    }
    std::printf("\nlongest stall of all rounds: %.1f ms (goal: under a frame, 16.7 ms)\n", worst);
    return 0;
}
