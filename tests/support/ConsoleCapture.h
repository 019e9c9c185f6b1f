#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace testsupport {

// Collects what the program writes to the console (every message that passes
// its category's filter), from any thread, for the life of the object; nothing
// reaches the real console meanwhile. Filter rules set through it are taken
// back at the end.
class ConsoleCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString text;
    };

    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::vector<Line> lines() const;
    // The lines below warnings: what a kiosk's journal should not fill with.
    std::vector<Line> chatter() const;
    // The lines of one category.
    std::vector<Line> of(const QString& category) const;
    // The texts of the warnings and errors, of one category or (empty) of
    // all: what a keeper reads.
    std::vector<std::string> warnings(const QString& category = QString()) const;
    // Every line's text, one a line: a failure's message, whatever was said.
    std::string text() const;
    void clear();
    // QLoggingCategory::setFilterRules for the rest of the capture.
    void setFilterRules(const QString& rules);

private:
    QtMessageHandler previous_;
    bool rulesSet_ = false;
};

} // namespace testsupport
