#pragma once

namespace testsupport {

// Ends what a test left running, so that none of it reaches a later test of
// the same program: calls already posted are delivered, every network reply
// still running (on any network manager of the application) is aborted, so
// that its request reports its failure now rather than onto the next test's
// window, and the overlays left on the key window are removed. The shared
// main runs it after every test; a fixture may run it earlier in its
// TearDown, while its window and server still stand.
void endOutstandingWork();

} // namespace testsupport
