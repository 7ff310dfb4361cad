# One static library per layer of src/, made of every .cpp file in its folder. A layer with no
# sources yet is an interface library, so the layers above it keep linking.
function(tessarine_layer target)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} ${scope} ${ARGN})
endfunction()

# One test executable per test folder, linking the layer it tests, with the folder's CTest label.
# Extra arguments are test properties (for example FIXTURES_REQUIRED library_home).
function(tessarine_tests label layer)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${label} ${sources})
  target_link_libraries(test_${label} PRIVATE ${layer} tessarine_testsupport GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  gtest_discover_tests(test_${label} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label} ${ARGN})
endfunction()
