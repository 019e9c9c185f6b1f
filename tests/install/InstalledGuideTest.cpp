// The guide as a kiosk gets it from its package: installed under a prefix, the
// tree copied elsewhere, and run against the demo museum and the walker of
// that copy where neither the build tree nor the sources can be reached (or,
// where they cannot be covered, where every use of them is seen).
#include "TestSupport.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/fanotify.h>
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
Outcome runToEnd(const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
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

// Where the programs run: a network and mount namespace of the test's own,
// held open by a sleeping process that they join. There the guide binds UDP
// 61111 apart from any other guide or test on the machine, and the build and
// source trees are covered with empty folders. Where no mount namespace can
// be made (a chroot, whose "/" is no mount point, so that a new namespace
// cannot make its mounts private) it is a network namespace alone; where
// neither can be made (another user without unprivileged user namespaces),
// the programs run beside everything else.
class Namespace {
public:
    enum class Kind { NetworkAndFiles, Network, None };

    ~Namespace()
    {
        for (auto it = programs_.rbegin(); it != programs_.rend(); ++it)
            stop(**it);
        stop(holder_);
    }

    // The best kind that can be made here; `reasons` says why a better one
    // could not.
    Kind open(QString* reasons)
    {
        const bool root = ::geteuid() == 0;
        for (const Kind kind : {Kind::NetworkAndFiles, Kind::Network}) {
            QStringList arguments;
            if (!root)
                arguments << QStringLiteral("--map-root-user");
            arguments << QStringLiteral("--net");
            if (kind == Kind::NetworkAndFiles)
                arguments << QStringLiteral("--mount");
            arguments << QStringLiteral("sh") << QStringLiteral("-c") << QStringLiteral("echo ready; exec sleep 600");
            QString reason;
            if (enter(kind, root, arguments, &reason)) {
                kind_ = kind;
                return kind;
            }
            *reasons += (reasons->isEmpty() ? QString() : QStringLiteral("; ")) + reason.trimmed();
        }
        kind_ = Kind::None;
        return kind_;
    }

    // Runs a program inside to its end.
    Outcome run(const QString& program, const QStringList& arguments)
    {
        if (kind_ == Kind::None)
            return runToEnd(program, arguments);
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
        if (kind_ == Kind::None)
            process.start(program, arguments);
        else
            process.start(QStringLiteral("nsenter"), enter_ + QStringList{program} + arguments);
        return process;
    }

private:
    bool enter(Kind kind, bool root, const QStringList& arguments, QString* reason)
    {
        stop(holder_);
        holder_.start(QStringLiteral("unshare"), arguments);
        // The holder says so once it is inside: joining earlier would join the
        // test's own namespaces.
        const bool ready = testsupport::waitFor([&] {
            return holder_.state() == QProcess::NotRunning || holder_.canReadLine();
        }, 20000);
        if (!ready || holder_.state() != QProcess::Running) {
            *reason += QStringLiteral("unshare %1: %2").arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(holder_.readAllStandardError()));
            return false;
        }
        enter_ = {QStringLiteral("--target"), QString::number(holder_.processId())};
        if (!root)
            enter_ << QStringLiteral("--user") << QStringLiteral("--preserve-credentials");
        enter_ << QStringLiteral("--net");
        // Joining a mount namespace sets the root to the namespace's own;
        // --root keeps the holder's (a chroot's, where it is one), and with it
        // nsenter keeps the working folder it was given.
        if (kind == Kind::NetworkAndFiles)
            enter_ << QStringLiteral("--mount") << QStringLiteral("--root");
        enter_ << QStringLiteral("--");
        kind_ = kind;
        const Outcome loopback = run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
        if (!loopback.succeeded()) {
            *reason += QStringLiteral("ip: ") + loopback.said().c_str();
            return false;
        }
        return true;
    }

    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(10000);
    }

    Kind kind_ = Kind::None;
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

// The build and source trees, deeper first: a build folder inside the
// sources is covered before them.
QStringList buildAndSourceTrees()
{
    const QString build = QStringLiteral(MUSEUM_BUILD_DIR);
    const QString sources = QStringLiteral(MUSEUM_SOURCE_DIR);
    return isInside(sources, build) ? QStringList{sources, build} : QStringList{build, sources};
}

