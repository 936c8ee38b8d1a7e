# The Windows program under Wine, included by this folder's CMakeLists.txt in
# cross builds (scripts/test-windows.sh runs them with one Wine prefix):
#   scene_program_wine_test        on Xvfb: refusals, no display, drawing, keys, close
#   scene_program_wine_modes_test  on Xorg with the dummy driver: the mode while
#                                  running and the desktop's mode after the end
# wine_probe is a small Windows program of these tests: it lists the display
# modes as Wine reports them, sends the close request, reads and closes a
# message box, and makes a Fatal report through the shell.
add_executable(wine_probe wine_probe.cpp)
target_link_libraries(wine_probe PRIVATE shell)

set(WINE_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR})
add_test(NAME scene_program_wine_test
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/with-xvfb.sh
          bash ${WINE_TEST_DIR}/program_wine_test.sh $<TARGET_FILE:planet_demo> $<TARGET_FILE:wine_probe>)
add_test(NAME scene_program_wine_modes_test
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/with-xorg-dummy.sh
          ${PROJECT_SOURCE_DIR}/tests/platform/modes_xorg_dummy.conf
          bash ${WINE_TEST_DIR}/program_wine_modes_test.sh $<TARGET_FILE:planet_demo> $<TARGET_FILE:wine_probe>)
# One Wine desktop at a time: the prefix's desktop lives on the display of the
# program that brought it up, so these run one after the other and after the
# test programs without a display (label wine_desktop; scripts/test-windows.sh
# runs them in a second pass). Status 77 is a skip (no Xorg here).
set_tests_properties(scene_program_wine_test scene_program_wine_modes_test PROPERTIES
  ENVIRONMENT "LP_NUM_THREADS=2" TIMEOUT 300 RESOURCE_LOCK wine_desktop SKIP_RETURN_CODE 77)
set_tests_properties(scene_program_wine_test PROPERTIES LABELS "wine_desktop;wine;cross;display")
set_tests_properties(scene_program_wine_modes_test PROPERTIES LABELS "wine_desktop;wine;cross;xorg")
