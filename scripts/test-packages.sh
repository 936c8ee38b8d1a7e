#!/usr/bin/env bash
# Builds the Linux packages the way a packager would (the program alone, with
# Debian's hardened build flags, in build-packages/:
# cmake --build build-packages --target package) and checks
# them: lintian on the .deb (no error, no warning), rpmlint on the .rpm (no
# error), desktop-file-validate on the desktop entry, appstreamcli on the
# metainfo (no network), mandoc on the manual page; then that the .deb, unpacked,
# puts the entry and its icon where the desktop's menu looks
# (share/applications, share/icons/hicolor) and that both packages carry the
# release of NEWS. Each checker's output is printed; the script exits 1 when
# any check fails.
#   scripts/test-packages.sh
#   scripts/test-packages.sh --help  prints this and does nothing else
set -uo pipefail
case $# in
  0) ;;
  *)
    if [ "$1" = --help ] || [ "$1" = -h ]; then
      echo "usage: scripts/test-packages.sh"
      sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
      exit 0
    fi
    echo "test-packages.sh: unknown argument '$1' (it takes none; --help says what it does)" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.." || exit 1

bash scripts/install-deps.sh packages || exit 1
build="build-packages"
mkdir -p "$build"
# Debian's own build flags, hardening included, as a Debian package is built with.
CPPFLAGS=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)
CXXFLAGS="$CPPFLAGS $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)"
CFLAGS="$CPPFLAGS $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CFLAGS)"
LDFLAGS=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
if ! cmake --preset packages >"$build/build.log" 2>&1 ||
  ! cmake --build "$build" -j"$(nproc)" --target package >>"$build/build.log" 2>&1; then
  echo "test-packages.sh: building the packages failed (the log: $build/build.log):" >&2
  tail -n 30 "$build/build.log" >&2
  exit 1
fi

version=$(sed -n 's/^project(planet_demo VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb=$build/planet_${version}-1_$(dpkg --print-architecture).deb
rpm=$(ls "$build"/planet-"$version"-1.*.rpm 2>/dev/null | head -n1)
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
[ -f "$deb" ] || { echo "test-packages.sh: no $deb was made" >&2; exit 1; }
[ -n "$rpm" ] || { echo "test-packages.sh: no planet-$version-1.*.rpm was made in $build" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/deb"
share=$scratch/deb/usr/share

# Runs one checker, prints what it said and records its failure.
#   check NAME COMMAND...
check() {
  local name=$1 status
  shift
  echo "== $name: $*"
  "$@" >"$scratch/out" 2>&1
  status=$?
  sed 's/^/   /' "$scratch/out"
  [ "$status" -eq 0 ] || fail "$name exited with $status"
  echo "   ($name: exit status $status)"
}

# lintian's --fail-on makes a warning a failure as well as an error.
check lintian lintian --fail-on error,warning "$deb"
check rpmlint rpmlint -c scripts/rpmlint.toml "$rpm"
check desktop-file-validate desktop-file-validate "$share/applications/planet.desktop"
metainfo=$(ls "$share"/metainfo/*.metainfo.xml 2>/dev/null | head -n1)
check appstreamcli appstreamcli validate --no-net "${metainfo:-$share/metainfo/missing.metainfo.xml}"
zcat "$share/man/man6/planet.6.gz" >"$scratch/planet.6" 2>/dev/null || fail "no compressed manual page in the .deb"
check "mandoc -T lint" mandoc -T lint "$scratch/planet.6"

# Where the desktop's menu finds the program: its entry, the icon the entry
# names in every size of the hicolor theme, and the command the entry runs.
echo "== the .deb's desktop files"
grep -qx 'Icon=planet' "$share/applications/planet.desktop" || fail "planet.desktop does not name the icon planet"
exec_command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$share/applications/planet.desktop")
[ -x "$scratch/deb/usr/bin/$exec_command" ] || fail "planet.desktop runs '$exec_command', which is not in usr/bin"
for size in 16 22 24 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/planet.png
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] ||
    fail "no ${size}x${size} planet.png in the .deb's hicolor theme"
done
[ -s "$share/icons/hicolor/scalable/apps/planet.svg" ] || fail "no scalable planet.svg in the .deb"
grep -q '<launchable type="desktop-id">planet.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch planet.desktop"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" ||
  fail "the metainfo has no release $version"
zcat "$share/doc/planet/changelog.Debian.gz" 2>/dev/null | head -n1 | grep -q "^planet ($version-1) " ||
  fail "the Debian changelog does not open with $version-1"
head -n1 "$share/doc/planet/copyright" 2>/dev/null | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the .deb has no machine-readable copyright file"
# rpm writes its lists line by line: read whole first, so that a reader done
# early cannot end rpm with SIGPIPE and fail the check under pipefail.
rpm_changelog=$(rpm -qp --changelog "$rpm" 2>/dev/null)
head -n1 <<<"$rpm_changelog" | grep -q " - $version-1\$" ||
  fail "the rpm's changelog does not open with $version-1"
rpm_files=$(rpm -qlp "$rpm" 2>/dev/null)
grep -qx /usr/share/applications/planet.desktop <<<"$rpm_files" || fail "the rpm has no desktop entry"
echo "   (the .deb and the .rpm: checked)"

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed"
  exit 1
fi
echo "all package checks passed: $deb, $rpm"
