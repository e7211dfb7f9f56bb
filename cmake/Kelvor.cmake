# Helpers shared by every folder of the project.

# Warnings that the project's own targets are held to. -Werror only where KELVOR_WERROR asks for
# it (the dev and fuzz presets): an optimised build by a packager or a user must not stop on a
# compiler's false positive at an optimisation level or a compiler version we did not try.
function(kelvor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # In a unity build each .cpp is included by the batch's source, so g++ takes it for a header
  # and warns on every class that holds a type of the file's anonymous namespace.
  if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(KELVOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# One static library per folder: every .cpp of the folder, headers included from the
# project root ("foundation/String.h"). Usage: kelvor_library(name [DEPS lib...])
function(kelvor_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    kelvor_warnings(${name})
    set_property(GLOBAL APPEND PROPERTY KELVOR_LIBS ${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One GoogleTest program per tests/<folder>: every .cpp of the folder. TIMEOUT gives the suite's
# tests a ctest time limit of their own (seconds) in place of the preset's. COST ranks the suite's
# tests for ctest, which starts the costliest first: a suite whose tests wait long in real time
# gives a high one, so that they wait while the others run rather than after them.
# Usage: kelvor_test_suite(name LIBS lib... [TIMEOUT s] [COST n])
function(kelvor_test_suite name)
  cmake_parse_arguments(ARG "" "TIMEOUT;COST" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name}_tests PRIVATE
    KELVOR_TESTDATA_DIR="${KELVOR_TESTDATA_DIR}"
    KELVOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KELVOR_RUNTIME_ROOT="${KELVOR_RUNTIME_ROOT}")
  if(TARGET resource_packs)
    add_dependencies(${name}_tests resource_packs)
  endif()
  if(TARGET resource_versions)
    add_dependencies(${name}_tests resource_versions)
  endif()
  kelvor_warnings(${name}_tests)
  set(properties)
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(ARG_COST)
    list(APPEND properties COST ${ARG_COST})
  endif()
  if(properties)
    set(properties PROPERTIES ${properties})
  endif()
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${properties})
endfunction()

# Every target defined in dir and below it.
function(kelvor_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    kelvor_targets_below("${subdir}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The unity batches of every compiled target (see the top CMakeLists.txt): cmake/unity.py reads
# the sources and groups them, and compiles each batch through its fallback.
function(kelvor_unity_batches)
  # The system's interpreter where there is one: it runs once per compile, and a version
  # manager's shim in front of it costs more than the run itself.
  find_program(KELVOR_UNITY_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT KELVOR_UNITY_PYTHON)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(KELVOR_UNITY_PYTHON "${Python3_EXECUTABLE}" CACHE FILEPATH "Python that runs cmake/unity.py")
  endif()
  set(batch "${CMAKE_UNITY_BUILD_BATCH_SIZE}")
  if(NOT batch OR batch LESS 2)
    set(batch 8)
  endif()
  set(script "${PROJECT_SOURCE_DIR}/cmake/unity.py")
  kelvor_targets_below("${PROJECT_SOURCE_DIR}" targets)
  set(listing "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    if(target IN_LIST KELVOR_NO_UNITY)
      set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
      continue()
    endif()
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT unity)
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(kept "")
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<")
        continue()
      endif()
      get_source_file_property(skip "${source}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(NOT skip)
        list(APPEND kept "${source}")
      endif()
    endforeach()
    string(APPEND listing "${target}\t${dir}\t${kept}\n")
    set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP
      RULE_LAUNCH_COMPILE "${KELVOR_UNITY_PYTHON} ${script} compile ${CMAKE_BINARY_DIR}/unity_fallbacks.txt")
  endforeach()
  file(WRITE "${CMAKE_BINARY_DIR}/unity_sources.txt" "${listing}")
  execute_process(COMMAND "${KELVOR_UNITY_PYTHON}" "${script}" groups ${batch}
                          "${CMAKE_BINARY_DIR}/unity_groups.cmake" "${CMAKE_BINARY_DIR}/unity_sources.txt"
                          "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/platform/winapi/include"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake/unity.py could not deal the sources into unity batches")
  endif()
  include("${CMAKE_BINARY_DIR}/unity_groups.cmake")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${script}")
endfunction()
