# Shared build settings and the helpers that turn a source folder into a target.
# Every folder's sources are found by glob, so adding a file needs no CMake edit.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED)
find_package(Boost REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
# The real size of a window on an X display (SDL's own idea of it can be wrong).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
# Debian's giflib ships no pkg-config file.
find_path(GIF_INCLUDE_DIR gif_lib.h REQUIRED)
find_library(GIF_LIBRARY gif REQUIRED)
add_library(arcbolt_gif INTERFACE)
target_include_directories(arcbolt_gif INTERFACE ${GIF_INCLUDE_DIR})
target_link_libraries(arcbolt_gif INTERFACE ${GIF_LIBRARY})

add_library(arcbolt_options INTERFACE)
target_include_directories(arcbolt_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(arcbolt_options INTERFACE -Wall -Wextra)
# Text in the program's own literals is Shift-JIS in memory, as the data is.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(arcbolt_options INTERFACE
        $<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=CP932>)
endif()

# The build's sanitizer flags, for the program's own code and the plug-ins built with it. A
# plug-in takes the runtime from the program that loads it: linked with these flags, a shared
# library gets none of its own (gcc's runtime is itself shared, clang's only goes into programs).
add_library(arcbolt_sanitize INTERFACE)
if(ARCBOLT_SANITIZE STREQUAL "address")
    set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(ARCBOLT_SANITIZE STREQUAL "thread")
    set(_san -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(_san)
    target_compile_options(arcbolt_sanitize INTERFACE ${_san})
    target_link_options(arcbolt_sanitize INTERFACE ${_san})
endif()
if(ARCBOLT_FUZZ)
    # No recovery: any undefined behaviour ends the run as a crash the fuzzer reports.
    target_compile_options(arcbolt_sanitize INTERFACE -fsanitize=fuzzer-no-link,address,undefined
        -fno-sanitize-recover=all)
    target_link_options(arcbolt_sanitize INTERFACE -fsanitize=address,undefined
        -fno-sanitize-recover=all)
endif()
# A plug-in checks no object's type: that needs the program's type data, which the program does
# not export (the plug-in would not load).
target_compile_options(arcbolt_sanitize INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>:-fno-sanitize=vptr>)
target_link_libraries(arcbolt_options INTERFACE arcbolt_sanitize)

# arcbolt_library(NAME DIR [DEPS ...] [EXCLUDE subdir ...])
# A static library of every .cpp below DIR (an interface target while DIR has none).
function(arcbolt_library name dir)
    cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    foreach(ex ${ARG_EXCLUDE})
        list(FILTER srcs EXCLUDE REGEX "^${dir}/${ex}/")
    endforeach()
    if(srcs)
        add_library(${name} STATIC ${srcs})
        target_link_libraries(${name} PUBLIC arcbolt_options ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE arcbolt_options ${ARG_DEPS})
    endif()
endfunction()

# Every library of the engine and the game, in link order.
set(ARCBOLT_LIBS game script framework engine_sound engine_graphics engine_blit engine_base
    xtal platform CACHE INTERNAL "")

# arcbolt_folder_programs(DIR PREFIX OUT): one program per folder below DIR, named PREFIX + the
# folder's name, of every .cpp in it, linked to every library; OUT gets the target names.
function(arcbolt_folder_programs dir prefix out)
    file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${dir}/*)
    set(targets)
    foreach(sub ${dirs})
        if(NOT IS_DIRECTORY ${sub})
            continue()
        endif()
        file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${sub}/*.cpp)
        if(NOT srcs)
            continue()
        endif()
        get_filename_component(name ${sub} NAME)
        add_executable(${prefix}${name} ${srcs})
        target_link_libraries(${prefix}${name} PRIVATE ${ARCBOLT_LIBS})
        list(APPEND targets ${prefix}${name})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()
