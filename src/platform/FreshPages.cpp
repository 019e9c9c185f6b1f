#include "platform/FreshPages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

bool supplyPagesForWriting(const void* data, qsizetype bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (!data || bytes <= 0)
        return false;
    static const auto page = quintptr(sysconf(_SC_PAGESIZE));
    // Every page from the one holding the first byte to the one holding the
    // last holds some of the buffer, so all of them are mapped.
    const quintptr first = quintptr(data) & ~(page - 1);
    const quintptr end = (quintptr(data) + quintptr(bytes) + page - 1) & ~(page - 1);
    return ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
#else
    (void)data;
    (void)bytes;
    return false;
#endif
}

} // namespace platform
