#include "platform/kernel/tasks.h"

#include "platform/kernel/global_memory.h"

HTASK GetCurrentTask()
{
    // The record is made on first use and kept for the life of the process.
    static HTASK task = static_cast<HTASK>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 256));
    return task;
}
