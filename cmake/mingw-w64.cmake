# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (POSIX threads,
# which std::thread and Qt need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZERABEL_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZERABEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZERABEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZERABEL_MINGW_TRIPLET}-windres)

# Libraries and packages are looked up in the MinGW tree and in the prefixes
# given on the command line (the Qt for Windows); programs on the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZERABEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