// `path` written lexically inside one of `trees` (what a process's maps and
// open files name: their targets, links resolved).
bool namesATree(const QString& path, const QStringList& trees)
{
    for (const QString& tree : trees)
        if (path == tree || path.startsWith(tree + QLatin1Char('/')))
            return true;
    return false;
}

// The files inside the trees that the running process `pid` has mapped (its
// libraries and modules) or open now.
QStringList treeFilesInUse(qint64 pid, const QStringList& trees)
{
    QStringList found;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (maps.open(QIODevice::ReadOnly)) {
        // "7f2c...-7f2c... r-xp 00000000 08:01 1234   /usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2"
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const int slash = line.indexOf(" /");
            const QString mapped = slash < 0 ? QString() : QString::fromLocal8Bit(line.mid(slash + 1).trimmed());
            if (namesATree(mapped, trees))
                found << mapped;
        }
    }
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString open = QFile::symLinkTarget(fds.filePath(fd));
        if (namesATree(open, trees))
            found << open;
    }
    return found;
}

// The files of `trees` that the processes watched open, as the kernel tells
// them (fanotify): every open on the trees' mounts comes with its process and
// a descriptor of the file, so none is missed, however briefly it is open.
// It needs root (the queue has no bound, so that a busy machine's opens
// drown none of them); elsewhere watching() is false.
class TreeOpens {
public:
    explicit TreeOpens(QStringList trees) : trees_(std::move(trees))
    {
        // The descriptors come unblocking: one of a pipe with a name (a
        // build's job server) would wait for its writer.
        fd_ = ::fanotify_init(FAN_CLASS_NOTIF | FAN_NONBLOCK | FAN_CLOEXEC | FAN_UNLIMITED_QUEUE,
                              O_RDONLY | O_NONBLOCK | O_LARGEFILE | O_CLOEXEC);
        for (const QString& tree : trees_) {
            if (fd_ >= 0 && ::fanotify_mark(fd_, FAN_MARK_ADD | FAN_MARK_MOUNT, FAN_OPEN | FAN_OPEN_EXEC, AT_FDCWD,
                                            QFile::encodeName(tree).constData()) != 0) {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~TreeOpens()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TreeOpens(const TreeOpens&) = delete;
    TreeOpens& operator=(const TreeOpens&) = delete;

    bool watching() const { return fd_ >= 0; }
    void watch(qint64 pid) { pids_.insert(pid); }

    // Takes what has come; the files of the trees that a watched process
    // opened go to `opened`.
    void take(QStringList* opened)
    {
        alignas(fanotify_event_metadata) char buffer[16384];
        for (ssize_t length; fd_ >= 0 && (length = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            const auto* event = reinterpret_cast<const fanotify_event_metadata*>(buffer);
            for (; FAN_EVENT_OK(event, length); event = FAN_EVENT_NEXT(event, length)) {
                if (event->fd < 0)
                    continue;
                const QString file = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(event->fd));
                ::close(event->fd);
                if (pids_.contains(event->pid) && namesATree(file, trees_))
                    *opened << file;
            }
        }
    }

private:
    QStringList trees_;
    QSet<qint64> pids_;
    int fd_ = -1;
};

// Installs the build as a package installs it (stripped) under `work`, then
// copies the tree elsewhere in it (the copy may not rely on where it was
// installed); the copy's prefix goes to `kiosk`.
void installAndCopy(const QTemporaryDir& work, QString* kiosk)
{
    ASSERT_TRUE(work.isValid());
    for (const QString& tree : buildAndSourceTrees())
        ASSERT_FALSE(isInside(work.path(), tree)) << "the temporary folder " << work.path().toStdString() << " lies inside " << tree.toStdString();
    const QString staged = work.filePath(QStringLiteral("staged"));
    const Outcome installed = runToEnd(QStringLiteral(MUSEUM_CMAKE_COMMAND),
                                       {QStringLiteral("--install"), QStringLiteral(MUSEUM_BUILD_DIR), QStringLiteral("--prefix"), staged, QStringLiteral("--strip")});
    ASSERT_TRUE(installed.succeeded()) << installed.said();
    *kiosk = work.filePath(QStringLiteral("kiosk"));
    const Outcome copied = runToEnd(QStringLiteral("cp"), {QStringLiteral("-a"), staged, *kiosk});
    ASSERT_TRUE(copied.succeeded()) << copied.said();
    ASSERT_TRUE(QDir(staged).removeRecursively());
}

} // namespace

// What an install holds besides the programs and their files: the desktop
// entry and the package's documents. And what a kiosk gets knows no build
// machine: no file of it names the build or source tree (the programs' build
// tree fallbacks are left out of their installed copies), in UTF-8 or in the
// UTF-16 of Qt's string literals.
TEST(InstalledGuide, HoldsItsDesktopEntryAndDocumentsAndNamesNoBuildTree)
{
    QTemporaryDir work;
    QString kiosk;
    ASSERT_NO_FATAL_FAILURE(installAndCopy(work, &kiosk));
    const QDir prefix(kiosk);
    for (const char* file : {"share/applications/museum-guide.desktop", "share/doc/museum-guide/copyright",
                             "share/doc/museum-guide/changelog.Debian.gz", "etc/museum-guide/settings.conf"})
        EXPECT_TRUE(QFileInfo(prefix.filePath(QString::fromLatin1(file))).isFile()) << file;
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized build is never packaged, and the address sanitizer's
    // description of each global names the file it was compiled from.
    GTEST_SKIP() << "a sanitized build names its sources in its instrumentation";
#endif

    std::vector<std::pair<QString, QByteArray>> written;
    for (const QString& tree : buildAndSourceTrees()) {
        written.emplace_back(tree, tree.toUtf8());
        written.emplace_back(tree, QByteArray(reinterpret_cast<const char*>(tree.utf16()), tree.size() * 2));
    }
    int files = 0;
    QDirIterator it(kiosk, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray bytes = file.readAll();
        ++files;
        for (const auto& [tree, pattern] : written)
            EXPECT_FALSE(bytes.contains(pattern)) << file.fileName().toStdString() << " names " << tree.toStdString();
    }
    EXPECT_GT(files, 100);
}

// What a keeper finds beside the programs: the icon the desktop entry names,
// in the theme's sizes; a manual page of each program that tells every
// option its --help lists, compressed with no time stamp or name in it (the
// guide's also the proxies it reads and where a museum's own certificate
// authority goes); and a README that says how to run the demo museum, a
// kiosk session and a museum of one's own, over https and behind a proxy
// too, and where the guide keeps its files.
TEST(InstalledGuide, HoldsItsIconManualPagesAndReadme)
{
    QTemporaryDir work;
    QString kiosk;
    ASSERT_NO_FATAL_FAILURE(installAndCopy(work, &kiosk));
    const QDir prefix(kiosk);

    QFile entry(prefix.filePath(QStringLiteral("share/applications/museum-guide.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("^Icon=(.+)$"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(entry.readAll()));
    ASSERT_TRUE(named.hasMatch());
    for (const int side : {48, 128, 256}) {
        const QString file = prefix.filePath(
            QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(side).arg(named.captured(1)));
        const QImage icon(file);
        EXPECT_EQ(icon.size(), QSize(side, side)) << file.toStdString();
        // A tile with room around it, not an empty or a filled square.
        if (icon.isNull())
            continue;
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << file.toStdString();
        EXPECT_EQ(qAlpha(icon.pixel(side / 2, side / 2)), 255) << file.toStdString();
    }

    const std::pair<const char*, const char*> programs[] = {{MUSEUM_INSTALL_BINDIR, "museum-guide"},
                                                            {MUSEUM_INSTALL_LIBDIR, "museum-server"},
                                                            {MUSEUM_INSTALL_LIBDIR, "positioning-walker"}};
    for (const auto& [folder, name] : programs) {
        SCOPED_TRACE(name);
        const QString file = prefix.filePath(QStringLiteral("share/man/man1/%1.1.gz").arg(QString::fromLatin1(name)));
        QFile compressed(file);
        ASSERT_TRUE(compressed.open(QIODevice::ReadOnly));
        const QByteArray header = compressed.read(10);
        ASSERT_EQ(header.size(), 10);
        EXPECT_EQ(header.left(2), QByteArray("\x1f\x8b"));
        EXPECT_EQ(header[3] & 0x08, 0) << "the file's name is kept";
        EXPECT_EQ(header.mid(4, 4), QByteArray(4, '\0')) << "a time stamp is kept";
        const Outcome page = runToEnd(QStringLiteral("gzip"), {QStringLiteral("-dc"), file});
        ASSERT_TRUE(page.succeeded()) << page.said();
        EXPECT_TRUE(page.output.startsWith(QStringLiteral(".TH %1 1 ").arg(QString::fromLatin1(name).toUpper())))
            << page.said();
        EXPECT_TRUE(page.output.contains(QStringLiteral(".SH NAME\n%1 \\- ")
                                             .arg(QString::fromLatin1(name).replace('-', QStringLiteral("\\-")))))
            << page.said();
        const Outcome help = runToEnd(prefix.filePath(QStringLiteral("%1/%2").arg(folder, name)), {QStringLiteral("--help")});
        ASSERT_TRUE(help.succeeded()) << help.said();
        const QRegularExpression option(QStringLiteral("^  (?:-\\w, )?(--[\\w-]+)"), QRegularExpression::MultilineOption);
        int options = 0;
        for (auto it = option.globalMatch(help.output); it.hasNext(); ++options) {
            const QString flag = it.next().captured(1);
            EXPECT_TRUE(page.output.contains(QString(flag).replace('-', QStringLiteral("\\-")))) << flag.toStdString();
        }
        EXPECT_GE(options, 4);
        // Read in any locale, with no word of troff's: a bare root's C,
        // where a terminal shows ASCII alone (a name in Chinese is left out
        // with its parentheses there, its gloss beside it), and UTF-8, where
        // it shows each character the page names.
        QSet<QChar> named;
        const QRegularExpression character(QStringLiteral("\\\\\\[u([0-9A-F]{4})\\]"));
        for (auto it = character.globalMatch(page.output); it.hasNext();)
            named.insert(QChar(char16_t(it.next().captured(1).toUShort(nullptr, 16))));
        for (const QString& locale : {QStringLiteral("C"), QStringLiteral("C.UTF-8")}) {
            SCOPED_TRACE(locale.toStdString());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("LANG"));
            environment.remove(QStringLiteral("LANGUAGE"));
            environment.insert(QStringLiteral("LC_ALL"), locale);
            environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
            const Outcome read = runToEnd(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), file},
                                          environment);
            ASSERT_TRUE(read.succeeded()) << read.said();
            EXPECT_EQ(read.errors.toStdString(), "");
            EXPECT_FALSE(read.output.contains(QStringLiteral("()"))) << read.said();
            const QByteArray shown = read.output.toUtf8();
            for (const QChar c : named) {
                EXPECT_EQ(read.output.contains(c), locale != QLatin1String("C")) << QString(c).toStdString();
            }
            if (locale == QLatin1String("C")) {
                EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](char c) { return uchar(c) < 0x80; }));
            }
        }
        if (QString::fromLatin1(name) == QLatin1String("museum-guide")) {
            // Where its settings are and what of the environment it reads.
            for (const char* said :
                 {".SH FILES\n", ".SH ENVIRONMENT\n", "/etc/museum\\-guide/settings.conf", "MUSEUM_SETTINGS_FILE",
                  "MUSEUM_STORAGE_DIR", "MUSEUM_RESOURCES_DIR", "MUSEUM_TILES_DIR", "QT_QPA_PLATFORM",
                  "QT_LOGGING_RULES", "LocateSenders", "PreferenceEdition", "http_proxy", "https_proxy, HTTPS_PROXY",
                  "no_proxy, NO_PROXY", "/usr/local/share/ca\\-certificates/", "RequestTimeout",
                  "~/.pki/nssdb/"})
                EXPECT_TRUE(page.output.contains(QString::fromUtf8(said))) << said;
        } else if (QString::fromLatin1(name) == QLatin1String("museum-server")) {
            for (const char* said : {"18080", "18081"})
                EXPECT_TRUE(page.output.contains(QString::fromUtf8(said))) << said;
        }
    }

    QFile readme(prefix.filePath(QStringLiteral("share/doc/museum-guide/README")));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    for (const char* said : {"/usr/lib/museum-guide/museum-server --port", "/usr/lib/museum-guide/positioning-walker",
                             "xinit /usr/bin/museum-guide", "--server http", "--on-screen-keyboard",
                             "~/.local/share/MuseumGuide/museum-guide/", "~/.cache/MuseumGuide/museum-guide/",
                             "MUSEUM_STORAGE_DIR", "/etc/museum-guide/settings.conf", "LocateSenders",
                             "MUSEUM_SETTINGS_FILE", "QT_QPA_PLATFORM=offscreen", "--screenshot", "-qwindowgeometry",
                             "/usr/local/share/ca-certificates/", "update-ca-certificates", "https_proxy", "no_proxy",
                             "man-db", "/usr/lib/qt6/libexec/locales"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(said))) << said;
}

