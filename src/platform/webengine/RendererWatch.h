#pragma once

#include <QUrl>
#include <QtGlobal>

namespace webengine {

// Bounds the memory of the browser's renderer processes, which the engine
// itself lets grow without end: an article sent as an endless stream of
// paragraphs took its renderer to several GB. The engine counts no bytes for
// the guide, so the watch reads each watched renderer's resident memory
// (/proc) on a thread of its own, by the wall clock, and ends the renderer
// (SIGKILL) once it passes kLimitMB; the engine then reports the renderer's
// end to its page. The thread sleeps while no renderer is watched; the main
// thread may be busy meanwhile, the watch is not held up by it.
class RendererWatch {
public:
    // A renderer past this is ended. Measured offscreen: an article of 700 KB
    // with 80 pictures of 800 x 600 took its renderer to 122 MB as it loaded
    // and to 252 MB scrolled through to its end (the pictures decoded); one
    // of 1.2 MB with 200 such pictures to 170 and 369 MB. The engine's two
    // zygotes add about 105 MB beside it, so the engine's processes stay
    // under 600 MB, and the guide's own memory is not touched. An endless
    // article grew its renderer by 40-90 MB a second; it was ended 1-15 MB
    // past the bound, the engine's processes at 550-565 MB in all.
    static constexpr double kLimitMB = 448;
    // How often each watched renderer is read (milliseconds).
    static constexpr int kPollMs = 50;

    // Watches the renderer `pid` (the page's, as the engine tells it) until
    // forgotten as often as it was watched (pages may share a renderer).
    // The renderer is held by a process descriptor, so that no other process
    // that takes its number later is ever signalled. Where none can be had
    // the renderer is watched by its number, checked against the start time
    // it had when first watched before it is signalled; where not even that
    // can be read, its memory is not bounded. Either is one console line
    // naming `page`, the page it was watched for, but for a kernel without
    // process descriptors (watched by number in silence) and a renderer
    // already gone (nothing to bound: the engine tells its end). Main
    // thread.
    static void watch(qint64 pid, const QUrl& page);
    static void forget(qint64 pid);
    // The resident MB at which the watch ended renderer `pid` (0: it did
    // not), until the renderer is forgotten. Main thread.
    static double endingOf(qint64 pid);

    // For tests: what opens a process descriptor in place of pidfd_open
    // (a descriptor, or -1 with errno set); null restores pidfd_open.
    using OpenProcess = int (*)(qint64 pid);
    static void setProcessOpener(OpenProcess open);
};

} // namespace webengine
