# Cross-builds for 64-bit Windows with Debian's mingw-w64, the posix thread model (std::thread and
# std::mutex need it). Every program links statically, so that it needs no DLL beyond Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BRIGHTNESS_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRIGHTNESS_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIGHTNESS_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${BRIGHTNESS_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${BRIGHTNESS_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
