# Checks one PE module file (objdump -p): it imports from the host executable
# (gatesim.exe), the system and the shipped threading run-time only; the
# functions it exports are exactly EXPORTS; and every name of SYSTEM_CALLS
# (library:function) is imported from that system library itself, not from
# the host or a stand-in.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ReadPe.cmake)
read_pe(${MODULE})

set(allowed "^(gatesim\\.exe|kernel32\\.dll|msvcrt\\.dll|gdi32\\.dll|libwinpthread-1\\.dll)$")
foreach(entry IN LISTS pe_libraries)
  if(NOT entry MATCHES "${allowed}")
    message(FATAL_ERROR "${MODULE} imports from ${entry}: a module links against the host and the system only")
  endif()
endforeach()
if(NOT "gatesim.exe" IN_LIST pe_libraries)
  message(FATAL_ERROR "${MODULE} does not import from the host executable")
endif()

# The host's functions are C++ functions, like its members: imported by their
# mangled names, never by a plain C name.
foreach(name IN LISTS pe_imports_gatesim.exe)
  if(NOT name MATCHES "^_Z")
    message(FATAL_ERROR "${MODULE} imports ${name} from the host by a plain name: the host's functions have C++ names")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/ExpectExports.cmake)
expect_exports("${pe_exports}")

foreach(call IN LISTS SYSTEM_CALLS)
  string(REPLACE ":" ";" parts "${call}")
  list(GET parts 0 from)
  list(GET parts 1 name)
  string(TOLOWER "${from}" from)
  if(NOT name IN_LIST pe_imports_${from})
    message(FATAL_ERROR "${MODULE} does not import ${name} from ${from}")
  endif()
endforeach()
