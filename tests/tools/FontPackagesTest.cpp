// The faces the guide's screens and its picture generator draw text in are
// installed by the set-up: each one that fontconfig matches is the face asked
// for (not a fallback), from a Debian package that scripts/packages.txt lists.
// A machine without one draws another face in its place, so the committed
// pictures and the screens' measures no longer hold there.
#include "GuidePictures.h"

#include "platform/Font.h"
#include "platform/FontTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace {

// Runs a tool and gives its standard output; empty when it could not run or failed.
QString output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The packages the set-up installs.
QSet<QString> listedPackages()
{
    QString source = qEnvironmentVariable("MUSEUM_TEST_SOURCE_DIR");
    if (source.isEmpty())
        source = QDir(QStringLiteral(GUIDE_IMAGES_DIR)).filePath(QStringLiteral("../.."));
    QFile file(QDir(source).filePath(QStringLiteral("scripts/packages.txt")));
    QSet<QString> packages;
    if (!file.open(QIODevice::ReadOnly))
        return packages;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString name = line.section(QLatin1Char('#'), 0, 0).trimmed();
        if (!name.isEmpty())
            packages.insert(name);
    }
    return packages;
}

// The Debian package each file belongs to ("fonts-dejavu-core"), by path;
// files of no package are left out. One look-up for all: each reads every
// package's file list.
QHash<QString, QString> owningPackages(const QStringList& paths)
{
    QStringList asked;
    for (const QString& path : paths)
        asked << path << QFileInfo(path).canonicalFilePath();
    asked.removeDuplicates();
    asked.removeAll(QString());
    QProcess process;
    process.start(QStringLiteral("dpkg-query"), QStringList{QStringLiteral("-S")} + asked);
    process.waitForFinished(120000);
    // "fonts-dejavu-core: /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    QHash<QString, QString> owners;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0)
            owners.insert(line.mid(colon + 2).trimmed(), line.left(colon).section(QLatin1Char(':'), 0, 0).trimmed());
    }
    for (const QString& path : paths) {
        if (!owners.contains(path) && owners.contains(QFileInfo(path).canonicalFilePath()))
            owners.insert(path, owners.value(QFileInfo(path).canonicalFilePath()));
    }
    return owners;
}

// A face as fontconfig names it: weights on fontconfig's scale (regular 80,
// bold 200), widths in percent (condensed 75; 0 for any, as a family named
// for its width has).
struct Request {
    QString family;
    int weight = 80;
    int width = 0;
    bool italic = false;
    QString asker; // who names it, for the failure message

    QString pattern() const
    {
        QString escaped = family;
        for (const char* special : {"\\", "-", ":", ","})
            escaped.replace(QLatin1String(special), QStringLiteral("\\") + QLatin1String(special));
        QString text = QStringLiteral("%1:weight=%2:slant=%3").arg(escaped).arg(weight).arg(italic ? 100 : 0);
        if (width)
            text += QStringLiteral(":width=%1").arg(width);
        return text;
    }
    bool operator==(const Request& other) const
    {
        return family == other.family && weight == other.weight && width == other.width && italic == other.italic;
    }
};

// Qt's weights (OpenType's 100-900) on fontconfig's scale.
int fontconfigWeight(int qtWeight)
{
    static constexpr std::array<std::pair<int, int>, 9> scale{
        {{100, 0}, {200, 40}, {300, 50}, {400, 80}, {500, 100}, {600, 180}, {700, 200}, {800, 205}, {900, 210}}};
    const auto nearest = std::min_element(scale.begin(), scale.end(), [&](const auto& a, const auto& b) {
        return std::abs(a.first - qtWeight) < std::abs(b.first - qtWeight);
    });
    return nearest->second;
}

// Lighter than book, book to medium, or heavier: a regular cut standing in
// for a bold one (or the reverse) is a fallback; a single-weight face drawn
// bold is emboldened and matched as bold.
int weightClass(int fcWeight) { return fcWeight < 75 ? -1 : fcWeight <= 100 ? 0 : 1; }
int widthClass(int width) { return width < 100 ? -1 : width > 100 ? 1 : 0; }

