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

# Where a test program finds the shared test data, the sources and the runtime tree.
function(kelvor_test_definitions target)
  target_compile_definitions(${target} PRIVATE
    KELVOR_TESTDATA_DIR="${KELVOR_TESTDATA_DIR}"
    KELVOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KELVOR_RUNTIME_ROOT="${KELVOR_RUNTIME_ROOT}")
endfunction()

# One GoogleTest program per tests/<folder>: every .cpp of the folder. TIMEOUT gives the suite's
# ctest entries a time limit of their own (seconds) in place of the one below. COST ranks them for
# ctest, which starts the costliest first: a suite whose tests wait long in real time gives a high
# one, so that they wait while the others run rather than after them.
#
# ctest runs a suite in batches, each a process that runs its share of the suite's tests
# (GoogleTest's sharding), not one process per test: a sanitized test program costs a third to half a second of
# CPU to start and to leak-check at its end (relocation, shadow memory, page faults), more than
# most tests, and that cost grows fastest when the machine is busy. Each batch writes its tests'
# times to test-times/ in the build tree (scripts/test names the slowest). EACH gives every test
# a process and a ctest entry of its own: for suites of long end-to-end runs, whose tests then
# spread over the jobs, and in trees where KELVOR_TEST_BATCHES is off (tsan, whose preset picks
# tests by name).
# Usage: kelvor_test_suite(name LIBS lib... [TIMEOUT s] [COST n] [EACH])
set(KELVOR_TEST_BATCHES ON CACHE BOOL "ctest runs each test suite in a few batched processes")
# Tests per batch: large enough that starting programs costs little beside the tests, small
# enough that the batches of the biggest suites spread over the cores.
set(KELVOR_TESTS_PER_BATCH 24)
# A batch's limit: it holds many tests, and the machine may be busy.
set(KELVOR_BATCH_TIMEOUT 900)

