# Helpers shared by every area of the project.

set(AEROVANT_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
# The areas of the window half, and their test programs' areas.
set(AEROVANT_WINDOW_AREAS gfx_particles gfx session gui)

# Project code is compiled with the usual warnings; third-party sources use their own flags. The
# presets (and so the scripts and CI) make them errors; a build of one's own, with another compiler
# version or build type, only shows them.
function(aerovant_warnings target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(AEROVANT_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # Eigen and GCC 12 disagree about some array bounds in optimised builds.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds -Wno-stringop-overflow>)
endfunction()

# The window half (gfx, session, gui) and its tests (`<area>_tests`) may be compiled with sanitizers
# of their own, without optimisation (AEROVANT_WINDOW_SANITIZE): a lighter build for a stage that
# checks them for memory faults beside the simulation's full checks. The link takes every sanitizer in use.
function(aerovant_sanitize target)
  if(AEROVANT_SANITIZE)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
      return()
    endif()
    set(sanitizers ${AEROVANT_SANITIZE})
    string(REGEX REPLACE "_tests$" "" area ${target})
    if(area IN_LIST AEROVANT_WINDOW_AREAS AND AEROVANT_WINDOW_SANITIZE)
      set(sanitizers ${AEROVANT_WINDOW_SANITIZE})
      target_compile_options(${target} PRIVATE -O0)
    endif()
    target_compile_options(${target} PRIVATE -fsanitize=${sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    # Instrumented code makes GCC's flow analysis report uninitialised reads inside
    # the standard library (std::regex, std::function) that are not there.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
    target_link_options(${target} PUBLIC -fsanitize=${AEROVANT_SANITIZE})
  endif()
endfunction()

# aerovant_area(<name> [SOURCES <files...>] [EXCLUDE <files...>] DEPS <targets...>)
# Builds every .cpp below the area's folder (or only SOURCES, leaving out EXCLUDE; paths relative
# to the folder) into one library named after the area.
function(aerovant_area name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES;EXCLUDE" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    # Sources of an area share most of their heavy headers (Eigen, spdlog, JSON): compiled in batches
    # the clean build takes a fraction of the time.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_include_directories(${name} PUBLIC ${AEROVANT_ROOT})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    aerovant_warnings(${name})
    aerovant_sanitize(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${AEROVANT_ROOT})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY AEROVANT_LIBRARIES ${name})
endfunction()
