# kv_add_test(NAME [GUI] SOURCES ... LIBS ...): one GoogleTest program, one ctest entry.
# GUI tests get a QApplication on the offscreen platform; every test gets its own configuration
# folder (KVPRO_CONFIG_DIR) and the build tree's data folder.
function(kv_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE kv_gui_test_main Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE kv_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock kv_warnings)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KVPRO_DATA_DIR=${KV_DATA_DIR};KV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
