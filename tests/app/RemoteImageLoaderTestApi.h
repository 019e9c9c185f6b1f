#pragma once

#include "app/RemoteImageLoader.h"

// Reaches into the picture loader for tests: its download time-out and
// deadline, which the loader itself keeps at 60 s.
struct RemoteImageLoaderTestApi {
    static void setLoadingTimeout(RemoteImageLoader& loader, double seconds) { loader.loadingTimeout_ = seconds; }
    static void setLoadingDeadline(RemoteImageLoader& loader, double seconds) { loader.loadingDeadline_ = seconds; }
};
