/*
 * Turns instants and dates into text, and text back into instants, using the platform patterns.
 * tokenize cuts a pattern into letter runs and literal texts. format walks those tokens and writes
 * each field of the time in timeZone(), using locale() names. parse rewrites the same tokens as a
 * Qt format string and lets QLocale read the text. formatByteCount stands apart and writes byte
 * counts in decimal units.
 */
#include "platform/DateFormat.h"

#include "platform/Clock.h"

#include <QList>

#include <cmath>

namespace platform {

namespace {

// One process-wide slot shared by setTimeZoneForTesting, which writes it, and timeZone, which
// prefers it to the system zone whenever it holds a value.
std::optional<QTimeZone>& zoneOverride()
{
    static std::optional<QTimeZone> zone;
    return zone;
}

// A pattern cut into runs of one letter ("yyyy", "MM") and literal texts.
struct Token {
    QChar letter; // null for a literal
    // Length of the letter run, e.g. 4 for "yyyy"; zero for a literal.
    int count = 0;
    QString literal;
};

// Example: "yyyy-MM-dd" gives [y×4, "-", M×2, "-", d×2], and "HH 'h' mm" gives [H×2, " h ", m×2],
// since neighbouring literals merge.
QList<Token> tokenize(const QString& pattern)
{
    QList<Token> tokens;
    // Appends to the previous token when that one is also a literal, so format and parse see each
    // stretch of text as one token.
    auto addLiteral = [&tokens](const QString& text) {
        if (!tokens.isEmpty() && tokens.last().letter.isNull()) {
            tokens.last().literal += text;
        } else {
            tokens.append(Token{QChar(), 0, text});
        }
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('\'')) {
                addLiteral(QStringLiteral("'"));
                i += 2;
                continue;
            }
            QString text;
            ++i;
            while (i < pattern.size()) {
                if (pattern.at(i) == QLatin1Char('\'')) {
                    // Inside quoted text a doubled quote is a quote character and a single one
                    // ends the text; a quote that is never closed takes the rest of the pattern as
                    // literal.
                    if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += pattern.at(i++);
            }
            addLiteral(text);
            continue;
        }
        // Only ASCII letters make fields, and a run lasts as long as the same letter repeats, so
        // "yyyyy" is one run of five.
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            int count = 0;
            while (i < pattern.size() && pattern.at(i) == c) {
                ++count;
                ++i;
            }
            tokens.append(Token{c, count, {}});
            continue;
        }
        addLiteral(QString(c));
        ++i;
    }
    return tokens;
}

// Zero-pads to at least `width` digits and never cuts: padded(7, 2) is "07" and padded(2024, 2) is
// "2024".
QString padded(qint64 value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// Wraps text in quotes and doubles any quote inside, so Qt's format reader takes it literally:
// it's becomes 'it''s'.
QString quotedForQt(const QString& text)
{
    QString out = QStringLiteral("'");
    for (QChar c : text) {
        out += c == QLatin1Char('\'') ? QStringLiteral("''") : QString(c);
    }
    return out + QLatin1Char('\'');
}

} // namespace

QTimeZone DateFormat::timeZone()
{
    const auto& zone = zoneOverride();
    if (zone) {
        return *zone;
    }
    // Read once: without TZ, each question to the system reads
    // /etc/localtime again, and the map's countdowns ask every second.
    static const QTimeZone system = QTimeZone::systemTimeZone();
    return system;
}

void DateFormat::setTimeZoneForTesting(const std::optional<QTimeZone>& zone) { zoneOverride() = zone; }

QString DateFormat::format(double secondsSinceEpoch, const QString& pattern)
{
    return format(Clock::toDateTime(secondsSinceEpoch), pattern);
}

QString DateFormat::format(const QDate& date, const QString& pattern)
{
    // The day is taken as midnight in timeZone(), so time fields print 00 and the later conversion
    // does not move it to another day.
    return format(QDateTime(date, QTime(0, 0), timeZone()), pattern);
}

