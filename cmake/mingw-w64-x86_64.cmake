# Cross build of the 64-bit Windows module with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64-posix: posix threads, so std::thread and std::mutex
# work), with the C and C++ runtimes linked statically: the module then
# imports nothing but Windows' own DLLs.
#
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
#
# The drawing stack (zlib, libpng, FreeType, pixman, Cairo) comes from
# scripts/windows/build-deps.sh; its prefix is SPECTRINE_WIN_DEPS_PREFIX,
# by default the one that script built last.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SPECTRINE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SPECTRINE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SPECTRINE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SPECTRINE_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${SPECTRINE_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${SPECTRINE_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")
set(CMAKE_NM ${SPECTRINE_MINGW_TRIPLE}-nm CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${SPECTRINE_MINGW_TRIPLE}-objdump CACHE FILEPATH "")

# Static libgcc, libstdc++ and winpthread.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

if(NOT SPECTRINE_WIN_DEPS_PREFIX)
  if(DEFINED ENV{SPECTRINE_WIN_DEPS_DIR})
    set(_spectrine_deps_cache "$ENV{SPECTRINE_WIN_DEPS_DIR}")
  else()
    set(_spectrine_deps_cache "${CMAKE_CURRENT_LIST_DIR}/../build-windows-deps")
  endif()
  get_filename_component(_spectrine_deps_prefix "${_spectrine_deps_cache}/current" REALPATH)
  set(SPECTRINE_WIN_DEPS_PREFIX "${_spectrine_deps_prefix}" CACHE PATH
    "Prefix of the MinGW drawing libraries (scripts/windows/build-deps.sh)")
endif()
# Pass the value on to try_compile projects.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SPECTRINE_WIN_DEPS_PREFIX)

# Search the target's libraries only in MinGW's root and the deps prefix;
# programs come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${SPECTRINE_MINGW_TRIPLE} ${SPECTRINE_WIN_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the deps prefix only, with the static link lines.
set(ENV{PKG_CONFIG_LIBDIR} "${SPECTRINE_WIN_DEPS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)
