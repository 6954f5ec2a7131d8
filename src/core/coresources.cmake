# SPDX-FileCopyrightText: Kelbrin developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The sources of kelbrin-core, listed once for every build that compiles the
# core: the program's (src/core/CMakeLists.txt) and the fuzzers' (fuzz/). The
# system calls of each platform live in a folder of their own under files/.
set(KELBRIN_CORE_DIR ${CMAKE_CURRENT_LIST_DIR})
if(WIN32)
    set(KELBRIN_PLATFORM windows)
else()
    set(KELBRIN_PLATFORM posix)
endif()
file(GLOB KELBRIN_CORE_SOURCES CONFIGURE_DEPENDS
    ${KELBRIN_CORE_DIR}/files/*.cpp
    ${KELBRIN_CORE_DIR}/files/${KELBRIN_PLATFORM}/*.cpp
    ${KELBRIN_CORE_DIR}/formats/*/*.cpp
    ${KELBRIN_CORE_DIR}/commands/*/*.cpp
    ${KELBRIN_CORE_DIR}/batch/*.cpp)
# The core includes nothing outside its own folder.
set(KELBRIN_CORE_INCLUDE_DIRS ${KELBRIN_CORE_DIR})
