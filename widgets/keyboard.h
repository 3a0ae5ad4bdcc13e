// The blocking keyboard read.
#pragma once

#include <cstdint>

#include "platform/pc_keys.h"

// A PC key code (platform/pc_keys.h names the keys the program acts on).
using KeyCode = std::uint16_t;

// Waits for a key and returns its KeyCode.
KeyCode read_key();

// Tests: called before every key read, to look at the screen the user answers.
using KeyReadObserver = void (*)();
void observe_key_reads(KeyReadObserver observer);
