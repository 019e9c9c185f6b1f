#pragma once

namespace platform::detail {

// While one lives on a thread, the fills Qt's raster engine would hand to the
// global thread pool (and wait for) run on that thread instead: the window's
// paints and snapshots. Nested scopes count. Defined with the window.
class FillsOnThisThread {
public:
    FillsOnThisThread();
    ~FillsOnThisThread();
    FillsOnThisThread(const FillsOnThisThread&) = delete;
    FillsOnThisThread& operator=(const FillsOnThisThread&) = delete;
    static bool active();
};

} // namespace platform::detail
