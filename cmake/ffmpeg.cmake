# libavcodec and libavutil from Debian's ffmpeg source package (fetched by
# cmake/fetch-source.sh into build/third_party), configured by cmake/ffmpeg-configure.sh with
# FFmpeg's own configure for this build's C compiler and built into this build tree as
# static libraries: imported targets avcodec (with avutil and zlib).
include(ExternalProject)
set(FFMPEG_SOURCE_DIR "${CMAKE_SOURCE_DIR}/build/third_party/ffmpeg-5.1.9" CACHE PATH
    "Unpacked ffmpeg source (./run build fetches it)")
if(NOT EXISTS "${FFMPEG_SOURCE_DIR}/libavcodec/vp6.c")
  message(FATAL_ERROR "ffmpeg source not found in ${FFMPEG_SOURCE_DIR}: run cmake/fetch-source.sh "
                      "${CMAKE_SOURCE_DIR}/build/third_party ffmpeg (./run build does)")
endif()

set(FFMPEG_PREFIX "${CMAKE_BINARY_DIR}/ffmpeg/prefix")
set(_ffmpeg_target)
if(CMAKE_CROSSCOMPILING)
  set(_ffmpeg_target "${TOOLCHAIN_PREFIX}-" "${CMAKE_SYSTEM_PROCESSOR}")
endif()
# The fuzzing build instruments the decoders too, so that the fuzzer reaches into them and
# AddressSanitizer watches their reads.
set(_ffmpeg_cflags)
if(ENABLE_FUZZING AND CMAKE_C_COMPILER_ID MATCHES "Clang")
  set(_ffmpeg_cflags -fsanitize=fuzzer-no-link,address)
endif()
include(ProcessorCount)
ProcessorCount(_ffmpeg_jobs)
if(_ffmpeg_jobs GREATER 4)
  set(_ffmpeg_jobs 4)
endif()
ExternalProject_Add(ffmpeg_build
  SOURCE_DIR "${FFMPEG_SOURCE_DIR}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/ffmpeg/build"
  INSTALL_DIR "${FFMPEG_PREFIX}"
  CONFIGURE_COMMAND "${CMAKE_SOURCE_DIR}/cmake/ffmpeg-configure.sh" "${FFMPEG_SOURCE_DIR}"
                    <BINARY_DIR> <INSTALL_DIR> "${CMAKE_C_COMPILER}" ${_ffmpeg_target} -- ${_ffmpeg_cflags}
  # Quiet unless it fails.
  BUILD_COMMAND sh -c "make -j${_ffmpeg_jobs} >make.log 2>&1 || (tail -n 40 make.log && false)"
  INSTALL_COMMAND sh -c "make install >install.log 2>&1 || (tail -n 40 install.log && false)"
  BUILD_BYPRODUCTS "${FFMPEG_PREFIX}/lib/libavcodec.a" "${FFMPEG_PREFIX}/lib/libavutil.a"
  CONFIGURE_HANDLED_BY_BUILD ON)
# A changed configuration configures and builds again.
ExternalProject_Add_StepDependencies(ffmpeg_build configure "${CMAKE_SOURCE_DIR}/cmake/ffmpeg-configure.sh")
file(MAKE_DIRECTORY "${FFMPEG_PREFIX}/include")
add_library(avutil STATIC IMPORTED GLOBAL)
set_target_properties(avutil PROPERTIES IMPORTED_LOCATION "${FFMPEG_PREFIX}/lib/libavutil.a"
                                        INTERFACE_INCLUDE_DIRECTORIES "${FFMPEG_PREFIX}/include")
add_library(avcodec STATIC IMPORTED GLOBAL)
set_target_properties(avcodec PROPERTIES IMPORTED_LOCATION "${FFMPEG_PREFIX}/lib/libavcodec.a"
                                         INTERFACE_INCLUDE_DIRECTORIES "${FFMPEG_PREFIX}/include")
target_link_libraries(avcodec INTERFACE avutil ZLIB::ZLIB)
if(NOT WIN32)
  target_link_libraries(avutil INTERFACE m)
endif()
add_dependencies(avcodec ffmpeg_build)
add_dependencies(avutil ffmpeg_build)
