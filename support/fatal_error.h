// The fatal report: the catastrophe box, an entry in "CATASTRO.TXT", exit 90
// (80 when a report starts inside another).
#pragma once

[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void out_of_memory();
