# Build conventions shared by every layer.
#
# A layer is one static library (tarvolin_<layer>) made of the sub-folders below it: each sub-folder
# that has a CMakeLists.txt is added automatically and lists its own sources with
# target_sources(tarvolin_<layer> PRIVATE ...). The tests mirror this with one executable per layer.

add_library(tarvolin_options INTERFACE)
target_compile_options(tarvolin_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
# A unity batch includes the sources like headers, and GCC then reports every type from a source's
# anonymous namespace used by a non-local definition (a coroutine frame, a lambda's closure) as if a
# header had leaked it; within one source file that use is sound.
target_compile_options(tarvolin_options INTERFACE -Wno-subobject-linkage)
if(TARVOLIN_WERROR)
  target_compile_options(tarvolin_options INTERFACE -Werror)
endif()
if(TARVOLIN_CI_BUILD)
  target_compile_options(tarvolin_options INTERFACE -g1)
endif()
# Sanitizer builds stop at the first address or undefined-behaviour fault (no recovery), keep frame
# pointers for readable stacks, and compile with -O1 and line tables only: about a third faster to build
# than the default, with file and line in every report.
if(TARVOLIN_SANITIZE STREQUAL "address")
  # The instrumentation misleads GCC's flow analysis into "may be used uninitialized" reports inside the
  # standard library (std::regex's states), so that warning is off in this build only.
  # The test code (targets with the TARVOLIN_TEST_CODE property) is checked by AddressSanitizer only: the
  # undefined-behaviour checks there would nearly double its build time and see only the tests' own
  # arithmetic, while the layers under test keep both.
  set(checks "address$<$<NOT:$<BOOL:$<TARGET_PROPERTY:TARVOLIN_TEST_CODE>>>:$<COMMA>undefined>")
  target_compile_options(tarvolin_options INTERFACE -fsanitize=${checks} -fno-sanitize-recover=all
                         -fno-omit-frame-pointer -O1 -g1 -Wno-maybe-uninitialized)
  target_link_options(tarvolin_options INTERFACE -fsanitize=address,undefined)
elseif(TARVOLIN_SANITIZE STREQUAL "thread")
  target_compile_options(tarvolin_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
  target_link_options(tarvolin_options INTERFACE -fsanitize=thread)
elseif(NOT TARVOLIN_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TARVOLIN_SANITIZE must be address, thread or empty")
endif()

set(TARVOLIN_EMPTY_SOURCE "${CMAKE_BINARY_DIR}/tarvolin_empty.cpp")
file(WRITE "${TARVOLIN_EMPTY_SOURCE}" "// placeholder so that a layer without sources yet still builds\n")

# tarvolin_add_subfolders(): add_subdirectory for every direct sub-folder holding a CMakeLists.txt.
function(tarvolin_add_subfolders)
  file(GLOB lists CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(dir "${list_file}" DIRECTORY)
    add_subdirectory("${dir}")
  endforeach()
endfunction()

# tarvolin_add_layer(name DEPENDS lower layers...): the layer library and its sub-folders.
function(tarvolin_add_layer name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_library(tarvolin_${name} STATIC "${TARVOLIN_EMPTY_SOURCE}")
  target_include_directories(tarvolin_${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(tarvolin_${name} PUBLIC tarvolin_options ${ARG_DEPENDS})
  tarvolin_add_subfolders()
endfunction()

# tarvolin_link_markup_types(target layers...): links every object of the layers' libraries, so the
# markup types they register next to each type (in static initialisers) exist even where no code
# names them, as when a markup file is the only user of a control.
function(tarvolin_link_markup_types target)
  foreach(layer IN LISTS ARGN)
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:tarvolin_${layer}>"
                        "LINKER:--no-whole-archive")
    add_dependencies(${target} tarvolin_${layer})
  endforeach()
endfunction()

# tarvolin_add_sanitizer_options(target): in a sanitizer build, the sanitizers' default options and
# suppression files built into the executable `target` (a test executable, or a program the tests run).
function(tarvolin_add_sanitizer_options target)
  if(TARVOLIN_SANITIZE)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/SanitizerOptions.cpp")
    target_compile_definitions(${target} PRIVATE
      TARVOLIN_SANITIZER_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/sanitizers")
  endif()
endfunction()

# tarvolin_add_layer_tests(name): one GoogleTest executable per layer, registered with CTest.
function(tarvolin_add_layer_tests name)
  add_executable(tarvolin_${name}_tests "${TARVOLIN_EMPTY_SOURCE}")
  set_target_properties(tarvolin_${name}_tests PROPERTIES TARVOLIN_TEST_CODE ON)
  target_link_libraries(tarvolin_${name}_tests PRIVATE tarvolin_${name} tarvolin_testsupport)
  if(name STREQUAL "ui")
    tarvolin_link_markup_types(tarvolin_${name}_tests ui)
  elseif(name STREQUAL "services")
    tarvolin_link_markup_types(tarvolin_${name}_tests ui services)
  endif()
  tarvolin_add_sanitizer_options(tarvolin_${name}_tests)
  tarvolin_add_subfolders()
  if(TARVOLIN_SANITIZE OR TARVOLIN_CI_BUILD)
    # Under a sanitizer each process starts slowly, and CI runs every test anyway: there the suite runs in
    # a few shards, not a process per test (about a tenth of a second saved on each of a thousand tests).
    set(shards 4)
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}_shard${shard} COMMAND tarvolin_${name}_tests)
      set_tests_properties(${name}_shard${shard} PROPERTIES ENVIRONMENT
        "TARVOLIN_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    endforeach()
    return()
  endif()
  gtest_discover_tests(tarvolin_${name}_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TARVOLIN_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures")
endfunction()

# The application's package content (string resources and other read-only files installed with it) is
# gathered under TARVOLIN_PACKAGE_DIR in the build tree and installed to lib/tarvolin, apart from the
# person's data (share/tarvolin under the prefix ~/.local is the data folder).
set(TARVOLIN_PACKAGE_DIR "${CMAKE_BINARY_DIR}/package")
file(MAKE_DIRECTORY "${TARVOLIN_PACKAGE_DIR}")

# tarvolin_add_package_files(DESTINATION <folder in the package> FILES <files...>)
function(tarvolin_add_package_files)
  cmake_parse_arguments(ARG "" "DESTINATION" "FILES" ${ARGN})
  foreach(file IN LISTS ARG_FILES)
    get_filename_component(name "${file}" NAME)
    configure_file("${file}" "${TARVOLIN_PACKAGE_DIR}/${ARG_DESTINATION}/${name}" COPYONLY)
  endforeach()
  install(FILES ${ARG_FILES} DESTINATION "lib/tarvolin/${ARG_DESTINATION}")
endfunction()
