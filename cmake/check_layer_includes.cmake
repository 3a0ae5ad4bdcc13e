# Fails when a source of one layer includes a header of a layer above it. Run by
# the build for every layer library (see the top CMakeLists.txt):
#   cmake -DLAYER=console -DALLOWED="platform|console" -DSTAMP=file
#         -DFILES="a.cpp|a.h|..." -P check_layer_includes.cmake
# Only quoted includes that name a folder of the program are checked; system and
# library headers are not the layers' business.
cmake_minimum_required(VERSION 3.20)
set(program_folders platform console support msgfile widgets engine outputs screens program)
string(REPLACE "|" ";" ALLOWED "${ALLOWED}")
string(REPLACE "|" ";" FILES "${FILES}")
set(wrong "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([a-z_]+)/.*$" "\\1" folder "${line}")
    if(folder IN_LIST program_folders AND NOT folder IN_LIST ALLOWED)
      string(STRIP "${line}" line)
      string(APPEND wrong "\n  ${file}: ${line}")
    endif()
  endforeach()
endforeach()
if(wrong)
  list(JOIN ALLOWED ", " allowed_text)
  message(FATAL_ERROR "${LAYER}/ may include only ${allowed_text}:${wrong}")
endif()
file(TOUCH "${STAMP}")
