#pragma once

// Start-up of the guide: builds the window and the first screen. Later start-up
// work (settings, positioning, reminders) hangs off this object.
int runGuide(int argc, char** argv);
