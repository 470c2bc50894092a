# The layout check (cmake/CheckLayers.cmake) on a tree with one fault of each kind (tests/fixtures/layers):
# it must fail and name each of them, and nothing that the rules allow.
#   cmake -DCHECK=<the check> -DFIXTURE=<the tree> -P CheckLayersTests.cmake
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${FIXTURE} -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(expected
  "detail/ reached from outside platform/b/: platform/a/A.cpp includes platform/b/detail/Inner.h\n"
  "platform/ includes foundation/, a layer above it: platform/a/A.cpp includes foundation/Found.h\n"
  "services/one/ includes services/two/ (the services share only through services/common/): services/one/One.h includes services/two/Two.h\n"
  "services/two/ includes services/one/ (the services share only through services/common/): services/two/Two.h includes services/one/One.h\n"
  "folders that include each other in services/: one -> two -> one (one -> two: services/one/One.h includes services/two/Two.h)\n"
  "folders that include each other in services/: two -> one -> two (two -> one: services/two/Two.h includes services/one/One.h)\n"
  "folders that include each other in the top level: foundation -> platform -> foundation (foundation -> platform: foundation/Found.h includes platform/a/A.h)\n"
  "folders that include each other in the top level: platform -> foundation -> platform (platform -> foundation: platform/a/A.cpp includes foundation/Found.h)\n"
  "8 include(s) break the layout's rules (9 files checked)")
set(failures)
if(result EQUAL 0)
  list(APPEND failures "the check passed")
endif()
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    list(APPEND failures "missing: ${line}")
  endif()
endforeach()
string(REGEX MATCHALL "[^\n]*(B\\.cpp|BTests\\.cpp|Shared\\.h|tree\\.h|vector)[^\n]*" allowed "${output}")
if(allowed)
  list(APPEND failures "named what the rules allow: ${allowed}")
endif()
if(failures)
  message(FATAL_ERROR "The layout check on ${FIXTURE}:\n${failures}\nIts output:\n${output}")
endif()
message("The layout check names each fault of ${FIXTURE}.")
