// The sides of the answer counter. The main thread finds (or makes) the index of
// each counted answer's question, picks the counting thread of that question and
// copies the answer (a header with the index, then the text padded to 8 bytes)
// into that thread's 64 KiB chunk, handing a full chunk over through the thread's
// given queue; a counting thread counts a chunk's answers in the order they were
// copied, fetching the slots of the answers ahead, and hands the chunk back
// through its spare queue. A chunk is written only by the side that holds it.
// Memory running out on a counting thread is carried back as failed and reported
// by the main thread, which alone may show it.
//
// Why so: with two processors the counting is the longest of the run's jobs, and
// the questions are independent of each other, so two threads split them; each
// question stays with one thread, which keeps its entries in reading order and
// its index touched by one thread only.
#include "engine/answer_counter.h"
#include "engine/tally_storage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include "engine/engine_reports.h"
#include "platform/handoff_queue.h"
#include "platform/memory.h"
#include "platform/threads.h"

namespace {

// Answers go over in chunks, so that the threads meet once per some thousand.
constexpr std::size_t chunk_size = 64 * 1024;
constexpr int chunk_count = 32; // a huge page, shared out between the threads
constexpr int most_threads = 2;

// Below this size one counting thread keeps up with the main thread (at 10 MB it
// takes a third to two thirds of the main thread's time), and a second would
// only add its start and its hand-offs.
constexpr std::int64_t smallest_file_for_two = std::int64_t{32} << 20;

// The threads a test asks for, or 0: as the processors and the size allow.
int counting_threads_for_tests;

// A given answer: this header, then the text, padded to a multiple of 8 bytes.
struct GivenAnswer {
    AnswerIndex* index; // of the answer's question, made by the main thread
    std::uint32_t length;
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

// One counting thread and its chunks.
struct CountingThread {
    pthread_t thread;
    Chunk filling; // the main thread's
    // Chunks waiting for the thread in the order given, closed when no more
    // come and cancelled to count no more; and the chunks counted, coming back,
    // cancelled when memory ran out on the thread.
    platform::HandoffQueue<Chunk, chunk_count> given, spare;
    bool failed = false; // memory ran out on the thread; read after joining it
};

// A question's index and counting thread, as count_later found them: the key
// is the questionnaire record's address shifted past the question's five bits,
// with the question in them and the thread in the top bit; 0 is no question.
struct KnownQuestion {
    std::uint64_t key;
    AnswerIndex* index;
};
constexpr int known_shift = 10;
constexpr std::uint64_t thread_bit = std::uint64_t{1} << 63;

} // namespace

struct AnswerCounter {
    char* memory; // the chunks' buffers, one after the other
    int threads;  // started
    CountingThread thread[most_threads];
    // The questions answered lately, by questionnaire and question: the counted
    // lines of a visit answer its questions in turn, and visits come back to the
    // same questionnaires, so most answers find their question here without
    // the mix of thread_of and the record's index look-up.
    KnownQuestion known[1 << known_shift];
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
        const AnswerIndex* index;
        std::uint64_t hash;
    } fetched[ahead];
    int count = 0; // answers fetched ahead so far
    std::size_t next = 0;
    auto fetch_next = [&] {
        GivenAnswer answer = given_at(chunk, next);
        Ahead& a = fetched[count % ahead];
        a = {answer.index, answer_hash(chunk.data + next + sizeof answer, answer.length)};
        prefetch_resolved_slot(*a.index, a.hash);
        next += space_for(answer.length);
        ++count;
    };
    int counted = 0;
    for (std::size_t at = 0; at < chunk.used; ++counted) {
        while (next < chunk.used && count < counted + ahead) fetch_next();
        if (counted + record_at < count) {
            const Ahead& a = fetched[(counted + record_at) % ahead];
            prefetch_resolved_record(*a.index, a.hash);
        }
        if (counted + key_at < count) {
            const Ahead& a = fetched[(counted + key_at) % ahead];
            prefetch_resolved_key(*a.index, a.hash);
        }
        GivenAnswer answer = given_at(chunk, at);
        tally_answer_in(*answer.index, chunk.data + at + sizeof answer, answer.length, answer.male,
                        answer.paid, fetched[counted % ahead].hash);
        at += space_for(answer.length);
    }
}

void* count_answers(void* counting_thread) {
    auto& t = *static_cast<CountingThread*>(counting_thread);
    // Memory running out here is reported by the main thread (finish_answer_counter).
    install_engine_reports({nullptr, throw_out_of_memory});
    Chunk chunk;
    while (platform::take(t.given, chunk)) {
        try {
            count_chunk(chunk);
        } catch (const std::bad_alloc&) {
            t.failed = true;
            platform::cancel(t.spare);
            break;
        }
        platform::put(t.spare, chunk);
    }
    return nullptr;
}

