#pragma once

#include <QFont>
#include <QString>
#include <QStringView>

namespace platform {

// The design names the screens ask for in many files, written once so that
// the screens' look tables and the face table behind Font read the same name.
namespace facenames {
inline constexpr QStringView kHeitiSCLight = u"STHeitiSC-Light";
inline constexpr QStringView kHeitiSCMedium = u"STHeitiSC-Medium";
inline constexpr QStringView kDidotItalic = u"Didot-Italic";
inline constexpr QStringView kDINCondensedBold = u"DINCondensed-Bold";
} // namespace facenames

// A face by its design name and a size in points. Screens name faces as their
// designs do ("STHeitiSC-Light", "HelveticaNeue-Light", ...); a table
// maps each name to a face installed here (WenQuanYi Micro Hei for the CJK
// faces, DejaVu Sans/Serif for the Latin ones) so that text measures the same
// on every machine. One point is one window unit: the Qt font gets a pixel
// size equal to the point size, since the scene is laid out in points.
class Font {
public:
    // The system font at 17 points.
    Font();

    // The face the name stands for; a name the table does not know logs one
    // warning (once per name) and gives the system face at that size.
    static Font fontWithName(const QString& name, double pointSize);
    static Font fontWithName(QStringView name, double pointSize) { return fontWithName(name.toString(), pointSize); }
    static Font systemFontOfSize(double pointSize);
    static Font boldSystemFontOfSize(double pointSize);

    // Whether the table maps this name (no warning, no fallback).
    static bool isKnownName(const QString& name);

    // Loads every face of the table at the sizes the screens use, ten sizes a
    // turn of the event loop from now on, and keeps them loaded for the
    // program's life: a face's first text otherwise loads it (the font files
    // read, the fallbacks matched) in the frame that opens a screen. For a
    // running program's idle start, not for tests.
    static void loadFacesAhead();

    // The design name as given (the system names for system fonts).
    QString fontName() const { return name_; }
    double pointSize() const { return pointSize_; }
    Font fontWithSize(double pointSize) const;

    // The Qt font that paints and measures this face.
    const QFont& qfont() const { return qfont_; }

    // Vertical metrics in points.
    double lineHeight() const;

    bool operator==(const Font& other) const;
    bool operator!=(const Font& other) const { return !(*this == other); }

private:
    Font(QString name, double pointSize, QFont qfont);
    static QFont makeQFont(const QString& name, double pointSize);

    QString name_;
    double pointSize_ = 17;
    QFont qfont_;
};

} // namespace platform
