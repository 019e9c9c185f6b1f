#pragma once

namespace testsupport {

// The browser's helper processes: this program's descendants. Renderers are
// those that say so on their command line and those forked by a zygote,
// which keep the zygote's command line (as they do with the sandbox off).
struct BrowserProcesses {
    int count = 0;
    int renderers = 0;
    double residentMB = 0;
    // User and system time so far.
    double cpuMs = 0;
};

BrowserProcesses browserProcesses();

} // namespace testsupport
