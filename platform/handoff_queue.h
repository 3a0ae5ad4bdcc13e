// A queue of fixed capacity that hands items from one thread to another: the
// one way the program's threads meet. Items are small records (a pointer to a
// buffer and its sizes), so the buffers themselves change hands without copies;
// a thread pair usually runs two queues, one carrying full buffers forward and
// one bringing empty ones back, and the number of buffers bounds the memory.
//
// The queue is a ring under one mutex with one condition variable, because each
// queue has one putting and one taking thread and they meet once per buffer (a
// block or a chunk of thousands of answers), not once per line: the lock is
// never the cost. Invariants: items leave in the order they were put; after
// close, takers get the items still queued and then false; after cancel, every
// wait ends at once and the items stay queued for take_left, which only a thread
// that has joined the other may call.
#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

template <typename Item, int capacity> struct HandoffQueue {
    std::mutex mutex;
    std::condition_variable changed;
    Item items[capacity] = {};
    int first = 0; // the oldest item
    int count = 0;
    bool closed = false;    // no more items come
    bool cancelled = false; // no one waits any more
};

// Puts the item behind the others, waiting while the queue is full; false
// (the item is not queued) when the queue is cancelled.
template <typename Item, int capacity>
bool put(HandoffQueue<Item, capacity>& queue, const Item& item) {
    std::unique_lock lock(queue.mutex);
    queue.changed.wait(lock, [&] { return queue.cancelled || queue.count < capacity; });
    if (queue.cancelled) return false;
    queue.items[(queue.first + queue.count) % capacity] = item;
    ++queue.count;
    queue.changed.notify_all();
    return true;
}

// The oldest item, waiting until there is one; false when the queue is
// cancelled, or closed and empty.
template <typename Item, int capacity> bool take(HandoffQueue<Item, capacity>& queue, Item& item) {
    std::unique_lock lock(queue.mutex);
    queue.changed.wait(lock, [&] { return queue.cancelled || queue.closed || queue.count > 0; });
    if (queue.cancelled || queue.count == 0) return false;
    item = queue.items[queue.first];
    queue.first = (queue.first + 1) % capacity;
    --queue.count;
    queue.changed.notify_all();
    return true;
}

// No more items come: takers empty the queue and then get false.
template <typename Item, int capacity> void close(HandoffQueue<Item, capacity>& queue) {
    std::lock_guard lock(queue.mutex);
    queue.closed = true;
    queue.changed.notify_all();
}

// Ends every wait at once, now and later, whatever is queued.
template <typename Item, int capacity> void cancel(HandoffQueue<Item, capacity>& queue) {
    std::lock_guard lock(queue.mutex);
    queue.cancelled = true;
    queue.changed.notify_all();
}

// The oldest item left, without waiting, cancelled or not; false when empty. For
// releasing what is queued once the other thread has ended.
template <typename Item, int capacity>
bool take_left(HandoffQueue<Item, capacity>& queue, Item& item) {
    std::lock_guard lock(queue.mutex);
    if (queue.count == 0) return false;
    item = queue.items[queue.first];
    queue.first = (queue.first + 1) % capacity;
    --queue.count;
    return true;
}

} // namespace platform
