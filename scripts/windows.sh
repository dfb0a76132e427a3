#!/usr/bin/env bash
# Builds the Windows programs (kolvex-dodid.exe, kolvex-cli.exe, kolvex-sim.exe) with the
# MinGW-w64 cross compilers and packs them into an NSIS installer with a Start menu entry.
# Prints the installer's path as its last line.
#
# The third-party libraries are cross-built once into a cache folder outside the build tree and
# reused from there on later runs (delete a library's folder there to build it again):
#   KOLVEX_WINDOWS_CACHE   the cache (default: ~/.cache/kolvex-windows)
#   KOLVEX_QTSERIALPORT_SRC  an unpacked Qt Serial Port 6.4 source tree, used when the
#                          distribution's source package cannot be had
#   KOLVEX_WINDOWS_JOBS    parallel jobs of the builds (default 2)
# Sources come only from the distribution's source packages (apt-get source, which needs a
# deb-src line in the package sources) or from the folders named above; nothing else is
# downloaded. Takes about half an hour on two cores the first time, most of it Qt.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
cache="${KOLVEX_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kolvex-windows}"
jobs="${KOLVEX_WINDOWS_JOBS:-2}"
triple=x86_64-w64-mingw32
src="$cache/src"
qt="$cache/qt"
deps="$cache/deps"
work="$cache/work"
mkdir -p "$src" "$work" "$deps"

stage_started=0
stage() {
  local now
  now="$(date +%s)"
  if [ "$stage_started" != 0 ]; then echo "   ($((now - stage_started)) s)" >&2; fi
  stage_started="$now"
  [ $# -gt 0 ] && echo "== $*" >&2
  return 0
}
die() {
  echo "windows.sh: $*" >&2
  exit 1
}
quiet() {
  local log="$1"
  shift
  "$@" >"$log" 2>&1 || {
    tail -40 "$log" >&2
    die "failed, see $log"
  }
}

# --- Tools -------------------------------------------------------------------------------
need_packages=()
command -v "$triple-g++-posix" >/dev/null || need_packages+=(g++-mingw-w64-x86-64-posix mingw-w64)
command -v makensis >/dev/null || need_packages+=(nsis)
command -v wine >/dev/null || command -v wine64 >/dev/null || need_packages+=(wine64)
command -v pkg-config >/dev/null || need_packages+=(pkg-config)
command -v dpkg-source >/dev/null || need_packages+=(dpkg-dev)
[ -x /usr/lib/qt6/libexec/moc ] || need_packages+=(qt6-base-dev qt6-base-dev-tools)
if [ ${#need_packages[@]} -gt 0 ]; then
  stage "installing ${need_packages[*]}"
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y "${need_packages[@]}" >/dev/null
  else
    sudo apt-get install -y "${need_packages[@]}" >/dev/null
  fi
fi
gcc_dir="$(dirname "$("$triple-g++-posix" -print-libgcc-file-name)")"

wine_run="$cache/wine-run.sh"
toolchain="$cache/mingw-toolchain.cmake"
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple "$qt" "$deps")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR "$wine_run")
EOF
host_qt=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)

# Windows programs the build runs itself (the logo generator, the tests' listing) run under
# wine, in a wine prefix of their own, with the cross-built DLLs on their path.
cat >"$wine_run" <<EOF
#!/bin/sh
export WINEPREFIX="\${KOLVEX_WINEPREFIX:-$cache/wine}"
export WINEDEBUG="\${WINEDEBUG:--all}"
export WINEPATH="Z:$qt/bin;Z:$deps/bin;Z:/usr/$triple/lib;Z:$gcc_dir"
export QT_PLUGIN_PATH="$qt/plugins"
exec $(command -v wine64 || command -v wine) "\$@"
EOF
chmod +x "$wine_run"

