# kolvex_add_gtest(NAME <name> SOURCES <files...> LIBS <targets...> TIER <tier>)
# Builds one GoogleTest executable and registers each of its tests with CTest, labelled with
# its tier:
#   core  no window and no simulator process (seconds; run it after every change:
#         ctest --test-dir build -L core)
#   sim   against the simulator `kolvex-sim`
#   gui   the real panels, offscreen (with or without the simulator)
#   slow  the fault matrix, the pulled cable, the kill tests, the protocol's real time-outs
# Every test runs with the offscreen Qt platform so GUI code never needs a display.
function(kolvex_add_gtest)
  cmake_parse_arguments(ARG "" "NAME;TIER" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIER MATCHES "^(core|sim|gui|slow)$")
    message(FATAL_ERROR "kolvex_add_gtest(${ARG_NAME}): TIER must be core, sim, gui or slow")
  endif()
  # Without the simulator only the core tier can run. On Windows the sim tier runs against
  # kolvex-sim.exe; the window's tests and the slow ones stay with the Linux build.
  if(NOT TARGET kolvex-sim AND NOT ARG_TIER STREQUAL "core")
    return()
  endif()
  if(WIN32 AND NOT ARG_TIER MATCHES "^(core|sim)$")
    return()
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Compiled as a unity build (KolvexBuildSpeed.cmake).
  set_target_properties(${ARG_NAME} PROPERTIES KOLVEX_TEST ON)
  include(GoogleTest)
  # A Windows test under wine starts the simulator by its Windows path: wine shows the host's
  # root as drive Z:.
  set(kolvex_sim_drive "")
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(kolvex_sim_drive "Z:")
  endif()
  if(TARGET kolvex-sim)
    gtest_discover_tests(${ARG_NAME}
      DISCOVERY_MODE PRE_TEST
      # Two single-valued properties: a ";" inside ENVIRONMENT would be split into two
      # properties.
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 ENVIRONMENT_MODIFICATION "KOLVEX_SIM=set:${kolvex_sim_drive}$<TARGET_FILE:kolvex-sim>"
                 LABELS ${ARG_TIER}
                 TIMEOUT 120)
    # Integration tests start the simulator; make sure it is built with them.
    add_dependencies(${ARG_NAME} kolvex-sim)
  else()
    gtest_discover_tests(${ARG_NAME}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 LABELS ${ARG_TIER}
                 TIMEOUT 120)
  endif()
endfunction()
