#include "widgets/keyboard.h"

#include "platform/keyboard.h"

namespace {

KeyReadObserver key_read_observer = nullptr;

} // namespace

// The platform delivers the character for keys that have one and the scan
// code times 256 for the others, which is exactly a KeyCode.
KeyCode read_key() {
    if (key_read_observer) key_read_observer();
    return platform::wait_key();
}

void observe_key_reads(KeyReadObserver observer) {
    key_read_observer = observer;
}
