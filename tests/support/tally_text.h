// The tally model as text, so that two models can be compared and a failing test
// shows where they part.
#pragma once

#include <string>

// Every entry of the tally model with its counts, in list order, one per line:
// questionnaire|question|text|total,male,paid.
std::string model_text();
