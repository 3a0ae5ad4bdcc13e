/*
 * Wraps thread creation and the processor count so that a failing system call becomes a plain
 * result: false from one, 1 from the other.
 */
#include "platform/threads.h"

#include <sched.h>

#include <cstddef>

namespace platform {

bool start_thread(pthread_t& thread, void* (*run)(void*), void* argument) {
    constexpr std::size_t stack_size = 256 * 1024;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    // A refused stack size skips pthread_create; the attributes are destroyed on both paths.
    bool started = pthread_attr_setstacksize(&attributes, stack_size) == 0 &&
                   pthread_create(&thread, &attributes, run, argument) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

int usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

} // namespace platform