void release(AnswerCounter* c) {
    platform::release_huge_pages(c->memory, chunk_count * chunk_size);
    delete c;
}

// Gives the chunk being filled to its thread and takes a spare one.
void hand_over(CountingThread& t) {
    platform::put(t.given, t.filling);
    if (!platform::take(t.spare, t.filling)) report_out_of_memory();
    t.filling.used = 0;
}

// The thread that counts the question's answers, always the same one: the top
// bit of a mix of the questionnaire's name and the question's number. The busy
// questions (free text, whose tables outgrow the caches) then fall to the two
// threads about evenly wherever they stand in their questionnaires; alternating
// the questions of each questionnaire put 27 of the growing board's 42 free-text
// questions on one thread. Fixed by the file, not by timing.
CountingThread& thread_of(AnswerCounter& c, const QuestionnaireTally* tally, int question) {
    if (c.threads == 1) return c.thread[0];
    std::uint64_t x;
    std::memcpy(&x, tally->name, sizeof x);
    x += static_cast<std::uint64_t>(question + 1) * 0x9e3779b97f4a7c15;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9;
    x = (x ^ (x >> 27)) * 0x94d049bb133111eb;
    return c.thread[(x ^ (x >> 31)) >> 63];
}

// The question's index and thread, from the known questions when there; the
// index is made now when the question has none (an index never moves).
KnownQuestion& known_question(AnswerCounter& c, QuestionnaireTally* tally, int question) {
    std::uint64_t key = reinterpret_cast<std::uintptr_t>(tally) << 5 | question;
    KnownQuestion& known = c.known[(key * 0x9e3779b97f4a7c15) >> (64 - known_shift)];
    if ((known.key & ~thread_bit) != key) {
        bool second = &thread_of(c, tally, question) != &c.thread[0];
        known = {key | (second ? thread_bit : 0), &question_index_to_count(tally, question)};
    }
    return known;
}

// Starts the thread with its share of the chunks, from first on.
bool start_counting_thread(CountingThread& t, char* first, int chunks) {
    t.filling = {first, 0};
    for (int i = 1; i < chunks; ++i) platform::put(t.spare, Chunk{first + i * chunk_size, 0});
    return platform::start_thread(t.thread, count_answers, &t);
}

} // namespace

AnswerCounter* start_answer_counter(int threads) {
    auto c = new (std::nothrow) AnswerCounter;
    if (c == nullptr) return nullptr;
    c->threads = 0;
    std::fill(std::begin(c->known), std::end(c->known), KnownQuestion{});
    c->memory = static_cast<char*>(platform::allocate_huge_pages(chunk_count * chunk_size));
    if (c->memory == nullptr) {
        release(c);
        return nullptr;
    }
    threads = std::clamp(threads, 1, most_threads);
    const int chunks = chunk_count / threads;
    // A second thread that cannot start leaves every question to the first.
    while (c->threads < threads &&
           start_counting_thread(c->thread[c->threads],
                                 c->memory + c->threads * chunks * chunk_size, chunks))
        ++c->threads;
    if (c->threads > 0) return c;
    release(c);
    return nullptr;
}

void count_later(AnswerCounter* c, QuestionnaireTally* tally, int question, const char* text,
                 std::size_t length, bool male, bool paid) {
    KnownQuestion& known = known_question(*c, tally, question);
    CountingThread& t = c->thread[known.key >> 63];
    if (t.filling.used + space_for(length) > chunk_size) hand_over(t);
    GivenAnswer answer{known.index, static_cast<std::uint32_t>(length), male, paid};
    char* at = t.filling.data + t.filling.used;
    std::memcpy(at, &answer, sizeof answer);
    std::memcpy(at + sizeof answer, text, length);
    t.filling.used += space_for(length);
}

void finish_answer_counter(AnswerCounter* c) {
    for (int i = 0; i < c->threads; ++i) {
        CountingThread& t = c->thread[i];
        if (t.filling.used > 0) platform::put(t.given, t.filling);
        platform::close(t.given);
    }
    bool failed = false;
    for (int i = 0; i < c->threads; ++i) {
        pthread_join(c->thread[i].thread, nullptr);
        failed = failed || c->thread[i].failed;
    }
    release(c);
    if (failed) report_out_of_memory();
}

void stop_answer_counter(AnswerCounter* c) {
    if (c == nullptr) return;
    for (int i = 0; i < c->threads; ++i) platform::cancel(c->thread[i].given);
    for (int i = 0; i < c->threads; ++i) pthread_join(c->thread[i].thread, nullptr);
    release(c);
}

int counting_threads(std::int64_t file_size) {
    if (counting_threads_for_tests > 0) return counting_threads_for_tests;
    return file_size >= smallest_file_for_two && platform::usable_processors() > 1 ? most_threads
                                                                                   : 1;
}

void set_counting_threads_for_tests(int threads) {
    counting_threads_for_tests = threads;
}
