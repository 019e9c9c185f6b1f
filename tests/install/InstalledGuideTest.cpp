// The guide as a kiosk gets it from its package: installed under a prefix, the
// tree copied elsewhere, and run where neither the build tree nor the sources
// can be reached, against the demo museum and the walker of that copy.
#include "TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

struct Outcome {
    bool finished = false;
    int code = -1;
    QString output;
    QString errors;

    bool succeeded() const { return finished && code == 0; }
    std::string said() const { return (output + errors).toStdString(); }
};

// Runs a program to its end.
Outcome runToEnd(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    Outcome outcome;
    outcome.finished = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    outcome.code = process.exitCode();
    outcome.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    outcome.errors = QString::fromLocal8Bit(process.readAllStandardError());
    if (!outcome.finished)
        outcome.errors += program + QStringLiteral(": ") + process.errorString();
    return outcome;
}

// A network and mount namespace of the test's own, held open by a sleeping
// process that the programs join. There the guide binds UDP 61111 apart from
// any other guide or test on the machine, and the build and source trees are
// covered with empty folders.
class Namespace {
public:
    ~Namespace()
    {
        for (auto it = programs_.rbegin(); it != programs_.rend(); ++it)
            stop(**it);
        stop(holder_);
    }

    // False (with the reason) where namespaces cannot be made: as root they
    // can; another user needs unprivileged user namespaces.
    bool open(QString* reason)
    {
        const bool root = ::geteuid() == 0;
        QStringList arguments;
        if (!root)
            arguments << QStringLiteral("--map-root-user");
        arguments << QStringLiteral("--net") << QStringLiteral("--mount") << QStringLiteral("sh") << QStringLiteral("-c")
                  << QStringLiteral("echo ready; exec sleep 600");
        holder_.start(QStringLiteral("unshare"), arguments);
        // The holder says so once it is inside: joining earlier would join the
        // test's own namespaces.
        const bool ready = testsupport::waitFor([&] {
            return holder_.state() == QProcess::NotRunning || holder_.canReadLine();
        }, 20000);
        if (!ready || holder_.state() != QProcess::Running) {
            *reason = QStringLiteral("unshare: ") + QString::fromLocal8Bit(holder_.readAllStandardError());
            return false;
        }
        enter_ = {QStringLiteral("--target"), QString::number(holder_.processId())};
        if (!root)
            enter_ << QStringLiteral("--user") << QStringLiteral("--preserve-credentials");
        enter_ << QStringLiteral("--net") << QStringLiteral("--mount") << QStringLiteral("--");
        const Outcome loopback = run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
        if (!loopback.succeeded()) {
            *reason = QStringLiteral("ip: ") + loopback.errors;
            return false;
        }
        return true;
    }

    // Runs a program inside to its end.
    Outcome run(const QString& program, const QStringList& arguments)
    {
        return runToEnd(QStringLiteral("nsenter"), enter_ + QStringList{program} + arguments);
    }

    // Starts a program inside; it is stopped when the namespace goes.
    QProcess& start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                    const QString& workingDir)
    {
        programs_.push_back(std::make_unique<QProcess>());
        QProcess& process = *programs_.back();
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(workingDir);
        process.start(QStringLiteral("nsenter"), enter_ + QStringList{program} + arguments);
        return process;
    }

private:
    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(10000);
    }

    QProcess holder_;
    QStringList enter_;
    std::vector<std::unique_ptr<QProcess>> programs_;
};

bool isInside(const QString& path, const QString& folder)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    return canonical == root || canonical.startsWith(root + QLatin1Char('/'));
}

bool isNear(QRgb pixel, const QColor& colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// How many pixels of `area` (less `except`) are within `tolerance` of `colour`.
int pixelsNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance, const QRect& except = QRect())
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += !except.contains(x, y) && isNear(image.pixel(x, y), colour, tolerance);
    return count;
}

