# 32-bit x86 build with clang, for the fuzzing harnesses: clang -m32 with the
# i386 libraries and the i386 libFuzzer runtime.
include(${CMAKE_CURRENT_LIST_DIR}/i686-linux-gcc.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
