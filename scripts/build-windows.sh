#!/usr/bin/env bash
# Cross-builds the Windows program and its tests here, in build-windows/:
#   1. installs what is missing (the mingw-w64 cross compiler, Wine, dpkg-dev);
#   2. fetches Debian's own glew source package with apt-get source through a
#      private apt directory whose deb-src entries are made at run time from
#      this machine's apt sources (the system's apt state is not touched), and
#      builds GLEW statically (GLEW_STATIC) for x86_64-w64-mingw32;
#   3. builds GoogleTest for the same target from Debian's /usr/src/googletest;
#   4. configures the project with cmake/mingw-w64.cmake, warnings as errors,
#      and builds build-windows/planet.exe and the Windows tests;
#   5. checks that data/windows/planet.ico is what the icon PNGs give
#      (scripts/make-windows-icon.sh) and THIRD-PARTY-NOTICES what the notices
#      of that GLEW source and of the installed mingw-w64 give
#      (scripts/third-party-notices.sh);
#   6. packs the download, build-windows/planet-VERSION-windows-x86_64.zip (one
#      folder with planet.exe, README.txt, LICENSE.txt and
#      THIRD-PARTY-NOTICES.txt), with the target windows-zip; the same build
#      gives the same bytes.
# GLEW and GoogleTest are kept in build-windows/deps/, so a second run only
# rebuilds the project. Nothing of either is written into the source tree.
#   scripts/build-windows.sh    exit 0 when everything is built
#   scripts/build-windows.sh --help  prints this and does nothing else
set -euo pipefail
case $# in
  0) ;;
  *)
    if [ "$1" = --help ] || [ "$1" = -h ]; then
      echo "usage: scripts/build-windows.sh"
      sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
      exit 0
    fi
    echo "build-windows.sh: unknown argument '$1' (it takes none; --help says what it does)" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh windows

triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64.cmake
build=$root/build-windows
deps=$build/deps
glew_version=2.2.0
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
mkdir -p "$deps"

# Says what failed and stops.
die() {
  echo "build-windows: FAILED: $*" >&2
  exit 1
}

# Writes deb-src entries for every deb entry of this machine's apt sources, in
# both formats apt reads (one-line lists and deb822 .sources files).
write_deb_src_entries() {
  local list=$1 parts=$2 file
  : >"$list"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$list"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$file" >"$parts/$(basename "$file")"
  done
}

# Fetches and unpacks Debian's glew source package into $1 through a private apt directory.
fetch_glew_source() {
  local into=$1 apt=$deps/apt
  rm -rf "$apt"
  mkdir -p "$apt/sources.list.d" "$apt/state/lists/partial" "$apt/cache/archives/partial" "$apt/download"
  write_deb_src_entries "$apt/sources.list" "$apt/sources.list.d"
  if [ ! -s "$apt/sources.list" ] && [ -z "$(ls -A "$apt/sources.list.d")" ]; then
    die "no apt sources found in /etc/apt to derive a deb-src entry from"
  fi
  # Every folder apt reads or writes is the private one; as root apt would
  # download as its own _apt user, which cannot write there, and no lock of the
  # system's apt is taken.
  local options=(
    -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State=$apt/state" -o "Dir::Cache=$apt/cache"
    -o Debug::NoLocking=1 -o APT::Sandbox::User=root
  )
  apt-get "${options[@]}" -qq update >"$apt/update.log" 2>&1 ||
    die "apt-get update of the private source index failed: $(tail -n1 "$apt/update.log")"
  (cd "$apt/download" && apt-get "${options[@]}" -qq source --download-only glew) >"$apt/source.log" 2>&1 ||
    die "apt-get source glew failed: $(tail -n1 "$apt/source.log")"
  local dsc
  dsc=$(ls "$apt"/download/glew_*.dsc 2>/dev/null | head -n1)
  [ -n "$dsc" ] || die "apt-get source glew gave no .dsc"
  rm -rf "$into"
  dpkg-source --no-check -x "$dsc" "$into" >"$apt/unpack.log" 2>&1 ||
    die "dpkg-source could not unpack $dsc: $(tail -n1 "$apt/unpack.log")"
  grep -q "GLEW_MICRO = ${glew_version##*.}" "$into/config/version" &&
    grep -q "GLEW_MINOR = $(echo "$glew_version" | cut -d. -f2)" "$into/config/version" ||
    die "Debian's glew source is not version $glew_version"
}

# GLEW, static, with its own CMake build (its package config carries GLEW_STATIC),
# and its source's debian/copyright, the notice the zip carries.
glew_prefix=$deps/glew
if [ ! -f "$glew_prefix/lib/cmake/glew/glew-config.cmake" ] || [ ! -f "$glew_prefix/copyright" ]; then
  echo "build-windows: building GLEW $glew_version for $triple from Debian's glew source package"
  fetch_glew_source "$deps/glew-src"
  cmake -S "$deps/glew-src/build/cmake" -B "$deps/glew-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_UTILS=OFF \
    -DCMAKE_INSTALL_PREFIX="$glew_prefix" >"$deps/glew-configure.log" 2>&1 ||
    die "configuring GLEW (see $deps/glew-configure.log)"
  cmake --build "$deps/glew-build" -j"$jobs" --target install >"$deps/glew-build.log" 2>&1 ||
    die "building GLEW (see $deps/glew-build.log)"
  cp "$deps/glew-src/debian/copyright" "$glew_prefix/copyright" || die "glew's source has no debian/copyright"
  rm -rf "$deps/glew-src" "$deps/glew-build" "$deps/apt"
