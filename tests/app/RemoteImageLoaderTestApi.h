#pragma once

#include "app/RemoteImageLoader.h"

// Reaches into the picture loader for tests: its download time-out, which
// the loader itself keeps at 60 s.
struct RemoteImageLoaderTestApi {
    static void setLoadingTimeout(RemoteImageLoader& loader, double seconds) { loader.loadingTimeout_ = seconds; }
};
