#pragma once

#include <functional>

namespace platform {

// Work on storage that nothing waits for (the walk that makes storage
// private, the download cache's clear of the last run's answers) runs in
// order on one thread of its own, never on the main thread: one walk or
// clear at a time leaves the disk to the guide's own reads. As the
// application closes, work under way stops at its next file (keepGoing) and
// is waited for; what is left is done at the next start.
class StorageThread {
public:
    static void run(std::function<void()> work);
    // Short work that someone waits to see done (a file of someone's going
    // back to its place): it runs ahead of the work queued by run, and
    // between two files of the long work under way, so that it never waits
    // for a removal of a hundred thousand files to end.
    static void runFirst(std::function<void()> work);
    // Asked by long work between two files, on the storage thread: runs
    // what was handed to runFirst meanwhile, then says whether to go on
    // (false once the application closes).
    static bool keepGoing();
    // Returns once the work handed over so far is done (tests).
    static void waitForWork();
    static bool closing();
};

} // namespace platform