fi

# The committed icon must be what the planet's PNGs give.
bash scripts/make-windows-icon.sh "$deps/planet.ico" || die "could not make the icon from data/icons"
cmp -s "$deps/planet.ico" data/windows/planet.ico ||
  die "data/windows/planet.ico is not made from the PNGs in data/icons: run bash scripts/make-windows-icon.sh and commit it"

# The zip's notices must be those of the code planet.exe is linked from.
bash scripts/third-party-notices.sh "$glew_prefix/copyright" >"$deps/THIRD-PARTY-NOTICES" ||
  die "could not gather the third-party notices"
cmp -s "$deps/THIRD-PARTY-NOTICES" THIRD-PARTY-NOTICES ||
  die "THIRD-PARTY-NOTICES is not what the notices of this GLEW and mingw-w64 give; review" \
    "'diff THIRD-PARTY-NOTICES $deps/THIRD-PARTY-NOTICES' and copy the new one over"

# GoogleTest from Debian's sources, for the Windows test programs.
gtest_prefix=$deps/googletest
source scripts/build-googletest.sh
build_googletest "$toolchain" "$gtest_prefix" "$jobs" || die "GoogleTest for $triple"

echo "build-windows: building $build/planet.exe"
# The preset "windows" takes GLEW and GoogleTest from $deps, where they were built above.
cmake --preset windows >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; die "configuring the project for Windows"; }
cmake --build "$build" -j"$jobs" || die "building the project for Windows"
[ -f "$build/planet.exe" ] || die "$build/planet.exe was not built"

# The program may import only Windows' own DLLs: the system's C run-time and the
# five libraries it calls. Anything else (libstdc++, libgcc, winpthread, glew32)
# would mean a run-time or GLEW left out of the static link.
imports=$("$triple-objdump" -p "$build/planet.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]')
for dll in $imports; do
  case "$dll" in
    kernel32.dll | user32.dll | gdi32.dll | opengl32.dll | glu32.dll | msvcrt.dll) ;;
    *) die "planet.exe imports $dll, not a Windows DLL" ;;
  esac
done
echo "build-windows: OK: $build/planet.exe ($(stat -c %s "$build/planet.exe") bytes; imports $(echo $imports))"

# Every library planet.exe takes code from (the link map's archive members) is
# the project's own, an import library of those DLLs, or code whose notice
# THIRD-PARTY-NOTICES carries.
[ -f "$build/planet.map" ] || die "the link wrote no $build/planet.map"
archives=$(awk '/^Archive member included/ { inside = 1; next } /^(Discarded input sections|Allocating common symbols|Memory Configuration)/ { inside = 0 }
  inside && /^[^ \t]/ { sub(/\(.*/, ""); n = split($0, part, "/"); print part[n] }' "$build/planet.map" | sort -u)
[ -n "$archives" ] || die "$build/planet.map names no library"
covered=""
for archive in $archives; do
  case "$archive" in
    objects.a | libplanet.a | libshell.a | libscene.a) continue ;;
    libkernel32.a | libuser32.a | libgdi32.a | libopengl32.a | libglu32.a) continue ;;
    libglew32.a) notice="Upstream-Name: glew" ;;
    libmsvcrt.a | libmingw32.a | libmingwex.a | libmoldname.a) notice="Upstream-Name: mingw-w64" ;;
    libpthread.a | libwinpthread.a) notice="Files: mingw-w64-libraries/winpthreads/*" ;;
    libstdc++.a | libgcc.a | libgcc_eh.a) notice="GCC Runtime Library Exception" ;;
    *) die "planet.exe takes code from $archive, which THIRD-PARTY-NOTICES does not cover: add its notice (scripts/third-party-notices.sh) and its name here" ;;
  esac
  grep -qF "$notice" THIRD-PARTY-NOTICES || die "THIRD-PARTY-NOTICES lacks the notice of $archive ($notice)"
  covered="$covered $archive"
done
echo "build-windows: OK: the notices cover what planet.exe links statically:$covered"

# The download: what cmake --install lays out, packed by the target windows-zip.
rm -f "$build"/planet-*-windows-*.zip
cmake --build "$build" --target windows-zip >"$build/zip.log" 2>&1 || { cat "$build/zip.log" >&2; die "packing the zip"; }
zip=$(ls "$build"/planet-*-windows-*.zip 2>/dev/null | head -n1)
[ -n "$zip" ] || die "the target windows-zip wrote no planet-*-windows-*.zip"
echo "build-windows: OK: $zip ($(stat -c %s "$zip") bytes)"
