# Display-mode tests, included by this folder's CMakeLists.txt.
#   modes_unit_test        the watcher's configuration text, the close signals
#   modes_lookup_test      where the watcher is taken from, and where not
#   modes_no_display_test  every call without an X server
#   modes_xvfb_test        enumeration and CDS_TEST on Xvfb (0 Hz modes)
#   modes_screens_test     a server without RandR, and a screen turned left
#                          (Xephyr): the modes seen, changed and put back
#   modes_xorg_test        real mode changes on Xorg with the dummy driver,
#                          and the mode coming back however a program ends
#   modes_desktop_test     the shell on desktops as users have them: two
#                          monitors, a server that prefers 120 Hz, closed
#                          streams, a watcher that cannot start or dies,
#                          ignored signals, the server going away
#   modes_safety_test      monitors switched on or off while the program
#                          runs, a standard error without reader, watchers
#                          that never say ready, end at once or say ready and
#                          end, the server going away while the watcher connects
set(MODES_WITH_XORG_DUMMY ${CMAKE_SOURCE_DIR}/tests/support/with-xorg-dummy.sh)
set(MODES_XORG_CONFIG ${CMAKE_CURRENT_SOURCE_DIR}/modes_xorg_dummy.conf)

add_executable(modes_unit_test modes_unit_test.cpp)
add_dependencies(modes_unit_test platform_test_watcher)
target_link_libraries(modes_unit_test PRIVATE platform_linux GTest::gtest GTest::gtest_main)
add_test(NAME platform_modes_unit_test COMMAND modes_unit_test)

add_executable(modes_lookup_test modes_lookup_test.cpp)
target_link_libraries(modes_lookup_test PRIVATE platform_linux GTest::gtest GTest::gtest_main)
add_test(NAME platform_modes_lookup_test COMMAND modes_lookup_test)
set_tests_properties(platform_modes_lookup_test PROPERTIES TIMEOUT 60 LABELS planet)

add_executable(modes_no_display_test modes_no_display_test.cpp)
add_dependencies(modes_no_display_test platform_test_watcher)
target_link_libraries(modes_no_display_test PRIVATE platform_linux GTest::gtest GTest::gtest_main)
add_test(NAME platform_modes_no_display_test COMMAND modes_no_display_test)

add_executable(modes_xvfb_test modes_xvfb_test.cpp)
add_dependencies(modes_xvfb_test platform_test_watcher)
target_link_libraries(modes_xvfb_test PRIVATE platform_linux GTest::gtest GTest::gtest_main)
add_test(NAME platform_modes_xvfb_test COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh
  $<TARGET_FILE:modes_xvfb_test>)

# A server without RandR, and a screen turned left on Xephyr nested on Xvfb.
add_executable(modes_screens_test modes_screens_test.cpp)
add_dependencies(modes_screens_test platform_test_watcher)
target_link_libraries(modes_screens_test PRIVATE platform_linux GTest::gtest GTest::gtest_main X11::Xrandr)
add_test(NAME platform_modes_without_randr_test COMMAND env XVFB_ARGS=-extension\ RANDR
  ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh $<TARGET_FILE:modes_screens_test> --gtest_filter=ScreenOnly.*)
add_test(NAME platform_modes_rotated_test COMMAND env XVFB_SCREEN=1280x1280x24 XEPHYR_ROTATE=left
  ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh ${CMAKE_SOURCE_DIR}/tests/support/with-xephyr.sh
  $<TARGET_FILE:modes_screens_test> --gtest_filter=Rotated.*)
# Without Xephyr the rotated case counts as skipped (77).
set_tests_properties(platform_modes_without_randr_test platform_modes_rotated_test PROPERTIES
  TIMEOUT 120 ENVIRONMENT "LP_NUM_THREADS=2" SKIP_RETURN_CODE 77)

# Programs the Xorg tests start: one that sets 100 Hz and ends a given way,
# and the shell itself with its default handlers.
add_executable(modes_child modes_child.cpp)
add_dependencies(modes_child platform_test_watcher)
target_link_libraries(modes_child PRIVATE platform_linux)

add_executable(modes_xorg_test modes_xorg_test.cpp)
add_dependencies(modes_xorg_test platform_test_watcher)
target_link_libraries(modes_xorg_test PRIVATE platform_linux GTest::gtest gtest_main_skips
  X11::Xtst X11::Xrandr)
