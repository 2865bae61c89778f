// Tasks: the process is the system's one task. Its handle names a small block of global memory (the
// task's record), so it never equals another live handle of the same kind.
#pragma once

#include "platform/types.h"

HTASK GetCurrentTask();
