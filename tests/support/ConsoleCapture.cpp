#include "ConsoleCapture.h"

#include <QLoggingCategory>

namespace testsupport {

namespace {

std::vector<ConsoleCapture::Line>& captured()
{
    static std::vector<ConsoleCapture::Line> lines;
    return lines;
}

void capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    captured().push_back({type, QString::fromLatin1(context.category ? context.category : ""), text});
}

} // namespace

ConsoleCapture::ConsoleCapture()
{
    captured().clear();
    previous_ = qInstallMessageHandler(capture);
}

ConsoleCapture::~ConsoleCapture()
{
    if (rulesSet_)
        QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous_);
    captured().clear();
}

const std::vector<ConsoleCapture::Line>& ConsoleCapture::lines() const { return captured(); }

std::vector<ConsoleCapture::Line> ConsoleCapture::chatter() const
{
    std::vector<Line> quiet;
    for (const Line& line : captured())
        if (line.type == QtDebugMsg || line.type == QtInfoMsg)
            quiet.push_back(line);
    return quiet;
}

std::vector<ConsoleCapture::Line> ConsoleCapture::of(const QString& category) const
{
    std::vector<Line> found;
    for (const Line& line : captured())
        if (line.category == category)
            found.push_back(line);
    return found;
}

void ConsoleCapture::clear() { captured().clear(); }

void ConsoleCapture::setFilterRules(const QString& rules)
{
    QLoggingCategory::setFilterRules(rules);
    rulesSet_ = true;
}

} // namespace testsupport
