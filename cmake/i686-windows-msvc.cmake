# 32-bit Windows build in the Microsoft C++ ABI, as the real host's modules
# are: clang for i686-pc-windows-msvc, lld-link, Wine's C run-time, Windows
# headers and import libraries (libwine-dev:i386), libc++'s headers (no
# compiled C++ library). Only the modules and the small test host build so.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GATE_MSVC_TARGET i686-pc-windows-msvc)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${GATE_MSVC_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${GATE_MSVC_TARGET})
set(CMAKE_LINKER lld-link)
# No run-time library to link a test program against: the compiler checks
# build static libraries only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(GATE_WINE_INCLUDE /usr/include/wine/wine)
set(GATE_WINE_LIB /usr/lib/i386-linux-gnu/wine/i386-windows)
set(GATE_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1)
# The compiler's own headers, wherever this release of clang-14 keeps them.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir OUTPUT_VARIABLE GATE_CLANG_RESOURCE_DIR
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(GATE_CLANG_INCLUDE ${GATE_CLANG_RESOURCE_DIR}/include)

# Only these headers: libc++, the compiler's own, Wine's C run-time and
# Windows headers, in that order.
set(GATE_MSVC_FLAGS
    "-fms-extensions -fms-compatibility -fno-exceptions -fno-rtti -fno-threadsafe-statics -nostdinc \
-isystem ${GATE_LIBCXX_INCLUDE} -isystem ${GATE_CLANG_INCLUDE} -isystem ${GATE_WINE_INCLUDE}/msvcrt \
-isystem ${GATE_WINE_INCLUDE}/windows")
set(CMAKE_C_FLAGS_INIT "${GATE_MSVC_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${GATE_MSVC_FLAGS}")
# lld-link through the compiler driver, no default libraries (the driver
# would name the Microsoft run-time), no safe exception handler tables
# (Wine's import libraries carry none).
set(GATE_MSVC_LINK "-Wno-unused-command-line-argument -fuse-ld=lld-link -nostdlib -Wl,-nodefaultlib -Wl,-safeseh:no")
set(CMAKE_C_STANDARD_LIBRARIES "")
set(CMAKE_CXX_STANDARD_LIBRARIES "")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${GATE_MSVC_LINK}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${GATE_MSVC_LINK}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${GATE_MSVC_LINK}")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
