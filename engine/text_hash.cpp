#include "engine/text_hash.h"

#include "engine/word_bytes.h"
#include "platform/random.h"

namespace {

struct HashKey {
    std::uint64_t seed;
    std::uint64_t secret;
};

// Drawn before main, so before any thread hashes.
const HashKey hash_key{platform::random_word(), platform::random_word()};

std::uint64_t multiply_fold(std::uint64_t a, std::uint64_t b) {
    __uint128_t product = static_cast<__uint128_t>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t unchanged(std::uint64_t word) {
    return word;
}

// The text as its full words and a last word of the length % 8 bytes left (zero
// when none), each passed through fold; two words per product.
template <std::uint64_t (*fold)(std::uint64_t)>
std::uint64_t keyed_hash(const char* text, std::size_t length) {
    const std::uint64_t secret = hash_key.secret;
    std::uint64_t h = hash_key.seed ^ length;
    std::size_t full = length / 8;
    std::size_t i = 0;
    for (; i + 2 <= full; i += 2)
        h = multiply_fold(fold(load_word(text + 8 * i)) ^ secret,
                          fold(load_word(text + 8 * i + 8)) ^ h);
    std::uint64_t last = fold(tail_word(text, length));
    std::uint64_t other = i < full ? fold(load_word(text + 8 * i)) : 0;
    h = multiply_fold(other ^ secret, last ^ h);
    return multiply_fold(h ^ secret, length ^ hash_key.seed);
}

} // namespace

std::uint64_t answer_hash(const char* text, std::size_t length) {
    return keyed_hash<fold_word>(text, length);
}

std::uint64_t exact_hash(const char* text, std::size_t length) {
    return keyed_hash<unchanged>(text, length);
}

std::uint64_t word_hash(std::uint64_t word) {
    return multiply_fold(multiply_fold(word ^ hash_key.secret, hash_key.seed), hash_key.secret);
}
