#!/usr/bin/env bash
# Builds the Debian package kolvex-dodid_VERSION_ARCH.deb with CPack: the three programs, the
# desktop entry, icon and AppStream data, a man page for each program and the systemd template
# unit of the watcher. Sets up what is missing first. Prints the package's path as its last
# line. KOLVEX_PACKAGE_DIR names the build folder (default build-package/).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build_dir="${KOLVEX_PACKAGE_DIR:-build-package}"
bash scripts/setup.sh
buildflags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
# Debian's build flags: hardening (stack protector, fortified functions, read-only
# relocations bound at start) for programs that run unattended on a plant's network.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVEX_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(buildflags CPPFLAGS) $(buildflags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(buildflags LDFLAGS)" >/dev/null
# Only what the package holds: the tests are not needed for it.
cmake --build "$build_dir" --parallel "$(nproc)" \
  --target kolvex-dodid kolvex-cli kolvex-sim kolvex_logo kolvex_man kolvex_changelog
cd "$build_dir"
rm -f kolvex-dodid_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
package="$(ls kolvex-dodid_*.deb)"
echo "$root/$build_dir/$package"
