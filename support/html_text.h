// Text put into an HTML or XML document: the web page of the tally and the SVG
// pictures of the screens both write users' text between tags and into
// attributes, so both escape it here, in one way, with the five characters that
// markup gives a meaning to as character references. Every other byte is kept:
// the callers hand over UTF-8 that has no control bytes left.
#pragma once

#include <string>
#include <string_view>

// Appends the text with &, <, >, " and ' as character references.
void append_html_escaped(std::string& out, std::string_view text);

std::string html_escaped(std::string_view text);
