// The tally model as text, so that two models can be compared and a failing test
// shows where they part; and entries with given counts for tests of its outputs.
#pragma once

#include <cstdint>
#include <string>

// Every entry of the tally model with its counts, in list order, one per line:
// questionnaire|question|text|total,male,paid.
std::string model_text();

// A template pattern entry of question (1 to 20) with these counts, as if counted.
void add_entry(const char* name, int question, const char* text, std::int64_t total,
               std::int64_t male, std::int64_t paid);
