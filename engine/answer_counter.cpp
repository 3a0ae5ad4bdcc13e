// The two sides of the answer counter. The main thread copies each counted answer
// (a header, then the text padded to 8 bytes) into a 64 KiB chunk and hands a
// full chunk over through the given queue; the counting thread counts a chunk's
// answers in the order they were copied, fetching the slots of the answers ahead,
// and hands the chunk back through the spare queue. A chunk is written only by
// the side that holds it. Memory running out on the counting thread is carried
// back as failed and reported by the main thread, which alone may show it.
#include "engine/answer_counter.h"
#include "engine/tally_storage.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/engine_reports.h"
#include "platform/handoff_queue.h"
#include "platform/memory.h"
#include "platform/threads.h"

namespace {

// Answers go over in chunks, so that the threads meet once per some thousand.
constexpr std::size_t chunk_size = 64 * 1024;
constexpr int chunk_count = 32; // a huge page

// A given answer: this header, then the text, padded to a multiple of 8 bytes.
struct GivenAnswer {
    QuestionnaireTally* tally;
    std::uint32_t length;
    std::uint8_t question;
    bool male;
    bool paid;
};

constexpr std::size_t space_for(std::size_t length) {
    return sizeof(GivenAnswer) + ((length + 7) & ~std::size_t{7});
}

static_assert(space_for(255) <= chunk_size);

// The counting thread's failure: only the main thread may show one.
void throw_out_of_memory(const char*, const char*, int) {
    throw std::bad_alloc();
}

struct Chunk {
    char* data;
    std::size_t used;
};

} // namespace

struct AnswerCounter {
    pthread_t thread;
    char* memory;  // the chunks' buffers, one after the other
    Chunk filling; // the main thread's
    // Chunks waiting for the thread in the order given, closed when no more
    // come and cancelled to count no more; and the chunks counted, coming back,
    // cancelled when memory ran out on the thread.
    platform::HandoffQueue<Chunk, chunk_count> given, spare;
    bool failed = false; // memory ran out on the thread; read after joining it
};

namespace {

GivenAnswer given_at(const Chunk& chunk, std::size_t at) {
    GivenAnswer answer;
    std::memcpy(&answer, chunk.data + at, sizeof answer);
    return answer;
}

// Counts the chunk's answers in order. The lookups of the answers ahead are
// started early, in three steps (the slot, the record it leads to, the record's
// text), so that their waits for memory overlap; their hashes are worked out
// here, off the main thread, whose line checks set the pace where many lines are
// counted.
void count_chunk(const Chunk& chunk) {
    constexpr int ahead = 16;     // answers whose slots are fetched; a power of two
    constexpr int record_at = 10; // answers ahead whose records are fetched
    constexpr int key_at = 5;     // answers ahead whose texts are fetched
    struct Ahead {
        QuestionnaireTally* tally;
        int question;
        std::uint64_t hash;
    } fetched[ahead];
    int count = 0; // answers fetched ahead so far
    std::size_t next = 0;
    auto fetch_next = [&] {
        GivenAnswer answer = given_at(chunk, next);
        Ahead& a = fetched[count % ahead];
        a = {answer.tally, answer.question,
             answer_hash(chunk.data + next + sizeof answer, answer.length)};
        prefetch_answer_slot(a.tally, a.question, a.hash);
        next += space_for(answer.length);
        ++count;
    };
    int counted = 0;
    for (std::size_t at = 0; at < chunk.used; ++counted) {
        while (next < chunk.used && count < counted + ahead) fetch_next();
        if (counted + record_at < count) {
            const Ahead& a = fetched[(counted + record_at) % ahead];
            prefetch_answer_record(a.tally, a.question, a.hash);
        }
        if (counted + key_at < count) {
            const Ahead& a = fetched[(counted + key_at) % ahead];
            prefetch_answer_key(a.tally, a.question, a.hash);
        }
        GivenAnswer answer = given_at(chunk, at);
        tally_answer(answer.tally, answer.question, chunk.data + at + sizeof answer, answer.length,
                     answer.male, answer.paid, fetched[counted % ahead].hash);
        at += space_for(answer.length);
    }
}

void* count_answers(void* counter) {
    auto& c = *static_cast<AnswerCounter*>(counter);
    // Memory running out here is reported by the main thread (finish_answer_counter).
    install_engine_reports({nullptr, throw_out_of_memory});
    Chunk chunk;
    while (platform::take(c.given, chunk)) {
        try {
            count_chunk(chunk);
        } catch (const std::bad_alloc&) {
            c.failed = true;
            platform::cancel(c.spare);
            break;
        }
        platform::put(c.spare, chunk);
    }
    return nullptr;
}

void release(AnswerCounter* c) {
    platform::release_huge_pages(c->memory, chunk_count * chunk_size);
    delete c;
}

// Gives the chunk being filled to the thread and takes a spare one.
void hand_over(AnswerCounter& c) {
    platform::put(c.given, c.filling);
    if (!platform::take(c.spare, c.filling)) report_out_of_memory();
    c.filling.used = 0;
}

} // namespace

AnswerCounter* start_answer_counter() {
    auto c = new (std::nothrow) AnswerCounter;
    if (c == nullptr) return nullptr;
    c->memory = static_cast<char*>(platform::allocate_huge_pages(chunk_count * chunk_size));
    if (c->memory == nullptr) {
        release(c);
        return nullptr;
    }
    c->filling = {c->memory, 0};
    for (int i = 1; i < chunk_count; ++i)
        platform::put(c->spare, Chunk{c->memory + i * chunk_size, 0});
    if (!platform::start_thread(c->thread, count_answers, c)) {
        release(c);
        return nullptr;
    }
    return c;
}

void count_later(AnswerCounter* c, QuestionnaireTally* tally, int question, const char* text,
                 std::size_t length, bool male, bool paid) {
    if (c->filling.used + space_for(length) > chunk_size) hand_over(*c);
    GivenAnswer answer{tally, static_cast<std::uint32_t>(length),
                       static_cast<std::uint8_t>(question), male, paid};
    char* at = c->filling.data + c->filling.used;
    std::memcpy(at, &answer, sizeof answer);
    std::memcpy(at + sizeof answer, text, length);
    c->filling.used += space_for(length);
}

void finish_answer_counter(AnswerCounter* c) {
    if (c->filling.used > 0) platform::put(c->given, c->filling);
    platform::close(c->given);
    pthread_join(c->thread, nullptr);
    bool failed = c->failed;
    release(c);
    if (failed) report_out_of_memory();
}

void stop_answer_counter(AnswerCounter* c) {
    if (c == nullptr) return;
    platform::cancel(c->given);
    pthread_join(c->thread, nullptr);
    release(c);
}
