// guide-pictures: writes the guide's own pictures into a folder
// (resources/images) and the demo museum's into another
// (tools/museum-server/data/media), or with --check tells which committed
// files no longer match their entries. --list prints the names; --tiles
// writes the tiled pictures (the floor plans) and --icons the application
// icon at build time.

#include "GuidePictures.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <vector>

namespace {

// Writes (or with `check` compares) the pictures into `out`, only the one
// named `only` when given. Returns the exit code: 1 when a file could not be
// written or, checking, differs.
int writePictures(const std::vector<guidepictures::Picture>& pictures, const QString& out, bool check,
                  const QString& only)
{
    QDir dir(out);
    if (!dir.exists() && !QDir().mkpath(out)) {
        std::fprintf(stderr, "guide-pictures: cannot make %s\n", qPrintable(out));
        return 1;
    }
    int differing = 0;
    for (const auto& picture : pictures) {
        if (!only.isEmpty() && picture.name != only)
            continue;
        const QString path = dir.filePath(guidepictures::fileName(picture));
        if (check) {
            const QImage committed(path);
            const QString difference =
                committed.isNull() ? QStringLiteral("no picture") : guidepictures::fileDifference(picture, committed);
            if (!difference.isEmpty()) {
                std::printf("differs: %s (%s)\n", qPrintable(path), qPrintable(difference));
                ++differing;
            }
            continue;
        }
        if (!QFileInfo(path).dir().exists() && !QDir().mkpath(QFileInfo(path).path())) {
            std::fprintf(stderr, "guide-pictures: cannot make %s\n", qPrintable(QFileInfo(path).path()));
            return 1;
        }
        QFile file(path);
        const QByteArray bytes = guidepictures::encode(picture);
        if (file.exists() && file.open(QIODevice::ReadOnly) && file.readAll() == bytes)
            continue; // unchanged: keep the file's date
        file.close();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "guide-pictures: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("wrote %s\n", qPrintable(path));
    }
    return differing ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Text is drawn with the platform's fonts: an offscreen application suffices.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the guide's pictures."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder to write the guide's pictures into."),
                      QStringLiteral("folder")});
    parser.addOption({QStringLiteral("museum"), QStringLiteral("Folder to write the demo museum's pictures into."),
                      QStringLiteral("folder")});
    parser.addOption({QStringLiteral("check"), QStringLiteral("Only compare with the files in --out and --museum.")});
    parser.addOption({QStringLiteral("list"), QStringLiteral("Print the picture names.")});
    parser.addOption({QStringLiteral("only"), QStringLiteral("Write only this picture."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("tiles"),
                      QStringLiteral("Write the tiled pictures (floor plans) into this folder instead."),
                      QStringLiteral("folder")});
    parser.addOption({QStringLiteral("icons"),
                      QStringLiteral("Write the application icon, <N>x<N>/apps/museum-guide.png for the theme's "
                                     "sizes, into this folder instead."),
                      QStringLiteral("folder")});
    parser.process(app);

    if (parser.isSet(QStringLiteral("icons"))) {
        const QDir dir(parser.value(QStringLiteral("icons")));
        for (const int pixels : {48, 128, 256}) {
            const QString path = dir.filePath(QStringLiteral("%1x%1/apps/museum-guide.png").arg(pixels));
            // Our own writer: the package holds the same bytes whichever
            // machine built it.
            QSaveFile file(path);
            if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
                file.write(guidepictures::png(guidepictures::applicationIcon(pixels))) < 0 || !file.commit()) {
                std::fprintf(stderr, "guide-pictures: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        return 0;
    }

    if (parser.isSet(QStringLiteral("tiles"))) {
        for (const auto& picture : guidepictures::tiledPictures())
            if (!guidepictures::writeTiles(picture, parser.value(QStringLiteral("tiles"))))
                return 1;
        return 0;
    }

    if (parser.isSet(QStringLiteral("list"))) {
        for (const auto* list : {&guidepictures::pictures(), &guidepictures::museumPictures()})
            for (const auto& picture : *list)
                std::printf("%s %gx%g\n", qPrintable(picture.name), picture.points.width(), picture.points.height());
        return 0;
    }
    const QString out = parser.value(QStringLiteral("out"));
    const QString museum = parser.value(QStringLiteral("museum"));
    if (out.isEmpty() && museum.isEmpty()) {
        std::fprintf(stderr, "guide-pictures: --out or --museum is required\n");
        return 2;
    }
    const bool check = parser.isSet(QStringLiteral("check"));
    const QString only = parser.value(QStringLiteral("only"));
    int code = 0;
    if (!out.isEmpty())
        code |= writePictures(guidepictures::pictures(), out, check, only);
    if (!museum.isEmpty())
        code |= writePictures(guidepictures::museumPictures(), museum, check, only);
    return code;
}
