# unity_build(<target>): the target's sources are compiled eight at a time in one unit. Most sources of the
# libraries and the suites parse the same large headers (the forms, the skin, the platform layer), which was
# most of the build. GCC takes the sources a unit includes for headers, so its warning on types of an
# anonymous namespace used in a header does not apply to them.
function(unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# add_module(<target> <folder> [LINK <libs...>] [EXCLUDE <regex>])
# A static library made of every .cpp directly inside <folder> (subfolders are modules of their own).
# A folder that has no source yet still yields a library, so dependants link from the start.
function(add_module target folder)
  cmake_parse_arguments(M "" "EXCLUDE" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.c")
  if(M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${M_EXCLUDE}")
  endif()
  if(NOT sources)
    set(stub "${CMAKE_BINARY_DIR}/stubs/${target}_stub.cpp")
    if(NOT EXISTS "${stub}")
      file(WRITE "${stub}" "// ${target} has no sources yet.\nnamespace { [[maybe_unused]] int ${target}_stub = 0; }\n")
    endif()
    set(sources "${stub}")
  endif()
  add_library(${target} STATIC ${sources})
  unity_build(${target})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/${folder}")
  if(M_LINK)
    target_link_libraries(${target} PUBLIC ${M_LINK})
  endif()
endfunction()

# add_tool(<name> [UNTESTED] [LINK <libs...>]): an executable from every .cpp in tools/<name>, built as
# <build>/tools/<name> (the tools' CMake folders live in <build>/tools-build).
# The sanitizers' defaults (suppressions of the run-time loaded libraries), linked into every developer
# program and test suite.
add_library(sanitizer_options OBJECT "${CMAKE_SOURCE_DIR}/tools/support/SanitizerOptions.cpp")

function(add_tool name)
  cmake_parse_arguments(T "UNTESTED" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/${name}/*.cpp")
  add_executable(${name} ${sources})
  # A program no suite runs (UNTESTED) is left out of the sanitizer trees' default build; it can still be
  # built there by name.
  if(T_UNTESTED AND (SANITIZE OR SANITIZE_THREAD))
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LINK} sanitizer_options)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
endfunction()

# add_test_suite(<target> SOURCES <files...> LINK <libs...> [PREFIX <p>] [LABELS <l...>] [FIXTURES]
#                [PROPERTIES <single-valued test properties...>])
# A GoogleTest executable whose tests are discovered by CTest. The first label is the suite's own; further
# labels (such as "slow") are given to every test of the calling folder, so a folder holds suites that
# share them. FIXTURES makes every test depend on the generated media fixtures (label it "media").
function(add_test_suite target)
  cmake_parse_arguments(S "FIXTURES" "PREFIX" "SOURCES;LINK;LABELS;PROPERTIES" ${ARGN})
  add_executable(${target} ${S_SOURCES})
  set_property(GLOBAL APPEND PROPERTY TEST_SUITE_TARGETS ${target})
  unity_build(${target})
  target_link_libraries(${target} PRIVATE ${S_LINK} test_main sanitizer_options)
  target_compile_definitions(${target} PRIVATE
    TEST_FIXTURES_DIR="${CMAKE_BINARY_DIR}/fixtures"
    TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    TEST_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden"
    TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(props "")
  if(S_LABELS)
    set(extra_labels ${S_LABELS})
    list(POP_FRONT extra_labels labels)
    if(extra_labels)
      set_property(DIRECTORY APPEND PROPERTY LABELS ${extra_labels})
    endif()
    list(APPEND props LABELS "${labels}")
  endif()
  if(S_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED media_fixtures)
  endif()
  if(PLATFORM_TEST_FONTS_CONF)
    list(APPEND props ENVIRONMENT_MODIFICATION "FONTCONFIG_FILE=set:${PLATFORM_TEST_FONTS_CONF}")
  endif()
  list(APPEND props ${S_PROPERTIES})
  set(prefix "")
  if(S_PREFIX)
    set(prefix "${S_PREFIX}")
  endif()
  gtest_discover_tests(${target} TEST_PREFIX "${prefix}" DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()
