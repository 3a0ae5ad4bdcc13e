// Threads that do one job beside the main thread, and how many processors the
// program may run them on.
#pragma once

#include <pthread.h>

namespace platform {

// Starts run(argument) on a new thread with a small stack (the jobs need little,
// and a small one keeps the address space free under a tight limit); false when
// no thread can be started.
bool start_thread(pthread_t& thread, void* (*run)(void*), void* argument);

// The processors this process may run on (its affinity mask), at least 1: more
// threads than that only take turns.
int usable_processors();

} // namespace platform
