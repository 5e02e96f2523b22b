// The platform calls the report is written against.
//
// The Windows build uses the platform's own header and KERNEL32. Every other
// build uses our layer in posix/, which provides the same names, types and
// meanings on top of POSIX. This is the only place in the tree that asks
// which platform it is on.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include "posix/kernel32.h"
#endif
