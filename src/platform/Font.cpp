#include "platform/Font.h"
#include "platform/FontTable.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

Q_LOGGING_CATEGORY(lcFont, "museum.platform.font", QtWarningMsg)

namespace platform {

namespace {

const QString kSystemName = QStringLiteral(".SystemFont");
const QString kBoldSystemName = QStringLiteral(".SystemFont-Bold");
const QString kCjkFamily = QStringLiteral("WenQuanYi Micro Hei");
const QString kSansFamily = QStringLiteral("DejaVu Sans");
const QString kSerifFamily = QStringLiteral("DejaVu Serif");

struct Face {
    QString family;
    QFont::Weight weight = QFont::Normal;
    bool italic = false;
    int stretch = QFont::Unstretched;
};

// The design names the screens use, mapped to installed faces. The CJK faces
// exist here in one weight only, so their Light and Medium cuts share it; the
// Latin light cuts keep their relative contrast (Light is the book weight,
// UltraLight the extra-light cut) so that two-weight marks still read as such.
const QHash<QString, Face>& faceTable()
{
    static const QHash<QString, Face> table = {
        {facenames::kHeitiSCLight.toString(), {kCjkFamily, QFont::Normal}},
        {facenames::kHeitiSCMedium.toString(), {kCjkFamily, QFont::Medium}},
        {QStringLiteral("STHeitiTC-Light"), {kCjkFamily, QFont::Normal}},
        {QStringLiteral("STHeitiTC-Medium"), {kCjkFamily, QFont::Medium}},
        {QStringLiteral("Helvetica"), {kSansFamily, QFont::Normal}},
        {QStringLiteral("HelveticaNeue"), {kSansFamily, QFont::Normal}},
        {QStringLiteral("HelveticaNeue-Light"), {kSansFamily, QFont::Normal}},
        {QStringLiteral("HelveticaNeue-UltraLight"), {kSansFamily, QFont::ExtraLight}},
        {QStringLiteral("HelveticaNeue-Bold"), {kSansFamily, QFont::Bold}},
        {facenames::kDidotItalic.toString(), {kSerifFamily, QFont::Normal, true}},
        {facenames::kDINCondensedBold.toString(), {kSansFamily, QFont::Bold, false, QFont::Condensed}},
        {kSystemName, {kSansFamily, QFont::Normal}},
        {kBoldSystemName, {kSansFamily, QFont::Bold}},
    };
    return table;
}

void warnUnknownOnce(const QString& name)
{
    static QMutex mutex;
    static QSet<QString> warned;
    QMutexLocker lock(&mutex);
    if (warned.contains(name))
        return;
    warned.insert(name);
    qCWarning(lcFont) << "unknown font name" << name << "- using the system face";
}

} // namespace

Font::Font()
    : Font(systemFontOfSize(17))
{}

Font::Font(QString name, double pointSize, QFont qfont)
    : name_(std::move(name))
    , pointSize_(pointSize)
    , qfont_(std::move(qfont))
{}

QFont Font::makeQFont(const QString& name, double pointSize)
{
    const auto& table = faceTable();
    auto it = table.constFind(name);
    const Face face = it != table.constEnd() ? *it : table.value(kSystemName);

    QFont f;
    // The face first, then the other script's face, so that Latin in a CJK
    // face and CJK in a Latin face never depend on the machine's fallbacks.
    f.setFamilies(face.family == kCjkFamily ? QStringList{kCjkFamily, kSansFamily}
                                            : QStringList{face.family, kCjkFamily});
    f.setWeight(face.weight);
    f.setItalic(face.italic);
    f.setStretch(face.stretch);
    // Qt takes whole pixels; sizes in the screens are whole points anyway.
    f.setPixelSize(std::max(1, int(std::lround(pointSize))));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

Font Font::fontWithName(const QString& name, double pointSize)
{
    if (!isKnownName(name)) {
        warnUnknownOnce(name);
        return systemFontOfSize(pointSize);
    }
    return Font(name, pointSize, makeQFont(name, pointSize));
}

Font Font::systemFontOfSize(double pointSize)
{
    return Font(kSystemName, pointSize, makeQFont(kSystemName, pointSize));
}

Font Font::boldSystemFontOfSize(double pointSize)
{
    return Font(kBoldSystemName, pointSize, makeQFont(kBoldSystemName, pointSize));
}

bool Font::isKnownName(const QString& name) { return faceTable().contains(name); }

namespace {
// The sizes the screens' styles set text in (points): most in 12-24,
// headings and counters larger (the booking screen's date strip in 23, 37
// and 39, the study games' scores in 42 and 55), a few notes smaller.
constexpr int kAheadSizes[] = {8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                               22, 23, 24, 26, 28, 30, 33, 37, 39, 42, 44, 55};
// Sizes loaded in one turn of the event loop: ten are a few ms of the main
// thread, kept apart from the next frames' work by the gap.
constexpr int kAheadPerTurn = 10;
constexpr int kAheadGapMs = 40;

// The fonts loaded ahead, each holding its engines. Qt's font cache drops an
// engine that no font holds once it is over its few megabytes, within
// seconds: loaded and let go, a face was loaded again by the screen that
// first drew in it (0.7-1 ms a size, as if never loaded). Kept, the engines
// of every face at every size above take some 2.5 MB.
QList<QFont>& fontsKept()
{
    static QList<QFont> kept;
    return kept;
}

void loadAndKeep(const QFont& font, const QString& sample)
{
    QFontMetricsF(font).horizontalAdvance(sample);
    fontsKept().append(font);
}

using FaceSizes = QList<std::pair<QString, int>>;

void loadFaces(const std::shared_ptr<FaceSizes>& left)
{
    if (left->isEmpty()) {
        // A text field's editor is made in the widgets' own font and lays out
        // its empty text in it before it takes the field's.
        loadAndKeep(QGuiApplication::font(), QStringLiteral("Ag"));
        return;
    }
    for (int i = 0; i < kAheadPerTurn && !left->isEmpty(); ++i) {
        const auto [name, size] = left->takeFirst();
        // Latin and CJK: both families of the face, as a label's text loads them.
        loadAndKeep(Font::fontWithName(name, size).qfont(), QStringLiteral("Ag\u81ea"));
    }
    QTimer::singleShot(kAheadGapMs, qApp, [left] { loadFaces(left); });
}
} // namespace

void Font::loadFacesAhead()
{
    if (!qApp)
        return;
    // One name per face: the names that share a face load nothing more.
    QStringList names;
    QList<std::tuple<QString, int, bool, int>> seen;
    for (auto it = faceTable().cbegin(); it != faceTable().cend(); ++it) {
        const auto face = std::make_tuple(it->family, int(it->weight), it->italic, it->stretch);
        if (!seen.contains(face)) {
            seen.append(face);
            names.append(it.key());
        }
    }
    // The CJK faces first: most of the screens' text is set in them.
    std::stable_partition(names.begin(), names.end(),
                          [](const QString& name) { return faceTable().value(name).family == kCjkFamily; });
    auto left = std::make_shared<FaceSizes>();
    for (const QString& name : names)
        for (const int size : kAheadSizes)
            left->append({name, size});
    QTimer::singleShot(kAheadGapMs, qApp, [left] { loadFaces(left); });
}

QStringList fontTableNames() { return faceTable().keys(); }

Font Font::fontWithSize(double pointSize) const { return Font(name_, pointSize, makeQFont(name_, pointSize)); }

double Font::lineHeight() const
{
    QFontMetricsF fm(qfont_);
    return fm.ascent() + fm.descent();
}

bool Font::operator==(const Font& other) const { return name_ == other.name_ && pointSize_ == other.pointSize_; }

} // namespace platform
