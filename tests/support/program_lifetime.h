// The program keeps what it allocates until it exits. A test that runs a path more
// than once in one process drops the pointers of the run before, which leak
// checking would report: while an object of this type lives, allocations are not
// checked for leaks.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QORP_LEAK_CHECKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QORP_LEAK_CHECKS 1
#endif

#if defined(QORP_LEAK_CHECKS)
#include <sanitizer/lsan_interface.h>
using ProgramLifetimeMemory = __lsan::ScopedDisabler;
#else
struct ProgramLifetimeMemory {
    ProgramLifetimeMemory() {} // user-provided: a variable of it is not unused
};
#endif
