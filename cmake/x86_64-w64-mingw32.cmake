# Cross-builds for 64-bit Windows with Debian's mingw-w64 compiler in its POSIX threads flavour
# (g++-mingw-w64-x86-64-posix: std::thread and std::mutex need it; GoogleTest wants C as well),
# linked statically so the program needs no DLL beyond the system's. Tests run under wine
# through wine-run beside this file, with a wine prefix of their own in the build directory.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run;${CMAKE_BINARY_DIR}/wine)
# Stack clash probes are answered no in advance: this compiler accepts the flag and then fails
# on some functions (internal compiler error in seh_emit_stackalloc), and Windows probes every
# large stack frame itself (__chkstk).
set(VELMAR_HAS_fstack_clash_protection FALSE)