// The keeper's settings file is a conffile of the package in /etc: under a
// prefix ending in /usr (the package's) it goes to the etc/ beside the
// prefix, whether the prefix or DESTDIR places the root; and the package's
// control files name it, so that an upgrade keeps what the keeper changed.
TEST(InstalledGuide, PutsTheSettingsFileInEtcAsAConffile)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QFile packaged(QDir(QStringLiteral(MUSEUM_SOURCE_DIR)).filePath(QStringLiteral("packaging/settings.conf")));
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
    const QByteArray text = packaged.readAll();

    QFile config(QDir(QStringLiteral(MUSEUM_BUILD_DIR)).filePath(QStringLiteral("CPackConfig.cmake")));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch extra =
        QRegularExpression(QStringLiteral("set\\(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA \"([^\"]*)\"\\)"))
            .match(QString::fromUtf8(config.readAll()));
    ASSERT_TRUE(extra.hasMatch());
    QStringList conffiles;
    for (const QString& control : extra.captured(1).split(QLatin1Char(';'))) {
        if (QFileInfo(control).fileName() != QLatin1String("conffiles"))
            continue;
        QFile file(control);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << control.toStdString();
        conffiles += QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    EXPECT_EQ(conffiles, QStringList{QStringLiteral("/etc/museum-guide/settings.conf")});

    const QString byPrefix = work.filePath(QStringLiteral("by-prefix"));
    const QString byDestdir = work.filePath(QStringLiteral("by-destdir"));
    const QStringList installs[] = {
        {QStringLiteral(MUSEUM_CMAKE_COMMAND), QStringLiteral("--install"), QStringLiteral(MUSEUM_BUILD_DIR),
         QStringLiteral("--prefix"), byPrefix + QStringLiteral("/usr"), QStringLiteral("--component"),
         QStringLiteral("settings")},
        {QStringLiteral("DESTDIR=") + byDestdir, QStringLiteral(MUSEUM_CMAKE_COMMAND), QStringLiteral("--install"),
         QStringLiteral(MUSEUM_BUILD_DIR), QStringLiteral("--prefix"), QStringLiteral("/usr"),
         QStringLiteral("--component"), QStringLiteral("settings")},
    };
    for (const QString& root : {byPrefix, byDestdir}) {
        SCOPED_TRACE(root.toStdString());
        const QStringList& command = installs[root == byPrefix ? 0 : 1];
        const Outcome installed = runToEnd(QStringLiteral("env"), command);
        ASSERT_TRUE(installed.succeeded()) << installed.said();
        for (const QString& conffile : conffiles) {
            QFile file(root + conffile);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << conffile.toStdString();
            EXPECT_EQ(file.readAll(), text);
            EXPECT_EQ(file.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther),
                      QFileDevice::Permissions());
        }
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/usr/etc")));
    }
}

