#pragma once

#include <QtGlobal>

namespace platform {

// Memory not touched yet costs a page fault at its first use, one for every
// page of 4 KB; on a virtual machine each one also goes out to the
// hypervisor, about 10 µs, so filling a screen-sized buffer page by page
// cost more than the drawing in it. This asks the kernel for all the pages
// of [data, data + bytes) in one call, before the buffer is filled: about
// half the cost. Pages already there are left as they are; a kernel that
// cannot do it (before Linux 5.14) leaves them to fault as before, and the
// answer is false.
bool supplyPagesForWriting(const void* data, qsizetype bytes);

} // namespace platform
