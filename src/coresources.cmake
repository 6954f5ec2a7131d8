# The sources of kelbrin-core, listed once for every build that compiles the
# core: the program's (src/CMakeLists.txt) and the fuzzers' (fuzz/).
set(KELBRIN_CORE_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB KELBRIN_CORE_SOURCES CONFIGURE_DEPENDS
    ${KELBRIN_CORE_DIR}/files/*.cpp
    ${KELBRIN_CORE_DIR}/container/*.cpp
    ${KELBRIN_CORE_DIR}/batch/*.cpp
    ${KELBRIN_CORE_DIR}/tagging/*.cpp
    ${KELBRIN_CORE_DIR}/editor/*.cpp)
# Each system's own calls: the file layer of the system built for.
list(FILTER KELBRIN_CORE_SOURCES EXCLUDE REGEX "_(posix|windows)\\.cpp$")
if(WIN32)
    file(GLOB KELBRIN_PLATFORM_SOURCES CONFIGURE_DEPENDS ${KELBRIN_CORE_DIR}/files/*_windows.cpp)
else()
    file(GLOB KELBRIN_PLATFORM_SOURCES CONFIGURE_DEPENDS ${KELBRIN_CORE_DIR}/files/*_posix.cpp)
endif()
list(APPEND KELBRIN_CORE_SOURCES ${KELBRIN_PLATFORM_SOURCES})
