# Helpers shared by every folder of the project.

# Warnings that the project's own targets are held to. -Werror only where KELVOR_WERROR asks for
# it (the dev and fuzz presets): an optimised build by a packager or a user must not stop on a
# compiler's false positive at an optimisation level or a compiler version we did not try.
function(kelvor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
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
# tests a ctest time limit of their own (seconds) in place of the preset's.
# Usage: kelvor_test_suite(name LIBS lib... [TIMEOUT s])
function(kelvor_test_suite name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS" ${ARGN})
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
    set(properties PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${properties})
endfunction()
