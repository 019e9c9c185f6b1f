/*
 * Routes every Qt message into one process-wide list, guarded by a single mutex, while a
 * ConsoleCapture lives. The constructor empties the list and installs capture as the message
 * handler, keeping the previous handler. The destructor undoes its own filter rules, puts the old
 * handler back and empties the list. Readers copy the list under the lock and filter their copy.
 */
#include "ConsoleCapture.h"

#include <QLoggingCategory>
#include <QMutex>

namespace testsupport {

namespace {

// Threads log too (the demo museum's, a film's decoders): every use of the
// lines holds the lock.
QMutex& capturedLock()
{
    static QMutex lock;
    return lock;
}

std::vector<ConsoleCapture::Line>& captured()
{
    // A function-local static is built on first use, so messages logged before any capture find a
    // list ready.
    static std::vector<ConsoleCapture::Line> lines;
    return lines;
}

void capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QMutexLocker hold(&capturedLock());
    // A message without a category is stored with an empty category.
    captured().push_back({type, QString::fromLatin1(context.category ? context.category : ""), text});
}

} // namespace

ConsoleCapture::ConsoleCapture()
{
    clear();
    // capture never calls previous_, so nothing reaches the real console while this object lives.
    previous_ = qInstallMessageHandler(capture);
}

ConsoleCapture::~ConsoleCapture()
{
    // The rules are replaced with none only when they were set through this object.
    if (rulesSet_)
        QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous_);
    clear();
}

std::vector<ConsoleCapture::Line> ConsoleCapture::lines() const
{
    QMutexLocker hold(&capturedLock());
    // Returns a copy, so callers can iterate without holding the lock while other threads keep
    // logging.
    return captured();
}

std::string ConsoleCapture::text() const
{
    std::string all;
    // One snapshot via lines() is joined, one text a line.
    for (const Line& line : lines())
        all += line.text.toStdString() + '\n';
    return all;
}

std::vector<ConsoleCapture::Line> ConsoleCapture::chatter() const
{
    std::vector<Line> quiet;
    for (const Line& line : lines())
        if (line.type == QtDebugMsg || line.type == QtInfoMsg)
            quiet.push_back(line);
    return quiet;
}

std::vector<ConsoleCapture::Line> ConsoleCapture::of(const QString& category) const
{
    std::vector<Line> found;
    for (const Line& line : lines())
        if (line.category == category)
            found.push_back(line);
    return found;
}

// Anything above info counts here, warnings, critical and fatal messages alike; an empty category
// matches every line.
std::vector<std::string> ConsoleCapture::warnings(const QString& category) const
{
    std::vector<std::string> said;
    for (const Line& line : lines())
        if (line.type != QtDebugMsg && line.type != QtInfoMsg && (category.isEmpty() || line.category == category))
            said.push_back(line.text.toStdString());
    return said;
}

void ConsoleCapture::clear()
{
    QMutexLocker hold(&capturedLock());
    captured().clear();
}

void ConsoleCapture::setFilterRules(const QString& rules)
{
    QLoggingCategory::setFilterRules(rules);
    rulesSet_ = true;
}

} // namespace testsupport
