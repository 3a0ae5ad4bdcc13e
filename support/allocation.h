// Allocation that never returns without memory: exhaustion ends the program
// through the out-of-memory report.
#pragma once

#include <cstddef>

void* alloc_or_die(std::size_t size);
void* alloc_zeroed(std::size_t size);
char* dup_string(const char* text);
void* resize_block(void* old_block, std::size_t old_size, std::size_t new_size);
