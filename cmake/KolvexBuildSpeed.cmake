# Compile-time measures for every target of the tree. They are applied in one pass after the
# top-level CMakeLists.txt is read to its end, so a target added in any folder gets them without
# a line of its own:
#
#  - Precompiled headers (KOLVEX_PCH). Most of a compile here is Qt's, QCustomPlot's and
#    GoogleTest's headers parsed again for every file. Every target compiled the same way shares
#    one precompiled header (REUSE_FROM) made by a small host target: one per directory option
#    set (the tests folder has its own) and per kind of target. The kinds follow what a target
#    links, directly or through other targets: Qt Core only, Qt Widgets (the widget headers
#    added), Qt Widgets and QCustomPlot (its header and its usage requirements added: a
#    QCustomPlot built as a library elsewhere, as in the Windows build, has its header in a
#    folder of its own and a define that its header tests), and any of them or neither with
#    GoogleTest. A core target so never sees a widget header, nor a widget target a plot
#    header it was not given. A target with compile options of its own (the fuzz targets) is left
#    alone: a precompiled header is only valid for the options it was made with.
#  - lld as the linker where it is installed (KOLVEX_LLD): the GNU linker took most of a
#    second for each of the many test executables, debug information and sanitizer runtime
#    included.
#  - Unity builds (KOLVEX_UNITY): the test executables always, every target in the sanitizer
#    build, where every file instruments and optimises the same inline Qt and standard-library
#    code again. A source that cannot share a compile with its neighbours (two file-local
#    helpers, or two types, of one name) is marked SKIP_UNITY_BUILD_INCLUSION beside its
#    target, with the reason.
#
# The host's defines must be ones every user of its header has, since GCC rejects a precompiled
# header made with a macro the user lacks: hosts take Qt's and GoogleTest's usage requirements
# only from the module every user of that kind links (Qt6::Core, Qt6::Widgets, QCustomPlot with
# the QtPrintSupport it links, GTest::gtest).