# --- Sources -----------------------------------------------------------------------------
# The unpacked tree of a source package (first folder matching the pattern), fetched with
# apt-get source when it is not there yet. Empty when the package cannot be had.
source_tree() {
  local package="$1" pattern="$2" tree
  tree="$(find "$src" -maxdepth 1 -type d -name "$pattern" | sort | head -1)"
  if [ -z "$tree" ]; then
    (cd "$src" && apt-get source "$package" >"$work/source-$package.log" 2>&1) || true
    tree="$(find "$src" -maxdepth 1 -type d -name "$pattern" | sort | head -1)"
  fi
  echo "$tree"
}
need_source() {
  local package="$1" tree="$2"
  [ -n "$tree" ] || die "cannot get the source package $package with apt-get source (is there a \
deb-src line for the distribution?); see $work/source-$package.log"
}

# --- Qt ----------------------------------------------------------------------------------
if [ ! -f "$qt/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ]; then
  stage "Qt base (cross)"
  qtbase="$(source_tree qt6-base 'qt6-base-6*')"
  need_source qt6-base "$qtbase"
  rm -rf "$work/qtbase"
  # No tools, examples or tests: the host's Qt 6 runs moc, rcc and uic. Direct2D and tablet
  # events are off (the source package lacks a header they need), and so is everything the
  # programs do not use.
  quiet "$work/qtbase-configure.log" nice -n 19 cmake -G Ninja -S "$qtbase" -B "$work/qtbase" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$qt" "${host_qt[@]}" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF -DBUILD_WITH_PCH=ON \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF \
    -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_pkg_config=OFF -DFEATURE_openssl=OFF \
    -DFEATURE_zstd=OFF
  quiet "$work/qtbase-build.log" nice -n 19 cmake --build "$work/qtbase" --parallel "$jobs"
  quiet "$work/qtbase-install.log" cmake --install "$work/qtbase"
fi
if [ ! -f "$qt/lib/cmake/Qt6SerialPort/Qt6SerialPortConfig.cmake" ]; then
  stage "Qt Serial Port (cross)"
  serialport="${KOLVEX_QTSERIALPORT_SRC:-}"
  if [ -z "$serialport" ]; then
    serialport="$(source_tree qt6-serialport 'qt6-serialport-6*')"
    [ -n "$serialport" ] || die "the source package qt6-serialport cannot be had with apt-get \
source (see $work/source-qt6-serialport.log). Unpack a Qt Serial Port source of the same \
version as Qt base (6.4) and name its folder in KOLVEX_QTSERIALPORT_SRC."
  fi
  [ -f "$serialport/CMakeLists.txt" ] || die "$serialport holds no Qt Serial Port source tree"
  rm -rf "$work/serialport"
  quiet "$work/serialport-configure.log" nice -n 19 cmake -G Ninja -S "$serialport" \
    -B "$work/serialport" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_INSTALL_PREFIX="$qt" "${host_qt[@]}" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  quiet "$work/serialport-build.log" nice -n 19 cmake --build "$work/serialport" --parallel "$jobs"
  quiet "$work/serialport-install.log" cmake --install "$work/serialport"
fi

# --- OpenSSL (the TLS of MQTT) -----------------------------------------------------------
if [ ! -f "$deps/lib/libssl.dll.a" ]; then
  stage "OpenSSL (cross)"
  openssl="$(source_tree openssl 'openssl-3*')"
  need_source openssl "$openssl"
  rm -rf "$work/openssl"
  mkdir -p "$work/openssl"
  (
    cd "$work/openssl"
    quiet "$work/openssl-configure.log" nice -n 19 perl "$openssl/Configure" mingw64 \
      --cross-compile-prefix="$triple-" --prefix="$deps" --libdir=lib no-tests
    quiet "$work/openssl-build.log" nice -n 19 make -j"$jobs" build_libs
    quiet "$work/openssl-install.log" make install_dev
  )
fi

# --- libmosquitto ------------------------------------------------------------------------
if [ ! -f "$deps/lib/pkgconfig/libmosquitto.pc" ]; then
  stage "libmosquitto (cross)"
  mosquitto="$(source_tree mosquitto 'mosquitto-2*')"
  need_source mosquitto "$mosquitto"
  rm -rf "$work/mosquitto"
  # The client library only; the publisher drives it from the program's own event loop, so no
  # thread of its own.
  quiet "$work/mosquitto-configure.log" nice -n 19 cmake -G Ninja -S "$mosquitto" \
    -B "$work/mosquitto" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_PREFIX_PATH="$deps" -DOPENSSL_ROOT_DIR="$deps" \
    -DWITH_TLS=ON -DWITH_TLS_PSK=ON -DWITH_THREADING=OFF -DWITH_BROKER=OFF -DWITH_APPS=OFF \
    -DWITH_PLUGINS=OFF -DWITH_CJSON=OFF -DWITH_LIB_CPP=OFF -DWITH_STATIC_LIBRARIES=OFF \
    -DDOCUMENTATION=OFF -DWITH_SRV=OFF
  quiet "$work/mosquitto-build.log" nice -n 19 cmake --build "$work/mosquitto" --parallel "$jobs" \
    --target libmosquitto
  mkdir -p "$deps/include" "$deps/lib/pkgconfig" "$deps/bin"
  cp "$mosquitto/include/mosquitto.h" "$mosquitto/include/mqtt_protocol.h" "$deps/include/"
  cp "$work/mosquitto/lib/libmosquitto.dll" "$deps/bin/"
  cp "$work/mosquitto/lib/libmosquitto.dll.a" "$deps/lib/"
  cat >"$deps/lib/pkgconfig/libmosquitto.pc" <<EOF
prefix=$deps
Name: libmosquitto
Description: MQTT client library
Version: 2
Libs: -L\${prefix}/lib -lmosquitto
Cflags: -I\${prefix}/include
EOF
fi

# --- SQLite (the history's store) ----------------------------------------------------------
if [ ! -f "$deps/lib/libsqlite3.dll.a" ]; then
  stage "SQLite (cross)"
  sqlite="$(source_tree sqlite3 'sqlite3-3*')"
  need_source sqlite3 "$sqlite"
  command -v tclsh >/dev/null || die "the SQLite amalgamation needs tclsh (apt-get install tcl)"
  rm -rf "$work/sqlite"
  mkdir -p "$work/sqlite" "$deps/include" "$deps/lib" "$deps/bin"
  # The source package is SQLite's full tree; its host build writes the single-file
  # amalgamation, which the cross compiler then turns into one DLL with its import library.
  (
    cd "$work/sqlite"
    quiet "$work/sqlite-configure.log" nice -n 19 "$sqlite/configure" --disable-tcl
    quiet "$work/sqlite-amalgamation.log" nice -n 19 make sqlite3.c
    quiet "$work/sqlite-build.log" nice -n 19 "$triple-gcc-posix" -O2 -shared \
      -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 \
      -DSQLITE_ENABLE_RTREE -o libsqlite3-0.dll sqlite3.c \
      -Wl,--out-implib,libsqlite3.dll.a
  )
  cp "$work/sqlite/sqlite3.h" "$deps/include/"
  cp "$work/sqlite/libsqlite3-0.dll" "$deps/bin/"
  cp "$work/sqlite/libsqlite3.dll.a" "$deps/lib/"
fi

# --- QCustomPlot -------------------------------------------------------------------------
if [ ! -f "$deps/lib/cmake/QCustomPlotQt6/QCustomPlotQt6Config.cmake" ]; then
  stage "QCustomPlot (cross)"
  qcustomplot="$(source_tree qcustomplot 'qcustomplot-2*')"
  need_source qcustomplot "$qcustomplot"
  # The source package has no build of its own for this; a small one giving the same target
  # as the distribution's package, QCustomPlotQt6::QCustomPlotQt6.
  rm -rf "$work/qcustomplot" "$work/qcustomplot-src"
  mkdir -p "$work/qcustomplot-src"
  cat >"$work/qcustomplot-src/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(QCustomPlotQt6 LANGUAGES CXX)
set(CMAKE_AUTOMOC ON)
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
add_library(QCustomPlotQt6 SHARED "$qcustomplot/qcustomplot.cpp" "$qcustomplot/qcustomplot.h")
target_compile_definitions(QCustomPlotQt6 PRIVATE QCUSTOMPLOT_COMPILE_LIBRARY
                           INTERFACE QCUSTOMPLOT_USE_LIBRARY)
target_include_directories(QCustomPlotQt6 INTERFACE \$<INSTALL_INTERFACE:include>)
target_link_libraries(QCustomPlotQt6 PUBLIC Qt6::Widgets Qt6::PrintSupport)
install(TARGETS QCustomPlotQt6 EXPORT QCustomPlotQt6Targets)
install(FILES "$qcustomplot/qcustomplot.h" DESTINATION include)
install(EXPORT QCustomPlotQt6Targets NAMESPACE QCustomPlotQt6:: DESTINATION lib/cmake/QCustomPlotQt6)
file(WRITE "\${CMAKE_BINARY_DIR}/QCustomPlotQt6Config.cmake"
     "include(CMakeFindDependencyMacro)\nfind_dependency(Qt6 COMPONENTS Widgets PrintSupport)\ninclude(\\\${CMAKE_CURRENT_LIST_DIR}/QCustomPlotQt6Targets.cmake)\n")
install(FILES "\${CMAKE_BINARY_DIR}/QCustomPlotQt6Config.cmake" DESTINATION lib/cmake/QCustomPlotQt6)
EOF
  quiet "$work/qcustomplot-configure.log" nice -n 19 cmake -G Ninja -S "$work/qcustomplot-src" \
    -B "$work/qcustomplot" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_INSTALL_PREFIX="$deps" "${host_qt[@]}"
  quiet "$work/qcustomplot-build.log" nice -n 19 cmake --build "$work/qcustomplot" --parallel "$jobs"
  quiet "$work/qcustomplot-install.log" cmake --install "$work/qcustomplot"
fi

# --- GoogleTest (for the tests under wine) -----------------------------------------------
if [ ! -f "$deps/lib/cmake/GTest/GTestConfig.cmake" ]; then
  stage "GoogleTest (cross)"
  googletest="$(source_tree googletest 'googletest-1*')"
  need_source googletest "$googletest"
  rm -rf "$work/googletest"
  quiet "$work/googletest-configure.log" nice -n 19 cmake -G Ninja -S "$googletest" \
    -B "$work/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps" -Dgtest_disable_pthreads=OFF
  quiet "$work/googletest-build.log" nice -n 19 cmake --build "$work/googletest" --parallel "$jobs"
  quiet "$work/googletest-install.log" cmake --install "$work/googletest"
fi

# --- The programs ------------------------------------------------------------------------
stage "the programs (cross)"
build="${KOLVEX_WINDOWS_BUILD:-$cache/build}"
# A build folder made from another checkout cannot be configured from this one: made anew.
if [ -f "$build/CMakeCache.txt" ] &&
  ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$build/CMakeCache.txt"; then
  echo "windows.sh: $build was made from another checkout; building it anew" >&2
  rm -rf "$build"
fi
tests=OFF
[ "${KOLVEX_WINDOWS_TESTS:-0}" = 1 ] && tests=ON
PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig" PKG_CONFIG_PATH="" \
  quiet "$work/kolvex-configure.log" cmake -G Ninja -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$qt;$deps" "${host_qt[@]}" \
  -DKOLVEX_BENCH=OFF -DKOLVEX_TESTS="$tests"
targets=(kolvex-dodid kolvex-cli kolvex-sim)
quiet "$work/kolvex-build.log" nice -n 19 cmake --build "$build" --parallel "$jobs" \
  --target "${targets[@]}"
if [ "$tests" = ON ]; then
  stage "core-tier tests (cross)"
  # Tests that need POSIX (pseudo-terminals, the simulator's client) do not build for Windows;
  # the rest do. ctest runs them under wine through the toolchain's emulator.
  nice -n 19 cmake --build "$build" --parallel "$jobs" -- -k 0 >"$work/kolvex-tests-build.log" 2>&1 ||
    echo "windows.sh: some tests do not build for Windows, see $work/kolvex-tests-build.log" >&2
  echo "windows.sh: run them with scripts/windows-check.sh (or ctest --test-dir $build -L core)" >&2
fi

# --- Beside the programs: every DLL they load ------------------------------------------
stage "folder of the programs"
stage_dir="$cache/stage"
rm -rf "$stage_dir"
mkdir -p "$stage_dir/platforms" "$stage_dir/styles" "$stage_dir/imageformats"
cp "$build/src/app/kolvex-dodid.exe" "$build/src/app/logoBV.bmp" "$build/cli/kolvex-cli.exe" \
  "$build/sim/kolvex-sim.exe" "$stage_dir/"
cp "$qt/bin/"Qt6{Core,Gui,Widgets,Network,PrintSupport,SerialPort}.dll "$stage_dir/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage_dir/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage_dir/styles/"
cp "$qt/plugins/imageformats/"*.dll "$stage_dir/imageformats/"
cp "$deps/bin/libQCustomPlotQt6.dll" "$deps/bin/libmosquitto.dll" "$stage_dir/" 2>/dev/null ||
  cp "$deps/bin/"*QCustomPlotQt6*.dll "$deps/bin/libmosquitto.dll" "$stage_dir/"
cp "$deps/bin/"libcrypto-3-x64.dll "$deps/bin/"libssl-3-x64.dll "$deps/bin/libsqlite3-0.dll" \
  "$stage_dir/"
for runtime in libstdc++-6.dll libgcc_s_seh-1.dll; do
  cp "$gcc_dir/$runtime" "$stage_dir/"
done
cp "/usr/$triple/lib/libwinpthread-1.dll" "$stage_dir/"
# Debug symbols are no use on the operator's PC and make most of the size.
find "$stage_dir" -name '*.exe' -o -name '*.dll' | while read -r f; do "$triple-strip" --strip-unneeded "$f"; done
# Every DLL the programs and the copied DLLs import must now be here or be Windows' own.
missing="$(for f in "$stage_dir"/*.exe "$stage_dir"/*.dll "$stage_dir"/*/*.dll; do
  "$triple-objdump" -p "$f" | sed -n 's/^\s*DLL Name: //p'
done | sort -u | while read -r dll; do
  case "$dll" in api-ms-win-* | ext-ms-*) continue ;; esac  # Windows' API sets
  [ -e "$stage_dir/$dll" ] || [ -n "$(find "/usr/$triple/lib" -maxdepth 1 \
    \( -iname "lib${dll%.*}.a" -o -iname "lib${dll%.*}.dll.a" \) | head -1)" ] || echo "$dll"
done)"
[ -z "$missing" ] || die "DLLs neither beside the programs nor Windows' own: $missing"

# --- The installer -----------------------------------------------------------------------
stage "installer (NSIS)"
version="$(sed -n 's/^project(KolvexDodid VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
installer="$cache/kolvex-dodid-$version-setup.exe"
sed -e "s|@VERSION@|$version|g" -e "s|@STAGE@|$stage_dir|g" -e "s|@OUT@|$installer|g" \
  packaging/windows/installer.nsi.in >"$work/installer.nsi"
quiet "$work/installer.log" makensis -V2 "$work/installer.nsi"
stage
echo "$installer"
