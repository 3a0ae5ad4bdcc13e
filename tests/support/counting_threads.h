// Counts the answers of a multi-block responses file on a test's number of
// threads for the life of the object, whatever processors the machine has, then
// as the processors allow again.
#pragma once

#include "engine/answer_counter.h"

struct CountingThreads {
    explicit CountingThreads(int threads) { set_counting_threads_for_tests(threads); }
    ~CountingThreads() { set_counting_threads_for_tests(0); }
};