option(KOLVEX_PCH "Precompile the Qt, QCustomPlot and GoogleTest headers, shared across targets" ON)
option(KOLVEX_UNITY "Unity builds for the tests, and for every target in the sanitizer build" ON)
# 8 leaves the largest targets (a dozen sources) two compiles that can run side by side on two
# cores, rather than one long one at the end of the build.
set(KOLVEX_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity compile")

option(KOLVEX_LLD "Link with lld when it is installed" ON)
if(KOLVEX_LLD AND NOT CMAKE_CROSSCOMPILING)
  find_program(KOLVEX_LD_LLD ld.lld)
  if(KOLVEX_LD_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld KOLVEX_LINKER_LLD_WORKS)
    if(KOLVEX_LINKER_LLD_WORKS)
      add_link_options(-fuse-ld=lld)
    endif()
  endif()
endif()

set(kolvex_pch_std <algorithm> <array> <cstdint> <cstdio> <cstring> <functional> <memory>
                   <string> <vector>)
set(kolvex_pch_qt <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QObject>
                  <QRegularExpression> <QString> <QStringList> <QTemporaryDir> <QTimer>)
set(kolvex_pch_widgets <QApplication> <QCheckBox> <QComboBox> <QDoubleSpinBox> <QLabel>
                       <QLineEdit> <QPlainTextEdit> <QPushButton> <QSpinBox> <QTableWidget>
                       <QTabWidget> <QWidget>)
set(kolvex_pch_plot <qcustomplot.h>)
set(kolvex_pch_gtest <gtest/gtest.h> <gmock/gmock.h>)

# kolvex_link_closure(<target> <out>): every target <target> links, directly or through others
# (imported ones included).
function(kolvex_link_closure target out)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
    endif()
    get_target_property(type ${t} TYPE)
    set(props INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(imported ${t} IMPORTED)
      if(NOT imported)
        list(APPEND props LINK_LIBRARIES)
      endif()
    endif()
    foreach(prop IN LISTS props)
      get_target_property(libs ${t} ${prop})
      foreach(lib IN LISTS libs)
        # $<LINK_ONLY:x> and the like: the target name is what matters here.
        string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" lib "${lib}")
        if(TARGET "${lib}")
          list(APPEND todo ${lib})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The host of the precompiled header for targets of one kind compiled with <options>; made on
# first use.
function(kolvex_pch_host kind options out)
  string(SHA1 hash "${kind}|${options}")
  string(SUBSTRING ${hash} 0 8 hash)
  string(REPLACE ";" "_" kind_name "${kind}")
  set(host kolvex_pch_${kind_name}_${hash})
  if(NOT TARGET ${host})
    set(stub ${CMAKE_BINARY_DIR}/kolvex_pch/${host}.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "// Host of a shared precompiled header.\n")
    add_library(${host} OBJECT ${stub})
    set_target_properties(${host} PROPERTIES COMPILE_OPTIONS "${options}" AUTOMOC OFF
                                             UNITY_BUILD OFF EXCLUDE_FROM_ALL ON)
    set(headers ${kolvex_pch_std})
    if("qt" IN_LIST kind)
      target_link_libraries(${host} PRIVATE Qt6::Core)
      list(APPEND headers ${kolvex_pch_qt})
    endif()
    if("widgets" IN_LIST kind)
      target_link_libraries(${host} PRIVATE Qt6::Widgets)
      list(APPEND headers ${kolvex_pch_widgets})
    endif()
    if("plot" IN_LIST kind)
      target_link_libraries(${host} PRIVATE QCustomPlotQt6::QCustomPlotQt6)
      list(APPEND headers ${kolvex_pch_plot})
    endif()
    if("gtest" IN_LIST kind)
      target_link_libraries(${host} PRIVATE GTest::gtest)
      list(APPEND headers ${kolvex_pch_gtest})
    endif()
    target_precompile_headers(${host} PRIVATE ${headers})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # Without a time stamp inside, a header made again from the same input is the same file,
      # so ccache can hit on the compiles that use it.
      target_compile_options(${host} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endif()
  set(${out} ${host} PARENT_SCOPE)
endfunction()

function(kolvex_speed_up_target target)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(imported OR aliased OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  if(target MATCHES "^kolvex_pch_")
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  # A target with options of its own, read before any are added here.
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_property(dir_options DIRECTORY ${dir} PROPERTY COMPILE_OPTIONS)
  if(NOT options)
    set(options)
  endif()
  set(own_options FALSE)
  if(NOT "${options}" STREQUAL "${dir_options}")
    set(own_options TRUE)
  endif()

  get_target_property(test ${target} KOLVEX_TEST)
  if(KOLVEX_UNITY AND (test OR KOLVEX_SANITIZE))
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                               UNITY_BUILD_BATCH_SIZE ${KOLVEX_UNITY_BATCH_SIZE})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # In a unity compile every source is an included file, and GCC takes a class in the
      # anonymous namespace used by another class there (a test fixture and its tests) for one
      # that a header would give several compiles.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()

  if(NOT KOLVEX_PCH)
    return()
  endif()
  get_target_property(own_headers ${target} PRECOMPILE_HEADERS)
  get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
  if(own_headers OR reused OR disabled)
    return()
  endif()
  if(own_options)
    return()
  endif()
  kolvex_link_closure(${target} closure)
  set(kind)
  if(Qt6::Core IN_LIST closure)
    list(APPEND kind qt)
  endif()
  if(Qt6::Widgets IN_LIST closure)
    list(APPEND kind widgets)
    if(QCustomPlotQt6::QCustomPlotQt6 IN_LIST closure)
      list(APPEND kind plot)
    endif()
  endif()
  if(GTest::gtest IN_LIST closure)
    list(APPEND kind gtest)
  endif()
  if(NOT kind)
    return()
  endif()
  kolvex_pch_host("${kind}" "${options}" host)
  target_precompile_headers(${target} REUSE_FROM ${host})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # ccache hashes the precompiled header only when it sees it in the preprocessed output.
    target_compile_options(${target} PRIVATE -fpch-preprocess)
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      # GCC before 13 drops the "#pragma GCC diagnostic" of a precompiled header's own files,
      # so the warnings that libstdc++ and Qt turn off around their inline string and
      # container code come back, as false alarms on our calls into it. These three are only
      # given after inlining; the clang build still warns about constant indexes out of bounds,
      # and AddressSanitizer checks every access at run time.
      target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow
                                               -Wno-stringop-overread)
    endif()
  endif()
endfunction()

function(kolvex_speed_up_directory dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    kolvex_speed_up_target(${t})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kolvex_speed_up_directory(${sub})
  endforeach()
endfunction()

function(kolvex_speed_up_build)
  kolvex_speed_up_directory(${PROJECT_SOURCE_DIR})
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kolvex_speed_up_build)