// The first square of `side` pixels in `area` wholly of `colour`: the
// visitor's marker is a solid disc, where the map's pins of the same colour
// carry a white sign in their middle. Null when there is none.
QRect solidSquare(const QImage& image, const QRect& area, const QColor& colour, int side)
{
    // Counts of matching pixels above and left of each point, so that each
    // square is summed in four look-ups.
    const int w = area.width(), h = area.height();
    std::vector<int> sums(size_t((w + 1) * (h + 1)), 0);
    auto at = [&](int x, int y) -> int& { return sums[size_t(y * (w + 1) + x)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) +
                               isNear(image.pixel(area.left() + x, area.top() + y), colour, 30);
    for (int y = 0; y + side <= h; ++y)
        for (int x = 0; x + side <= w; ++x)
            if (at(x + side, y + side) - at(x, y + side) - at(x + side, y) + at(x, y) == side * side)
                return QRect(area.left() + x, area.top() + y, side, side);
    return QRect();
}

} // namespace

TEST(InstalledGuide, ShowsTheMapFromACopiedTreeWithTheBuildAndSourcesOutOfReach)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString build = QStringLiteral(MUSEUM_BUILD_DIR);
    const QString sources = QStringLiteral(MUSEUM_SOURCE_DIR);
    ASSERT_FALSE(isInside(work.path(), build) || isInside(work.path(), sources))
        << "the temporary folder " << work.path().toStdString() << " lies inside a tree that the test hides";

    // Installed as a package installs it (stripped), then copied elsewhere: the
    // copy may not rely on where it was installed.
    const QString staged = work.filePath(QStringLiteral("staged"));
    const Outcome installed = runToEnd(QStringLiteral(MUSEUM_CMAKE_COMMAND),
                                       {QStringLiteral("--install"), build, QStringLiteral("--prefix"), staged, QStringLiteral("--strip")});
    ASSERT_TRUE(installed.succeeded()) << installed.said();
    const QString kiosk = work.filePath(QStringLiteral("kiosk"));
    const Outcome copied = runToEnd(QStringLiteral("cp"), {QStringLiteral("-a"), staged, kiosk});
    ASSERT_TRUE(copied.succeeded()) << copied.said();
    ASSERT_TRUE(QDir(staged).removeRecursively());
    const QDir prefix(kiosk);
    const QString guide = prefix.filePath(QStringLiteral(MUSEUM_INSTALL_BINDIR "/museum-guide"));
    const QString server = prefix.filePath(QStringLiteral(MUSEUM_INSTALL_LIBDIR "/museum-server"));
    const QString walker = prefix.filePath(QStringLiteral(MUSEUM_INSTALL_LIBDIR "/positioning-walker"));
    for (const QString& program : {guide, server, walker})
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    // Where the guide looks for its browser module (the map loads none).
    EXPECT_TRUE(QFileInfo(prefix.filePath(QStringLiteral(MUSEUM_INSTALL_LIBDIR "/" MUSEUM_WEBENGINE_MODULE_NAME))).isFile());

    Namespace inside;
    QString reason;
    if (!inside.open(&reason))
        GTEST_SKIP() << "no namespace of its own for the guide: " << reason.toStdString();

    // Deeper first: a build folder inside the sources is covered before them.
    QStringList hidden{build, sources};
    if (isInside(sources, build))
        hidden = {sources, build};
    for (const QString& tree : hidden) {
        const Outcome covered = inside.run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("hidden"), tree});
        ASSERT_TRUE(covered.succeeded()) << covered.said();
    }
    // What the programs fall back on when their installed files are not found.
    for (const char* fallback : {MUSEUM_BUILD_RESOURCES, MUSEUM_BUILD_TILES, MUSEUM_BUILD_WEBENGINE_MODULE, MUSEUM_BUILD_SERVER_DATA}) {
        const Outcome there = inside.run(QStringLiteral("test"), {QStringLiteral("-e"), QString::fromUtf8(fallback)});
        ASSERT_TRUE(there.finished);
        EXPECT_NE(there.code, 0) << fallback << " can still be reached";
    }

    // Everything runs from a folder of its own, with the guide's files found
    // only as an installed guide finds them.
    const QString elsewhere = work.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"MUSEUM_RESOURCES_DIR", "MUSEUM_TILES_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("MUSEUM_STORAGE_DIR"), work.filePath(QStringLiteral("storage")));

    // The demo museum of the copy, on the namespace's own loopback.
    QProcess& museum = inside.start(server, {QStringLiteral("--port"), QStringLiteral("18080"), QStringLiteral("--inside-port"), QStringLiteral("18081")},
                                    environment, elsewhere);
    ASSERT_TRUE(testsupport::waitFor([&] { return museum.state() == QProcess::NotRunning || museum.canReadLine(); }, 30000));
    ASSERT_EQ(museum.state(), QProcess::Running) << museum.readAllStandardError().toStdString();
    ASSERT_TRUE(museum.readLine().startsWith("museum-server: http://127.0.0.1:18080/"));
    QProcess& walking = inside.start(walker, {QStringLiteral("--loop"), QStringLiteral("--rate"), QStringLiteral("5")}, environment, elsewhere);
    ASSERT_TRUE(walking.waitForStarted(10000));

    const QString shot = work.filePath(QStringLiteral("screen.png"));
    QProcess& running = inside.start(guide, {QStringLiteral("--server"), QStringLiteral("http://127.0.0.1:18080/"),
                                             QStringLiteral("--inside-server"), QStringLiteral("http://127.0.0.1:18081/"),
                                             QStringLiteral("--encyclopaedia"), QStringLiteral("http://127.0.0.1:18080/wiki/"),
                                             QStringLiteral("--screenshot"), shot},
                                     environment, elsewhere);
    ASSERT_TRUE(testsupport::waitFor([&] { return running.state() == QProcess::NotRunning; }, 90000));
    const QString errors = QString::fromLocal8Bit(running.readAllStandardError());
    ASSERT_EQ(running.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    ASSERT_EQ(running.exitCode(), 0) << errors.toStdString();
    // Every picture and floor plan was found.
    EXPECT_FALSE(errors.contains(QStringLiteral("no picture named"))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("no tiled picture"))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("did not settle"))) << errors.toStdString();

    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    // A failure keeps the picture to look at.
    struct KeepOnFailure {
        QString shot;
        ~KeepOnFailure()
        {
            if (!::testing::Test::HasFailure())
                return;
            const QString kept = QDir::temp().filePath(QStringLiteral("installed-guide-%1.png").arg(::getpid()));
            QFile::remove(kept);
            if (QFile::copy(shot, kept))
                std::fprintf(stderr, "the screenshot is kept as %s\n", qPrintable(kept));
        }
    } keep{shot};
    ASSERT_EQ(image.size(), QSize(1024, 768));
    // The map below the top bar, above the buttons and left of the tools.
    // Without its tiles the floor would be bare; without the pictures there
    // would be no icons and no marker.
    const QRect map(0, 112, 930, 560);
    const QColor rust(201, 85, 56);
    EXPECT_GT(pixelsNear(image, map, QColor(90, 90, 90), 20), 2000) << "the floor plan's walls";
    EXPECT_GT(pixelsNear(image, map, QColor(237, 231, 222), 10), 20000) << "the floor plan's rooms";
    const QRect marker = solidSquare(image, map, rust, 10);
    EXPECT_FALSE(marker.isNull()) << "no visitor's marker";
    EXPECT_GT(pixelsNear(image, map, rust, 30, marker.adjusted(-30, -30, 30, 30)), 100) << "the map's point icons";
    // The tools beside the map (bell, camera, zoom) are pictures too.
    EXPECT_GT(pixelsNear(image, QRect(945, 115, 50, 460), QColor(70, 70, 70), 30), 200) << "the tools' icons";
}

