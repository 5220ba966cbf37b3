# plc_library(<name> [DEPS <targets>...])
#
# Builds every .cpp of the calling folder into the library plc_<name>. Headers are included
# relative to src/. A file named *_windows.cpp is built only for Windows and one named
# *_posix.cpp only for the other systems, so one header can have an implementation for each. A
# folder without sources yet becomes an interface library, so that the dependency graph stays the
# same while the folder fills up.
set(PLC_ALL_LIBRARIES "" CACHE INTERNAL "")
set(PLC_LIBRARY_DIRS "" CACHE INTERNAL "")

# Drops from the list variable the sources meant for the other system.
function(plc_system_sources var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX "_posix(_test)?\\.cpp$")
  else()
    list(FILTER ${var} EXCLUDE REGEX "_windows(_test)?\\.cpp$")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

function(plc_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  plc_system_sources(sources)
  set(target plc_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
  set(PLC_ALL_LIBRARIES ${PLC_ALL_LIBRARIES} ${target} CACHE INTERNAL "")
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(PLC_LIBRARY_DIRS ${PLC_LIBRARY_DIRS} "${name}=${rel}" CACHE INTERNAL "")
endfunction()