target_compile_definitions(modes_xorg_test PRIVATE MODES_CHILD_PATH="$<TARGET_FILE:modes_child>")
add_dependencies(modes_xorg_test modes_child)
if(TARGET shell)
  add_executable(modes_shell_child modes_shell_child.cpp)
  target_link_libraries(modes_shell_child PRIVATE shell platform_linux)
  add_dependencies(modes_shell_child platform_test_watcher)
  target_compile_definitions(modes_xorg_test PRIVATE MODES_SHELL_CHILD_PATH="$<TARGET_FILE:modes_shell_child>")
  add_dependencies(modes_xorg_test modes_shell_child)
endif()
add_test(NAME platform_modes_xorg_test COMMAND ${MODES_WITH_XORG_DUMMY} ${MODES_XORG_CONFIG}
  $<TARGET_FILE:modes_xorg_test>)

set_tests_properties(platform_modes_unit_test platform_modes_no_display_test platform_modes_xvfb_test
  platform_modes_xorg_test PROPERTIES TIMEOUT 180 ENVIRONMENT "LP_NUM_THREADS=2")
# Only one test at a time drives a real Xorg's modes from this tree.
# Without such an Xorg (not root, no dummy driver) every case skips and the
# program exits 77: CTest reports the entry as skipped.
set_tests_properties(platform_modes_xorg_test PROPERTIES RESOURCE_LOCK xorg_dummy_modes SKIP_RETURN_CODE 77)
set_tests_properties(platform_modes_unit_test platform_modes_no_display_test PROPERTIES LABELS planet)
set_tests_properties(platform_modes_xvfb_test PROPERTIES LABELS display)
set_tests_properties(platform_modes_xorg_test PROPERTIES LABELS xorg)

# The same server, but preferring (and starting at) 1024x768 at 120 Hz: the
# first mode of the Modes line is the preferred one.
file(READ ${MODES_XORG_CONFIG} MODES_XORG_CONFIG_TEXT)
string(REPLACE "Modes \"1024x768_60\" \"1024x768_75\" \"1024x768_100\" \"1024x768_120\""
  "Modes \"1024x768_120\" \"1024x768_60\" \"1024x768_75\" \"1024x768_100\""
  MODES_XORG_CONFIG_120 "${MODES_XORG_CONFIG_TEXT}")
if(MODES_XORG_CONFIG_120 STREQUAL MODES_XORG_CONFIG_TEXT)
  message(FATAL_ERROR "modes_xorg_dummy.conf: its Modes line changed; update modes.cmake")
endif()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/modes_xorg_dummy_120.conf "${MODES_XORG_CONFIG_120}")

# The same server, but a second monitor (DUMMY1) that lists 1024x768 at 60 Hz
# alone: its own Monitor section, which the dummy driver takes by output name
# (DUMMY0 named too: once one output is named, a probe leaves the others bare).
string(REPLACE "    VideoRam 16384\nEndSection"
  "    VideoRam 16384\n    Option \"Monitor-DUMMY0\" \"monitor\"\n    Option \"Monitor-DUMMY1\" \"monitor60\"\nEndSection"
  MODES_XORG_CONFIG_OTHER60 "${MODES_XORG_CONFIG_TEXT}")
string(REPLACE "Section \"Screen\""
  "Section \"Monitor\"\n    Identifier \"monitor60\"\n    HorizSync 47.5-47.85\n    VertRefresh 59.5-60.0\n    Modeline \"1024x768_60\"   63.50  1024 1072 1176 1328  768 771 775 798 -hsync +vsync\nEndSection\n\nSection \"Screen\""
  MODES_XORG_CONFIG_OTHER60 "${MODES_XORG_CONFIG_OTHER60}")
if(NOT MODES_XORG_CONFIG_OTHER60 MATCHES "Monitor-DUMMY1" OR NOT MODES_XORG_CONFIG_OTHER60 MATCHES "monitor60\"\n")
  message(FATAL_ERROR "modes_xorg_dummy.conf: its Device or Screen section changed; update modes.cmake")
endif()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/modes_xorg_dummy_other60.conf "${MODES_XORG_CONFIG_OTHER60}")