// The package's Depends (the packages scripts/packages.txt marks "run") hold
// every library the installed programs load by name: a library added to the
// build but not to the list would be missing on a kiosk.
TEST(InstalledGuide, ThePackageDependsOnEveryLibraryItsProgramsLoad)
{
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized build is never packaged: its programs load the sanitizers'
    // runtime and link what the plain build only loads through Qt.
    GTEST_SKIP() << "a sanitized build is never packaged";
#endif
    QFile config(QDir(QStringLiteral(MUSEUM_BUILD_DIR)).filePath(QStringLiteral("CPackConfig.cmake")));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch declared =
        QRegularExpression(QStringLiteral("set\\(CPACK_DEBIAN_PACKAGE_DEPENDS \"([^\"]*)\"\\)")).match(QString::fromUtf8(config.readAll()));
    ASSERT_TRUE(declared.hasMatch());
    QSet<QString> depends;
    for (const QString& name : declared.captured(1).split(QLatin1Char(',')))
        depends.insert(name.trimmed());

    // Each program's libraries (those it names itself, not theirs), where the
    // loader finds them.
    struct Library {
        QString program, name, path;
    };
    std::vector<Library> libraries;
    for (const char* program : {MUSEUM_GUIDE_BINARY, MUSEUM_BUILD_WEBENGINE_MODULE, MUSEUM_SERVER_BINARY, MUSEUM_WALKER_BINARY}) {
        SCOPED_TRACE(program);
        const Outcome headers = runToEnd(QStringLiteral("objdump"), {QStringLiteral("-p"), QString::fromUtf8(program)});
        ASSERT_TRUE(headers.succeeded()) << headers.said();
        const Outcome loaded = runToEnd(QStringLiteral("ldd"), {QString::fromUtf8(program)});
        ASSERT_TRUE(loaded.succeeded()) << loaded.said();
        QHash<QString, QString> paths;
        const auto lines = QRegularExpression::MultilineOption;
        for (const QRegularExpressionMatch& match : QRegularExpression(QStringLiteral("^\\s*(\\S+) => (/\\S+)"), lines).globalMatch(loaded.output))
            paths.insert(match.captured(1), match.captured(2));
        // The loader itself: "/lib64/ld-linux-x86-64.so.2 (0x...)".
        for (const QRegularExpressionMatch& match : QRegularExpression(QStringLiteral("^\\s*(/\\S+) \\(0x"), lines).globalMatch(loaded.output))
            paths.insert(QFileInfo(match.captured(1)).fileName(), match.captured(1));
        int named = 0;
        for (const QRegularExpressionMatch& match : QRegularExpression(QStringLiteral("^\\s*NEEDED\\s+(\\S+)$"), lines).globalMatch(headers.output)) {
            libraries.push_back({QString::fromUtf8(program), match.captured(1), paths.value(match.captured(1))});
            EXPECT_FALSE(libraries.back().path.isEmpty()) << match.captured(1).toStdString() << " is not found by the loader";
            ++named;
        }
        EXPECT_GT(named, 0);
    }

    // One look-up for all (each reads every package's file list). Debian
    // registers a library's file under one of its two names (/lib or
    // /usr/lib): both are asked.
    QStringList asked;
    for (const Library& library : libraries)
        asked << library.path << QFileInfo(library.path).canonicalFilePath();
    asked.removeDuplicates();
    asked.removeAll(QString());
    ASSERT_FALSE(asked.isEmpty());
    const Outcome owners = runToEnd(QStringLiteral("dpkg-query"), QStringList{QStringLiteral("-S")} + asked);
    // "libqt6core6:amd64: /usr/lib/x86_64-linux-gnu/libQt6Core.so.6"
    QHash<QString, QString> owner;
    for (const QRegularExpressionMatch& match :
         QRegularExpression(QStringLiteral("^([a-z0-9][a-z0-9.+-]*)(?::[a-z0-9]+)?: (/\\S+)$"), QRegularExpression::MultilineOption)
             .globalMatch(owners.output))
        owner.insert(match.captured(2), match.captured(1));

    for (const Library& library : libraries) {
        SCOPED_TRACE((library.program + QStringLiteral(": ") + library.name).toStdString());
        const QString package = owner.value(library.path, owner.value(QFileInfo(library.path).canonicalFilePath()));
        EXPECT_FALSE(package.isEmpty()) << "no Debian package holds " << library.path.toStdString() << ": " << owners.said();
        EXPECT_TRUE(package.isEmpty() || depends.contains(package))
            << "the package " << package.toStdString() << " holds it; mark it \"run\" in scripts/packages.txt";
    }
}
