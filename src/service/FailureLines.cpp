/*
 * Rate-limits failure warnings. Each failure is keyed by its category name and line, with the
 * changing figures masked, and the key maps to the time it was last said. sayOnceAMinute drops a
 * repeat within kSaidAgainAfter, prunes expired keys, records the new time and logs the line.
 * forget empties the table.
 */
#include "service/FailureLines.h"

#include "platform/Clock.h"

#include <QHash>
#include <QRegularExpression>

namespace failurelines {

namespace {

// When each failure was last said, by what it was (its category and line).
QHash<QString, double>& failuresSaid()
{
    static QHash<QString, double> said;
    return said;
}

QString failureOf(QMessageLogger::CategoryFunction category, const QString& line, const QString& ofTheMoment)
{
    // The category name joins the key, so the same line under two categories is said twice.
    QString failure = QLatin1String(category().categoryName()) + QLatin1Char('\n') + line;
    if (!ofTheMoment.isEmpty()) {
        static const QRegularExpression figures(QStringLiteral("[0-9]+"));
        QString sameWay = ofTheMoment;
        // Masking figures makes "after 10 ms" and "after 25 ms" both "after # ms", giving one key.
        sameWay.replace(figures, QStringLiteral("#"));
        failure.replace(ofTheMoment, sameWay);
    }
    return failure;
}

} // namespace

void sayOnceAMinute(QMessageLogger::CategoryFunction category, const QString& line, const QString& ofTheMoment)
{
    const double now = platform::Clock::shared().now();
    // A time later than now means the clock moved back, and it counts as expired.
    const auto past = [now](double said) { return said > now || now - said >= kSaidAgainAfter; };
    const QString failure = failureOf(category, line, ofTheMoment);
    QHash<QString, double>& said = failuresSaid();
    if (const auto last = said.constFind(failure); last != said.cend() && !past(*last)) {
        return;
    }
    // Expired entries are pruned on every new line, so the table holds only failures said within
    // the last minute.
    said.removeIf([&past](const QHash<QString, double>::iterator& entry) { return past(entry.value()); });
    said.insert(failure, now);
    qCWarning(category).noquote() << line;
}

void forget() { failuresSaid().clear(); }

} // namespace failurelines
