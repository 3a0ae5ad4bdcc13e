// Threads that do one job beside the main thread.
#pragma once

#include <pthread.h>

namespace platform {

// Starts run(argument) on a new thread with a small stack (the jobs need little,
// and a small one keeps the address space free under a tight limit); false when
// no thread can be started.
bool start_thread(pthread_t& thread, void* (*run)(void*), void* argument);

} // namespace platform
