# Cross-building for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix).
# The posix thread flavour is the one whose C++ runtime has std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LIGHTDEMO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LIGHTDEMO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LIGHTDEMO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LIGHTDEMO_MINGW_PREFIX}-windres)

# Libraries and headers come from the cross tree only; programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${LIGHTDEMO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