// The face `font` asks for first, and each family after it (the other
// script's face) at its plain cut.
void addRequests(std::vector<Request>& requests, const QFont& font, const QString& asker)
{
    const QStringList families = font.families().isEmpty() ? QStringList{font.family()} : font.families();
    for (qsizetype i = 0; i < families.size(); ++i) {
        Request request{families[i], 80, 0, false, asker};
        if (i == 0) {
            request.weight = fontconfigWeight(font.weight());
            request.width = font.stretch();
            request.italic = font.italic();
        }
        if (std::find(requests.begin(), requests.end(), request) == requests.end())
            requests.push_back(request);
    }
}

} // namespace

TEST(FontPackagesTest, EveryFaceNamedIsInstalledFromAListedPackage)
{
    const QSet<QString> listed = listedPackages();
    ASSERT_FALSE(listed.isEmpty()) << "scripts/packages.txt not found";

    // The matching is fontconfig's, which the guide's text goes through too.
    const QString fcMatch = QStandardPaths::findExecutable(QStringLiteral("fc-match"));
    ASSERT_FALSE(fcMatch.isEmpty()) << "fc-match is missing: install the package fontconfig";

    std::vector<Request> requests;
    for (const QString& name : platform::fontTableNames())
        addRequests(requests, platform::Font::fontWithName(name, 17).qfont(), QStringLiteral("the font table's ") + name);
    for (const QFont& face : guidepictures::faces())
        addRequests(requests, face, QStringLiteral("the picture generator"));
    ASSERT_FALSE(requests.empty());

    // family (every name it goes by), weight, width, slant, file
    std::vector<QStringList> matches;
    QStringList files{fcMatch};
    for (const Request& request : requests) {
        matches.push_back(output(fcMatch, {QStringLiteral("-f"),
                                           QStringLiteral("%{family}\n%{weight}\n%{width}\n%{slant}\n%{file}"),
                                           request.pattern()})
                              .split(QLatin1Char('\n')));
        files << matches.back().value(4);
    }
    const QHash<QString, QString> owners = owningPackages(files);

    const QString tools = owners.value(fcMatch);
    EXPECT_TRUE(listed.contains(tools)) << "fc-match comes from the package " << tools.toStdString()
                                        << ", which scripts/packages.txt does not list";

    for (size_t i = 0; i < requests.size(); ++i) {
        const Request& request = requests[i];
        const QStringList& match = matches[i];
        SCOPED_TRACE((request.pattern() + QStringLiteral(" (named by ") + request.asker + QLatin1Char(')')).toStdString());
        ASSERT_EQ(match.size(), 5) << "fc-match gave no face";
        const QStringList families = match[0].split(QLatin1Char(','));
        const QString file = match[4];
        const QString package = owners.value(file);
        const std::string where = file.toStdString() + " of the package " +
                                  (package.isEmpty() ? std::string("(none)") : package.toStdString());

        EXPECT_TRUE(families.contains(request.family))
            << "a fallback: " << match[0].toStdString() << " in " << where
            << ". Install the package that holds " << request.family.toStdString() << " and list it in scripts/packages.txt";
        // fontconfig reports a single-cut face emboldened at the asked weight.
        EXPECT_EQ(weightClass(match[1].toInt()), weightClass(request.weight))
            << "a fallback of another weight (" << match[1].toStdString() << "): " << where;
        if (request.width) {
            EXPECT_EQ(widthClass(match[2].toInt()), widthClass(request.width))
                << "a fallback of another width (" << match[2].toStdString() << "): " << where;
        }
        // An upright cut slanted by fontconfig (oblique, 110) stands in for a missing italic (100).
        EXPECT_EQ(match[3].toInt(), request.italic ? 100 : 0)
            << "a fallback of another slant (" << match[3].toStdString() << "): " << where;
        EXPECT_FALSE(package.isEmpty()) << file.toStdString() << " belongs to no Debian package";
        EXPECT_TRUE(package.isEmpty() || listed.contains(package))
            << "the face comes from the package " << package.toStdString()
            << ", which scripts/packages.txt does not list";
    }
}