TEST(InstalledGuide, ShowsTheMapFromACopiedTreeWithTheBuildAndSourcesOutOfReach)
{
    QTemporaryDir work;
    QString kiosk;
    ASSERT_NO_FATAL_FAILURE(installAndCopy(work, &kiosk));
    const QDir prefix(kiosk);
    const QString guide = prefix.filePath(QStringLiteral(MUSEUM_INSTALL_BINDIR "/museum-guide"));
    const QString server = prefix.filePath(QStringLiteral(MUSEUM_INSTALL_LIBDIR "/museum-server"));
    const QString walker = prefix.filePath(QStringLiteral(MUSEUM_INSTALL_LIBDIR "/positioning-walker"));
    for (const QString& program : {guide, server, walker})
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    // The copy reads the settings file under its own prefix: a line it
    // cannot take is said with its number.
    const QString settings =
        QFileInfo(prefix.filePath(QStringLiteral("etc/museum-guide/settings.conf"))).canonicalFilePath();
    QFile settingsFile(settings);
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    const qsizetype settingsLines = settingsFile.readAll().count('\n');
    settingsFile.close();
    ASSERT_TRUE(settingsFile.open(QIODevice::WriteOnly | QIODevice::Append));
    settingsFile.write("NoSuchSetting = 1\n");
    settingsFile.close();
    const QString settingsSaid =
        QStringLiteral("%1:%2: \"NoSuchSetting\" is no setting").arg(settings).arg(settingsLines + 1);
    // Where the guide looks for its browser module (the map loads none).
    EXPECT_TRUE(QFileInfo(prefix.filePath(QStringLiteral(MUSEUM_INSTALL_LIBDIR "/" MUSEUM_WEBENGINE_MODULE_NAME))).isFile());

    const QStringList trees = buildAndSourceTrees();
    Namespace inside;
    QString reasons;
    const Namespace::Kind kind = inside.open(&reasons);
    if (kind == Namespace::Kind::NetworkAndFiles) {
        for (const QString& tree : trees) {
            const Outcome covered = inside.run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("hidden"), tree});
            ASSERT_TRUE(covered.succeeded()) << covered.said();
        }
        // What the programs fall back on when run from the build tree.
        for (const char* fallback : {MUSEUM_BUILD_RESOURCES, MUSEUM_BUILD_TILES, MUSEUM_BUILD_WEBENGINE_MODULE, MUSEUM_BUILD_SERVER_DATA}) {
            const Outcome there = inside.run(QStringLiteral("test"), {QStringLiteral("-e"), QString::fromUtf8(fallback)});
            ASSERT_TRUE(there.finished);
            EXPECT_NE(there.code, 0) << fallback << " can still be reached";
        }
    }
    // Where the trees stay in sight, what the programs open is watched
    // below (and their files name no tree, the test above). Started before
    // the programs, so that it hears their first opens.
    std::unique_ptr<TreeOpens> opens;
    if (kind != Namespace::Kind::NetworkAndFiles) {
        opens = std::make_unique<TreeOpens>(trees);
        std::fprintf(stderr, "no mount namespace of its own for the guide (%s); the trees are watched (%s), not covered\n",
                     qPrintable(reasons.trimmed()), opens->watching() ? "every open" : "what is mapped and open");
    }

    // Everything runs from a folder of its own, with the guide's files found
    // only as an installed guide finds them.
    const QString elsewhere = work.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"MUSEUM_RESOURCES_DIR", "MUSEUM_TILES_DIR", "MUSEUM_TEST_SOURCE_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("MUSEUM_STORAGE_DIR"), work.filePath(QStringLiteral("storage")));

    // The demo museum of the copy, on ports free where it runs.
    QProcess& museum = inside.start(server, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--inside-port"), QStringLiteral("0")},
                                    environment, elsewhere);
    ASSERT_TRUE(testsupport::waitFor([&] { return museum.state() == QProcess::NotRunning || museum.canReadLine(); }, 30000));
    ASSERT_EQ(museum.state(), QProcess::Running) << museum.readAllStandardError().toStdString();
    // "museum-server: http://127.0.0.1:41234/ (in-museum http://127.0.0.1:41235/)"
    const QString started = QString::fromLocal8Bit(museum.readLine()).trimmed();
    const QRegularExpressionMatch addresses =
        QRegularExpression(QStringLiteral("^museum-server: (http://127\\.0\\.0\\.1:\\d+/) \\(in-museum (http://127\\.0\\.0\\.1:\\d+/)\\)$")).match(started);
    ASSERT_TRUE(addresses.hasMatch()) << started.toStdString();
    QProcess& walking = inside.start(walker, {QStringLiteral("--loop"), QStringLiteral("--rate"), QStringLiteral("5")}, environment, elsewhere);
    ASSERT_TRUE(walking.waitForStarted(10000));

    const QString shot = work.filePath(QStringLiteral("screen.png"));
    QProcess& running = inside.start(guide, {QStringLiteral("--server"), addresses.captured(1),
                                             QStringLiteral("--inside-server"), addresses.captured(2),
                                             QStringLiteral("--encyclopaedia"), addresses.captured(1) + QStringLiteral("wiki/"),
                                             QStringLiteral("--screenshot"), shot},
                                     environment, elsewhere);
    // While the guide runs, none of the programs opens a file of the trees
    // (the kernel's word, where the test may have it) or has one mapped or
    // open when looked at (every 50 ms). Covered trees hold nothing. What
    // the test itself holds open there the programs inherit (CTest's log of
    // the run): that is none of their doing.
    for (const QProcess* program : {&museum, &walking, &running})
        if (opens)
            opens->watch(program->processId());
    const QStringList inherited = treeFilesInUse(QCoreApplication::applicationPid(), trees);
    QStringList used;
    QElapsedTimer sinceLook;
    const auto look = [&] {
        if (opens)
            opens->take(&used);
        if (sinceLook.isValid() && sinceLook.elapsed() < 50)
            return;
        sinceLook.start();
        for (const QProcess* program : {&museum, &walking, &running})
            if (program->state() == QProcess::Running)
                used += treeFilesInUse(program->processId(), trees);
    };
    ASSERT_TRUE(testsupport::waitFor([&] {
        look();
        return running.state() == QProcess::NotRunning;
    }, 90000));
    if (opens)
        opens->take(&used);
    used.removeDuplicates();
    for (const QString& file : inherited)
        used.removeAll(file);
    EXPECT_TRUE(used.isEmpty()) << "files of the trees in use: " << used.mid(0, 20).join(QStringLiteral(", ")).toStdString();
    const QString errors = QString::fromLocal8Bit(running.readAllStandardError());
    ASSERT_EQ(running.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    ASSERT_EQ(running.exitCode(), 0) << errors.toStdString();
    // Every picture and floor plan was found.
    EXPECT_FALSE(errors.contains(QStringLiteral("no picture named"))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("no tiled picture"))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("did not settle"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(settingsSaid)) << errors.toStdString();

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
    // With no network of its own the guide shares UDP 61111 with whatever
    // runs beside the test (another guide, a test of the map), which may be
    // given the walker's datagrams: the marker is looked for only apart.
    if (kind != Namespace::Kind::None) {
        EXPECT_FALSE(marker.isNull()) << "no visitor's marker";
    }
    EXPECT_GT(pixelsNear(image, map, rust, 30, marker.adjusted(-30, -30, 30, 30)), 100) << "the map's point icons";
    // The tools beside the map (bell, camera, zoom) are pictures too.
    EXPECT_GT(pixelsNear(image, QRect(945, 115, 50, 460), QColor(70, 70, 70), 30), 200) << "the tools' icons";
}