QString DateFormat::format(const QDateTime& dateTime, const QString& pattern)
{
    if (!dateTime.isValid()) {
        return {};
    }
    // Every field is read in timeZone(), whatever zone the caller's value carries.
    const QDateTime local = dateTime.toTimeZone(timeZone());
    const QDate date = local.date();
    const QTime time = local.time();
    const QLocale loc = locale();
    QString out;
    for (const Token& t : tokenize(pattern)) {
        if (t.letter.isNull()) {
            out += t.literal;
            continue;
        }
        const int n = t.count;
        switch (t.letter.unicode()) {
        case 'y':
            // "yy" keeps the last two digits (2024 gives "24"); any other run pads the full year
            // to its length, so "y" gives "2024".
            out += n == 2 ? padded(date.year() % 100, 2) : padded(date.year(), n);
            break;
        case 'M':
        case 'L':
            // Four or more letters give the locale's full month name, three its short name, and
            // one or two the number ("3" or "03").
            if (n >= 4) {
                out += loc.monthName(date.month(), QLocale::LongFormat);
            } else if (n == 3) {
                out += loc.monthName(date.month(), QLocale::ShortFormat);
            } else {
                out += padded(date.month(), n);
            }
            break;
        case 'd':
            out += padded(date.day(), n);
            break;
        case 'E':
            out += loc.dayName(date.dayOfWeek(), n >= 4 ? QLocale::LongFormat : QLocale::ShortFormat);
            break;
        case 'H':
            out += padded(time.hour(), n);
            break;
        case 'h': {
            const int h = time.hour() % 12;
            out += padded(h == 0 ? 12 : h, n);
            break;
        }
        case 'm':
            out += padded(time.minute(), n);
            break;
        case 's':
            out += padded(time.second(), n);
            break;
        case 'S': {
            // Milliseconds as three digits, then cut or zero-extended to the run: 45 ms is "045",
            // so "S" gives "0", "SS" "04" and "SSSS" "0450".
            const QString ms = padded(time.msec(), 3);
            out += n <= 3 ? ms.left(n) : ms + QString(n - 3, QLatin1Char('0'));
            break;
        }
        case 'a':
            out += time.hour() < 12 ? loc.amText() : loc.pmText();
            break;
        default:
            out += QString(n, t.letter); // unknown letters stand for themselves
            break;
        }
    }
    return out;
}

QDateTime DateFormat::parse(const QString& text, const QString& pattern)
{
    // Runs longer than Qt's reader knows are capped, e.g. "ddd" becomes "dd", and any S run reads
    // as "zzz"; unknown letters are matched as literal text, as format writes them unchanged.
    QString qtFormat;
    for (const Token& t : tokenize(pattern)) {
        if (t.letter.isNull()) {
            qtFormat += quotedForQt(t.literal);
            continue;
        }
        const int n = t.count;
        switch (t.letter.unicode()) {
        case 'y':
            qtFormat += n == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'M':
        case 'L':
            qtFormat += QString(std::min(n, 4), QLatin1Char('M'));
            break;
        case 'd':
            qtFormat += QString(std::min(n, 2), QLatin1Char('d'));
            break;
        case 'E':
            qtFormat += n >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
            break;
        case 'H':
            qtFormat += QString(std::min(n, 2), QLatin1Char('H'));
            break;
        case 'h':
            qtFormat += QString(std::min(n, 2), QLatin1Char('h'));
            break;
        case 'm':
            qtFormat += QString(std::min(n, 2), QLatin1Char('m'));
            break;
        case 's':
            qtFormat += QString(std::min(n, 2), QLatin1Char('s'));
            break;
        case 'S':
            qtFormat += QStringLiteral("zzz");
            break;
        case 'a':
            qtFormat += QStringLiteral("AP");
            break;
        default:
            qtFormat += quotedForQt(QString(n, t.letter));
            break;
        }
    }
    const QDateTime read = locale().toDateTime(text, qtFormat);
    if (!read.isValid()) {
        return {};
    }
    // Keeps the wall-clock date and time that were read and places them in timeZone(), whatever
    // zone toDateTime assigned; if that combination is not a valid QDateTime the result is
    // invalid.
    const QDateTime zoned(read.date(), read.time(), timeZone());
    return zoned.isValid() ? zoned : QDateTime();
}

// Example: 999,500 bytes is 999.5 KB, which rounds to 1000 at zero decimals, so the loop moves on
// to 0.9995 MB; that rounds to 1.0 and prints as "1 MB". 1,500,000 bytes rounds to 1500 KB and
// then gives "1.5 MB".
QString formatByteCount(qint64 bytes)
{
    if (bytes == 0) {
        return QStringLiteral("Zero KB");
    }
    const bool negative = bytes < 0;
    // Works on the magnitude and adds the sign back at the end, so -1500 prints "-2 KB".
    const double magnitude = std::abs(double(bytes));
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (magnitude < 1000) {
        const qint64 count = qint64(magnitude);
        return sign + QString::number(count) + (count == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = magnitude / 1000.0;
    int unit = 0;
    auto decimalsFor = [](int u) { return u == 0 ? 0 : (u == 1 ? 1 : 2); };
    for (;;) {
        // Rounds at the unit's decimals before the test, so a value that would print as 1000 moves
        // up a unit; EB is the last unit and takes any value.
        const double scale = std::pow(10.0, decimalsFor(unit));
        const double rounded = std::round(value * scale) / scale;
        if (rounded < 1000.0 || unit == 5) {
            value = rounded;
            break;
        }
        value /= 1000.0;
        ++unit;
    }
    QString number = QString::number(value, 'f', decimalsFor(unit));
    // Trailing zeros and a bare point are dropped: "2.50" becomes "2.5" and "1.0" becomes "1".
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0'))) {
            number.chop(1);
        }
        if (number.endsWith(QLatin1Char('.'))) {
            number.chop(1);
        }
    }
    return sign + number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

} // namespace platform