function(kelvor_test_suite name)
  if(NOT KELVOR_TEST_SUITES)
    return()
  endif()
  cmake_parse_arguments(ARG "EACH" "TIMEOUT;COST" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  kelvor_test_definitions(${name}_tests)
  if(TARGET kelvor_test_pch)
    target_precompile_headers(${name}_tests REUSE_FROM kelvor_test_pch)
  endif()
  if(TARGET resource_packs)
    add_dependencies(${name}_tests resource_packs)
  endif()
  if(TARGET resource_versions)
    add_dependencies(${name}_tests resource_versions)
  endif()
  kelvor_warnings(${name}_tests)
  if(ARG_EACH OR NOT KELVOR_TEST_BATCHES)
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
    return()
  endif()
  # The number of batches from the tests the sources define (a parameterised test counts once).
  set(count 0)
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" tests REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH tests found)
    math(EXPR count "${count} + ${found}")
  endforeach()
  math(EXPR batches "(${count} + ${KELVOR_TESTS_PER_BATCH} - 1) / ${KELVOR_TESTS_PER_BATCH}")
  if(batches LESS 1)
    set(batches 1)
  endif()
  set(times "${PROJECT_BINARY_DIR}/test-times")
  set(timeout ${KELVOR_BATCH_TIMEOUT})
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  math(EXPR last "${batches} - 1")
  foreach(index RANGE ${last})
    set(test "${name}_tests:${index}/${batches}")
    add_test(NAME "${test}" COMMAND ${name}_tests "--gtest_output=json:${times}/${name}-${index}.json")
    set_tests_properties("${test}" PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${batches};GTEST_SHARD_INDEX=${index}"
      TIMEOUT ${timeout})
    if(ARG_COST)
      set_tests_properties("${test}" PROPERTIES COST ${ARG_COST})
    endif()
  endforeach()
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
# The Python that runs the build's scripts (cmake/unity.py, cmake/slim.py): the system's
# interpreter where there is one: unity.py runs once per compile, and a version manager's shim in
# front of it costs more than the run itself.
macro(kelvor_find_python)
  find_program(KELVOR_UNITY_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT KELVOR_UNITY_PYTHON)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(KELVOR_UNITY_PYTHON "${Python3_EXECUTABLE}" CACHE FILEPATH "Python that runs cmake/unity.py")
  endif()
endmacro()

# The sources of a target, with absolute paths (generator expressions left out).
function(kelvor_absolute_sources target out)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(result "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${dir}/${source}")
    endif()
    cmake_path(NORMAL_PATH source)
    list(APPEND result "${source}")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A tree that builds only some programs (see the top CMakeLists.txt): the programs that hold one
# of the seed files, and the programs those start (their add_dependencies). Those test programs
# keep only the seeds and the files they reach; every library keeps only the sources reached
# (cmake/slim.py); every other program and library leaves the default build.
function(kelvor_slim_tree seeds)
  kelvor_find_python()
  kelvor_targets_below("${PROJECT_SOURCE_DIR}" targets)
  set(listing "")
  set(programs "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    kelvor_absolute_sources(${target} sources)
    get_target_property(dir ${target} SOURCE_DIR)
    string(APPEND listing "${target}\t${dir}\t${sources}\n")
    if(type STREQUAL "EXECUTABLE")
      foreach(seed IN LISTS seeds)
        if(seed IN_LIST sources)
          list(APPEND programs ${target})
          break()
        endif()
      endforeach()
    endif()
  endforeach()
  if(NOT programs)
    message(FATAL_ERROR "No program holds the files of KELVOR_TEST_FILES: ${seeds}")
  endif()
  # The programs that the kept ones start, and those that the custom targets they need run (a
  # custom target names them in its KELVOR_TOOLS property): built whole, their sources seeds too.
  set(helpers "")
  set(visited ${programs})
  set(pending ${programs})
  while(pending)
    list(POP_FRONT pending program)
    get_target_property(deps ${program} MANUALLY_ADDED_DEPENDENCIES)
    get_target_property(tools ${program} KELVOR_TOOLS)
    foreach(dep IN LISTS deps tools)
      if(NOT TARGET ${dep} OR dep IN_LIST visited)
        continue()
      endif()
      list(APPEND visited ${dep})
      list(APPEND pending ${dep})
      get_target_property(type ${dep} TYPE)
      if(type STREQUAL "EXECUTABLE")
        list(APPEND helpers ${dep})
        kelvor_absolute_sources(${dep} sources)
        list(APPEND seeds ${sources})
      endif()
    endforeach()
  endwhile()
  set(work "${CMAKE_BINARY_DIR}/slim")
  file(WRITE "${work}/sources.txt" "${listing}")
  list(JOIN seeds "\n" seed_lines)
  file(WRITE "${work}/seeds.txt" "${seed_lines}\n")
  set(script "${PROJECT_SOURCE_DIR}/cmake/slim.py")
  execute_process(COMMAND "${KELVOR_UNITY_PYTHON}" "${script}" "${work}/reached.txt"
                          "${work}/sources.txt" "${work}/seeds.txt"
                          --root "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/platform/winapi/include"
                          --whole "${PROJECT_SOURCE_DIR}/platform/winapi/include=winapi"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake/slim.py could not find the sources of the programs")
  endif()
  file(STRINGS "${work}/reached.txt" reached)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${script}" ${reached})
  # A library none of whose sources is reached keeps an empty one (a library needs one).
  set(empty "${work}/empty.cpp")
  file(WRITE "${empty}" "// Stands in for a library that the programs of this tree do not use.\n")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY)$"
       OR target IN_LIST helpers)
      continue()
    endif()
    if(NOT target IN_LIST programs)
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$" AND NOT target IN_LIST programs)
      continue()
    endif()
    kelvor_absolute_sources(${target} sources)
    set(kept "")
    foreach(source IN LISTS sources)
      # Generated sources (string tables) are kept: the programs that list them need them.
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" NORMALIZE inside)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${source}" NORMALIZE generated)
      if(NOT inside OR generated OR source IN_LIST reached)
        list(APPEND kept "${source}")
      endif()
    endforeach()
    if(NOT kept)
      set(kept "${empty}")
    endif()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept})
  endforeach()
endfunction()

function(kelvor_unity_batches)
  kelvor_find_python()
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
    # One row per set of files (the source property KELVOR_UNITY_SET): files of two sets never
    # share a batch, so that a program that needs the files of one set does not pull the other's
    # in with a batch's object.
    set(sets "")
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<")
        continue()
      endif()
      get_source_file_property(skip "${source}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(skip)
        continue()
      endif()
      get_source_file_property(set "${source}" TARGET_DIRECTORY ${target} KELVOR_UNITY_SET)
      if(NOT set)
        set(set "-")
      endif()
      if(NOT set IN_LIST sets)
        list(APPEND sets "${set}")
        set(kept_${set} "")
      endif()
      list(APPEND kept_${set} "${source}")
    endforeach()
    foreach(set IN LISTS sets)
      if(set STREQUAL "-")
        string(APPEND listing "${target}\t${dir}\t${kept_${set}}\n")
      else()
        string(APPEND listing "${target}@${set}\t${dir}\t${kept_${set}}\n")
      endif()
    endforeach()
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
