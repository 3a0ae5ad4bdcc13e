// Reads the responses file in blocks of a test's size for the life of the object
// (0: the production size), then in the production size again.
#pragma once

#include <cstdint>

#include "engine/backward_file.h"

struct BatchBlockSize {
    explicit BatchBlockSize(std::int64_t size) { set_batch_block_size_for_tests(size); }
    ~BatchBlockSize() { set_batch_block_size_for_tests(0); }
};
