#pragma once

#include "app/AppDelegate.h"

// Start-up of the guide: the Qt application, the command line, and the
// application delegate that brings up the window with `makeRoot`'s screen
// (the map) in the root navigation. Returns the event loop's result.
//
// Options: --server and --inside-server win over the stored settings for the
// run; --debug-screen shows the debug screen alone; --screenshot <file>
// renders the guide, waits until the root screen is settled (10 s at most),
// writes a PNG and exits. Other runs end on SIGTERM, SIGINT and SIGHUP as on
// closing the window, with 0 (platform::Application::quitOnStopSignals).
int runGuide(int argc, char** argv, AppDelegate::RootScreenFactory makeRoot);
