# Checks the host executable's exports (objdump -p): its free functions are
# exactly those HOST_HEADER marks HOSTAPI, each under its C++ name (a plain C
# name is a declaration of the wrong linkage), and everything else it exports
# belongs to the host's classes VESSEL, VESSEL2 and MFD (members, vtables,
# type information). Nothing of the run-time is exported.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ReadPe.cmake)
read_pe(${HOST})

set(functions)
foreach(name IN LISTS pe_exports)
  if(name MATCHES "^_Z(N|NK)(6VESSEL|7VESSEL2|3MFD)[0-9CD]" OR name MATCHES "^_ZT[IV](6VESSEL|7VESSEL2|3MFD)$")
    continue()
  endif()
  if(NOT name MATCHES "^_Z[0-9]+[A-Za-z_]")
    message(FATAL_ERROR "${HOST} exports ${name}, which is no C++ name of the host layer")
  endif()
  # _Z<length><name><parameters>: the function's own name.
  string(REGEX MATCH "^_Z([0-9]+)" prefix "${name}")
  string(LENGTH "${prefix}" prefix_length)
  string(SUBSTRING "${name}" ${prefix_length} ${CMAKE_MATCH_1} function)
  list(APPEND functions ${function})
endforeach()

file(STRINGS ${HOST_HEADER} declarations REGEX "^HOSTAPI [^(]* \\**([A-Za-z_0-9]+)\\(")
set(declared)
foreach(line IN LISTS declarations)
  string(REGEX REPLACE "^HOSTAPI [^(]* \\**([A-Za-z_0-9]+)\\(.*" "\\1" name "${line}")
  list(APPEND declared ${name})
endforeach()

list(SORT functions)
list(SORT declared)
if(NOT functions STREQUAL declared OR NOT declared)
  message(FATAL_ERROR "${HOST} exports the functions ${functions}; the host layer declares ${declared}")
endif()
list(LENGTH pe_exports count)
message(STATUS "${count} exports, all of the host layer")
