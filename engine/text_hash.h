// Hashes of the texts that users write (answers, user-IDs) for the tally's tables.
// A user who could write texts that share a hash would turn every lookup into a
// walk of all of them, so the hash is keyed with 128 bits drawn afresh for every
// run, in wyhash's scheme: the text's words, XORed with the key, are folded
// through 64 x 64 -> 128-bit products, two words per product. For texts of answer
// size it takes about a nanosecond more than an unkeyed hash, where SipHash-1-3
// takes two and a half times as long (see bench/README.md).
#pragma once

#include <cstddef>
#include <cstdint>

// Answers compare without regard to ASCII letter case, so A to Z are folded to a
// to z first; no other byte is changed.
std::uint64_t answer_hash(const char* text, std::size_t length);

// User-IDs compare byte for byte, and hash so.
std::uint64_t exact_hash(const char* text, std::size_t length);

// One word of eight bytes (a questionnaire name, a key made of characters).
std::uint64_t word_hash(std::uint64_t word);