if(TARGET modes_shell_child)
  add_executable(modes_desktop_test modes_desktop_test.cpp)
  add_dependencies(modes_desktop_test platform_test_watcher modes_shell_child)
  target_link_libraries(modes_desktop_test PRIVATE platform_linux GTest::gtest gtest_main_skips
    X11::Xtst X11::Xrandr)
  target_compile_definitions(modes_desktop_test PRIVATE MODES_SHELL_CHILD_PATH="$<TARGET_FILE:modes_shell_child>")
  # The server-end case stops its server, so it has one of its own.
  add_test(NAME platform_modes_desktop_test COMMAND ${MODES_WITH_XORG_DUMMY} ${MODES_XORG_CONFIG}
    $<TARGET_FILE:modes_desktop_test> --gtest_filter=-*Preferred*:*ServerThatGoesAway*:*OtherAt60Only*:*Unprobed*)
  add_test(NAME platform_modes_other_60_test COMMAND ${MODES_WITH_XORG_DUMMY}
    ${CMAKE_CURRENT_BINARY_DIR}/modes_xorg_dummy_other60.conf $<TARGET_FILE:modes_desktop_test>
    --gtest_filter=*OtherAt60Only*)
  # Alone on its server: the other monitor must be one the server has never probed lit.
  add_test(NAME platform_modes_other_unprobed_test COMMAND ${MODES_WITH_XORG_DUMMY}
    ${CMAKE_CURRENT_BINARY_DIR}/modes_xorg_dummy_other60.conf $<TARGET_FILE:modes_desktop_test>
    --gtest_filter=*Unprobed*)
  add_test(NAME platform_modes_preferred_120_test COMMAND ${MODES_WITH_XORG_DUMMY}
    ${CMAKE_CURRENT_BINARY_DIR}/modes_xorg_dummy_120.conf $<TARGET_FILE:modes_desktop_test> --gtest_filter=*Preferred*)
  add_test(NAME platform_modes_server_end_test COMMAND ${MODES_WITH_XORG_DUMMY} ${MODES_XORG_CONFIG}
    $<TARGET_FILE:modes_desktop_test> --gtest_filter=*ServerThatGoesAway*)
  set_tests_properties(platform_modes_desktop_test platform_modes_preferred_120_test platform_modes_server_end_test
    platform_modes_other_60_test platform_modes_other_unprobed_test
    PROPERTIES TIMEOUT 180 ENVIRONMENT "LP_NUM_THREADS=2" RESOURCE_LOCK xorg_dummy_modes SKIP_RETURN_CODE 77
    LABELS xorg)
endif()

if(TARGET modes_shell_child)
  add_executable(modes_safety_test modes_safety_test.cpp)
  add_dependencies(modes_safety_test platform_test_watcher modes_shell_child)
  target_link_libraries(modes_safety_test PRIVATE platform_linux GTest::gtest gtest_main_skips
    X11::Xtst X11::Xrandr)
  target_compile_definitions(modes_safety_test PRIVATE MODES_SHELL_CHILD_PATH="$<TARGET_FILE:modes_shell_child>")
  # The server-end case stops its server, so it has one of its own.
  add_test(NAME platform_modes_safety_test COMMAND ${MODES_WITH_XORG_DUMMY} ${MODES_XORG_CONFIG}
    $<TARGET_FILE:modes_safety_test> --gtest_filter=-*ServerThatGoesAway*)
  add_test(NAME platform_modes_safety_server_end_test COMMAND ${MODES_WITH_XORG_DUMMY} ${MODES_XORG_CONFIG}
    $<TARGET_FILE:modes_safety_test> --gtest_filter=*ServerThatGoesAway*)
  set_tests_properties(platform_modes_safety_test platform_modes_safety_server_end_test
    PROPERTIES TIMEOUT 180 ENVIRONMENT "LP_NUM_THREADS=2" RESOURCE_LOCK xorg_dummy_modes SKIP_RETURN_CODE 77
    LABELS xorg)
endif()

# The installed layout, and the installed program finding its watcher.
if(TARGET planet_demo)
  add_test(NAME platform_install_test COMMAND ${MODES_WITH_XORG_DUMMY} ${MODES_XORG_CONFIG}
    bash ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh ${CMAKE_BINARY_DIR})
  # Without such an Xorg only the layout is checked, and the entry counts as skipped (77).
  set_tests_properties(platform_install_test PROPERTIES TIMEOUT 180 ENVIRONMENT "LP_NUM_THREADS=2"
    RESOURCE_LOCK xorg_dummy_modes SKIP_RETURN_CODE 77 LABELS xorg)
endif()