// A kiosk's maintainer asks the programs what they are before any display
// runs: each answers --help and --version, with nothing on the console
// besides, and the version is the package's.
TEST(InstalledGuide, EachProgramAnswersHelpAndVersionWithNoDisplay)
{
    const QString version = QStringLiteral(MUSEUM_VERSION);
    struct Case {
        const char* program;
        QStringList arguments;
        QString said; // the whole answer, or (help) a line of it
    };
    const Case cases[] = {
        {MUSEUM_GUIDE_BINARY, {"--version"}, "museum-guide " + version + "\n"},
        {MUSEUM_GUIDE_BINARY, {"-v"}, "museum-guide " + version + "\n"},
        {MUSEUM_GUIDE_BINARY, {"--help"}, "  --screenshot <file>"},
        {MUSEUM_GUIDE_BINARY, {"-h"}, "  --on-screen-keyboard"},
        // Qt's own options come in one dash, and hold neither -h nor -v.
        {MUSEUM_GUIDE_BINARY, {"-stylesheet", "kiosk.qss", "-reverse", "--version"}, "museum-guide " + version + "\n"},
        {MUSEUM_SERVER_BINARY, {"--version"}, "museum-server " + version + "\n"},
        {MUSEUM_SERVER_BINARY, {"--help"}, "  --inside-port <port>"},
        {MUSEUM_WALKER_BINARY, {"--version"}, "positioning-walker " + version + "\n"},
        {MUSEUM_WALKER_BINARY, {"--help"}, "  --rate <rate>"},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    for (const Case& c : cases) {
        SCOPED_TRACE((QFileInfo(c.program).fileName() + " " + c.arguments.join(' ')).toStdString());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QString::fromUtf8(c.program), c.arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        if (c.said.endsWith('\n')) {
            EXPECT_EQ(output, c.said);
        } else {
            EXPECT_TRUE(output.startsWith("Usage: ") && output.contains(c.said + ' ')) << output.toStdString();
        }
        EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardError()), QString());
    }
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
