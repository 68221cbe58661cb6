# One static library per layer. Sources are collected per folder so that adding a
# file to a layer needs no edit here; the include root is src/ for every layer.
function(morvel_layer name)
  cmake_parse_arguments(L "" "EXCLUDE" "DIRS;DEPS" ${ARGN})
  set(srcs "")
  foreach(dir IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  if(L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  else()
    # A layer that has no sources yet is a header-only interface.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

# Test executable of one layer: every *_test.cpp below tests/<dir>.
#   DEPS         libraries it links
#   LABELS       CTest labels of every test in it ("threads": see below)
#   ENVIRONMENT  pairs REGEX VAR=VALUE: the tests whose names (Suite.Test) match
#                REGEX run with VAR=VALUE in their environment
function(morvel_test_exe name dir)
  cmake_parse_arguments(T "" "" "DEPS;LABELS;ENVIRONMENT" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT found)
    return()
  endif()
  add_executable(${name} ${found})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MORVEL_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  # Labels and environments are set by a file CTest reads after the discovered
  # tests: passed through the discovery's PROPERTIES, a list of labels would lose
  # all but one, and the discovery knows no per-test properties.
  set(props "")
  if(T_LABELS)
    string(APPEND props "set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS [==[${T_LABELS}]==])\n")
  endif()
  list(LENGTH T_ENVIRONMENT count)
  math(EXPR odd "${count} % 2")
  if(odd)
    message(FATAL_ERROR "morvel_test_exe(${name}): ENVIRONMENT takes pairs REGEX VAR=VALUE")
  endif()
  if(T_ENVIRONMENT)
    # CTest knows set_tests_properties but not set_property: each test's whole
    # environment is gathered first and set once.
    string(APPEND props "foreach(test IN LISTS ${name}_TESTS)\n  set(env \"\")\n")
    while(T_ENVIRONMENT)
      list(POP_FRONT T_ENVIRONMENT regex assignment)
      string(APPEND props
             "  if(test MATCHES [==[${regex}]==])\n"
             "    list(APPEND env [==[${assignment}]==])\n"
             "  endif()\n")
    endwhile()
    string(APPEND props
           "  if(env)\n"
           "    set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"\${env}\")\n"
           "  endif()\n"
           "endforeach()\n")
  endif()
  if(props)
    set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${props_file} "if(${name}_TESTS)\n${props}endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
  endif()
  # The label "threads" also puts the executable in the ThreadSanitizer pass:
  # the tsan preset builds the target thread_tests (tests/CMakeLists.txt) and
  # runs the tests with that label.
  if("threads" IN_LIST T_LABELS)
    add_dependencies(thread_tests ${name})
  endif()
endfunction()
