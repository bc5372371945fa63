# libmpg123 from Debian's source package (fetched by cmake/fetch-source.sh into
# build/third_party), built as a static library with its generic C decoder only: no
# assembly, so the native, clang and both mingw builds compile the same code. Only what the
# player needs is in: Layer III, 16-bit output, the feeder reader; no ID3, ICY, resampling or
# equaliser.
set(MPG123_SOURCE_DIR "${CMAKE_SOURCE_DIR}/build/third_party/mpg123-1.31.2" CACHE PATH
    "Unpacked mpg123 source (./run build fetches it)")
if(NOT EXISTS "${MPG123_SOURCE_DIR}/src/libmpg123/layer3.c")
  message(FATAL_ERROR "mpg123 source not found in ${MPG123_SOURCE_DIR}: run cmake/fetch-source.sh "
                      "${CMAKE_SOURCE_DIR}/build/third_party mpg123 (./run build does)")
endif()

set(MPG123_GEN "${CMAKE_BINARY_DIR}/mpg123")
file(READ "${MPG123_SOURCE_DIR}/configure.ac" _configure_ac)
string(REGEX MATCH "API_VERSION=([0-9]+)" _unused "${_configure_ac}")
set(API_VERSION ${CMAKE_MATCH_1})
set(PACKAGE_VERSION 1.31.2)
set(INCLUDE_STDLIB_H "#include <stdlib.h>")
set(INCLUDE_SYS_TYPE_H "#include <sys/types.h>")
set(BUILD_NO_LARGENAME 1)
configure_file("${MPG123_SOURCE_DIR}/src/libmpg123/mpg123.h.in" "${MPG123_GEN}/mpg123.h" @ONLY)
configure_file("${MPG123_SOURCE_DIR}/src/libmpg123/fmt123.h" "${MPG123_GEN}/fmt123.h" COPYONLY)
file(WRITE "${MPG123_GEN}/config.h.in" "\
#define OPT_GENERIC 1
#define REAL_IS_FLOAT 1
#define ACCURATE_ROUNDING 1
#define IEEE_FLOAT 1
#define GAPLESS 1
#define FRAME_INDEX 1
#define INDEX_SIZE 1000
#define USE_NEW_HUFFTABLE 1
#define NO_ICY 1
#define NO_ID3V2 1
#define NO_STRING 1
#define NO_LAYER1 1
#define NO_LAYER2 1
#define NO_NTOM 1
#define NO_DOWNSAMPLE 1
#define NO_EQUALIZER 1
#define NO_8BIT 1
#define NO_32BIT 1
#define NO_REAL 1
#define NO_SYNTH32 1
#define NO_MOREINFO 1
#define NO_ERRORMSG 1
#define NO_WARNING 1
#define NO_ERETURN 1
#define HAVE_STDLIB_H 1
#define HAVE_STDIO_H 1
#define HAVE_STRING_H 1
#define HAVE_STDINT_H 1
#define HAVE_INTTYPES_H 1
#define HAVE_LIMITS_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_STRERROR 1
#cmakedefine HAVE_UNISTD_H 1
#cmakedefine HAVE_DIRENT_H 1
#cmakedefine HAVE_WINDOWS_H 1
#define SIZEOF_LONG @MPG123_SIZEOF_LONG@
#define SIZEOF_OFF_T @MPG123_SIZEOF_OFF_T@
#define PACKAGE_NAME \"mpg123\"
#define PACKAGE_VERSION \"1.31.2\"
")
include(CheckTypeSize)
include(CheckIncludeFile)
check_type_size(long MPG123_SIZEOF_LONG)
set(CMAKE_EXTRA_INCLUDE_FILES sys/types.h)
check_type_size(off_t MPG123_SIZEOF_OFF_T)
unset(CMAKE_EXTRA_INCLUDE_FILES)
check_include_file(unistd.h HAVE_UNISTD_H)
check_include_file(dirent.h HAVE_DIRENT_H)
check_include_file(windows.h HAVE_WINDOWS_H)
configure_file("${MPG123_GEN}/config.h.in" "${MPG123_GEN}/config.h")

set(_src "${MPG123_SOURCE_DIR}/src/libmpg123")
add_library(mpg123 STATIC
  ${_src}/parse.c ${_src}/id3.c ${_src}/frame.c ${_src}/format.c ${_src}/dct64.c ${_src}/optimize.c
  ${_src}/readers.c ${_src}/tabinit.c ${_src}/libmpg123.c ${_src}/index.c ${_src}/layer3.c
  ${_src}/synth.c ${_src}/feature.c
  "${MPG123_SOURCE_DIR}/src/compat/compat.c" "${MPG123_SOURCE_DIR}/src/compat/compat_str.c")
target_include_directories(mpg123 PRIVATE "${MPG123_SOURCE_DIR}/src" "${MPG123_SOURCE_DIR}/src/compat" "${_src}")
target_include_directories(mpg123 PUBLIC "${MPG123_GEN}")
target_include_directories(mpg123 SYSTEM PRIVATE "${MPG123_GEN}")
# Third-party code: its own warnings are not ours to fix.
target_compile_options(mpg123 PRIVATE -w)
set_target_properties(mpg123 PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
