#pragma once

#include <QLoggingCategory>
#include <QString>

// The storage's console lines ("museum.platform.storage").
Q_DECLARE_LOGGING_CATEGORY(lcStorage)

namespace platform {

// True the first time this run that `key` is asked of under `topic` (a
// line said of a file, a folder walked), of any thread. Storage that stays
// read-only, full or refused would otherwise repeat the same line at every
// change of a store. The record is never destroyed: a store may write, and
// fail, while the program ends.
bool firstTimeThisRun(const char* topic, const QString& key);

// One warning of "museum.platform.storage": `path` followed by `what`,
// unless a line was said of that file this run already. A store whose file
// can neither be read nor written (a folder in its place, storage gone) is
// one line, not one at every try.
void warnOnceAbout(const QString& path, const QString& what);

} // namespace platform
