# Cross-building the Windows programs with Debian's mingw-w64 compilers (the
# posix-threads variant, which C++ threads need).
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
# The small code model: data is reached directly from the code, RIP-relative.
# The default (medium) reaches every variable of another file through a
# pointer of its own (.refptr), in case a DLL holds it, which costs a load at
# each table lookup; everything is linked statically here.
set(CMAKE_C_FLAGS_INIT "-mcmodel=small")
set(CMAKE_CXX_FLAGS_INIT "-mcmodel=small")
