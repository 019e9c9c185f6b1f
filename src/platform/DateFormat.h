#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace platform {

// Dates as the screens write and read them: patterns in the platform's
// notation ("yyyy-MM-dd HH:mm:ss", "yyyy.MM.dd hh:mm", "MM/dd", "EEEE",
// "MMMM"), in the device's time zone and locale unless told otherwise.
//
// Pattern letters: y year, M month (M, MM, MMM, MMMM), d day, E weekday (EEE,
// EEEE), H hour 0-23, h hour 1-12 (with no am/pm mark unless "a" is given),
// m minute, s second, S fraction of a second, a am/pm mark; text in single
// quotes is literal ('' is a quote); other characters stand for themselves.
class DateFormat {
public:
    static QTimeZone timeZone(); // the device's zone (or the one set for tests)
    static void setTimeZoneForTesting(const std::optional<QTimeZone>& zone);
    static QLocale locale() { return QLocale(); }

    static QString format(const QDateTime& dateTime, const QString& pattern);
    static QString format(double secondsSinceEpoch, const QString& pattern);
    static QString format(const QDate& date, const QString& pattern);

    // The whole text must match the pattern; otherwise (or for a date that
    // does not exist) an invalid QDateTime.
    static QDateTime parse(const QString& text, const QString& pattern);
};

// A byte count in the platform's file style: decimal units (1 KB = 1000
// bytes), "Zero KB" for nothing, "1 byte", "999 bytes", whole kilobytes, one
// decimal for megabytes, two from gigabytes on ("1.5 MB", "2.25 GB").
QString formatByteCount(qint64 bytes);

} // namespace platform
