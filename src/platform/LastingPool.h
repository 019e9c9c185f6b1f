#pragma once

#include <QString>

#include <atomic>

class QThreadPool;

namespace platform {

// Threads of a kind of work's own (the storage's, the pictures'), beside Qt's
// global pool, whose one thread the painting keeps (Window.cpp): a fill would
// otherwise wait behind a folder of thumbnails or a blur. A lasting pool is
// never destroyed (a static's destructor at exit would wait for threads the
// C library already tore down); it is waited for as the application object
// goes (qAddPostRoutine), with `closing` set first when given, so that long
// work stops at its next step and nothing of it outlives the application.
// Made once, by the accessor of its kind of work:
//     static QThreadPool* const pool = makeLastingPool("storage", 1, &closing);
QThreadPool* makeLastingPool(const QString& name, int threads, std::atomic<bool>* closing = nullptr);

} // namespace platform
