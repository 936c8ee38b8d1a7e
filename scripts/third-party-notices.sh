#!/usr/bin/env bash
# Writes the text of THIRD-PARTY-NOTICES (the file at the top of the
# repository) on standard output, from the notices the code's own packages
# give:
#   - GLEW's: the debian/copyright file of Debian's glew source package, which
#     scripts/build-windows.sh keeps from the source it builds GLEW from, in
#     build-windows/deps/glew/copyright;
#   - the mingw-w64 run-time's and winpthreads': the paragraphs of the
#     installed mingw-w64 package's copyright file for the whole project (its
#     default licence), for the run-time (mingw-w64-crt) and for winpthreads,
#     with the licences they name.
# scripts/build-windows.sh compares the committed file with this output, so the
# zip always carries the notices of what planet.exe was linked from.
#   scripts/third-party-notices.sh GLEW_COPYRIGHT >THIRD-PARTY-NOTICES
#   scripts/third-party-notices.sh --help  prints this and does nothing else
# Exit status 0, or 1 with one line on standard error when a notice is missing.
set -euo pipefail

mingw_copyright=/usr/share/doc/mingw-w64-x86-64-dev/copyright

if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  echo "usage: scripts/third-party-notices.sh GLEW_COPYRIGHT"
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
  exit 0
fi
if [ $# -ne 1 ] || [[ "$1" == -* ]]; then
  echo "third-party-notices.sh: unknown argument '${*}' (it takes one GLEW_COPYRIGHT file; --help says what it does)" >&2
  exit 2
fi
glew_copyright=$1
if [ ! -f "$glew_copyright" ]; then
  echo "third-party-notices.sh: '$glew_copyright' is not a file (GLEW's copyright comes from scripts/build-windows.sh, in build-windows/deps/glew/copyright)" >&2
  exit 2
fi
for file in "$glew_copyright" "$mingw_copyright"; do
  if [ ! -r "$file" ]; then
    echo "third-party-notices: $file cannot be read (GLEW's comes from scripts/build-windows.sh, mingw-w64's from the package mingw-w64-x86-64-dev)" >&2
    exit 1
  fi
done

# The paragraphs of a Debian machine-readable copyright file that cover the
# mingw-w64 run-time and winpthreads, then the stand-alone licence paragraphs
# they name, in the file's order.
mingw_paragraphs() {
  awk '
    BEGIN { RS = ""; FS = "\n" }
    {
      paragraph[NR] = $0
      if ($1 ~ /^Files:/) {
        files = ""; licence = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Files:/) { files = substr($i, 7); continuing = 1; continue }
          if (continuing && $i ~ /^[ \t]/) { files = files " " $i; continue }
          continuing = 0
          if ($i ~ /^License:/) licence = substr($i, 9)
        }
        n = split(files, names, /[ \t]+/)
        wanted = 0
        for (j = 1; j <= n; j++) {
          if (names[j] == "*" || names[j] ~ /^mingw-w64-crt\// ||
              (names[j] ~ /^mingw-w64-libraries\/winpthreads\// && names[j] !~ /\/tests_pthread\//)) wanted = 1
        }
        if (wanted) {
          keep[NR] = 1
          gsub(/^[ \t]+|[ \t]+$/, "", licence)
          m = split(licence, parts, / (and|or) /)
          for (j = 1; j <= m; j++) named[parts[j]] = 1
        }
      } else if ($1 ~ /^License:/) {
        name = substr($1, 9); gsub(/^[ \t]+|[ \t]+$/, "", name)
        standalone[NR] = name
      } else if (NR == 1) {
        keep[NR] = 1
      }
    }
    END {
      for (i = 1; i <= NR; i++) {
        if (keep[i] || ((i in standalone) && named[standalone[i]])) {
          printf "%s%s\n", (printed++ ? "\n" : ""), paragraph[i]
        }
      }
    }
  ' "$mingw_copyright"
}

cat <<'EOF'
Third-party notices

The planet demo is under the MIT licence (LICENSE). This file gives the
notices of the third-party code its shipped programs carry.

Linux
=====

The Linux program (bin/planet, and the program in the .deb and .rpm packages)
links every library it uses dynamically: Xlib, XRandR, libGL, GLU, GLEW and
the C and C++ run-times are the system's own, installed with it, and no part
of the program. So it carries no third-party code and needs no notice here.

Windows
=======

planet.exe calls only Windows' own DLLs (kernel32, user32, gdi32, opengl32,
glu32 and msvcrt), which are part of Windows. Linked into it statically, it
carries:
  - GLEW 2.2.0, the OpenGL Extension Wrangler Library, built from Debian's
    glew source package; its notice follows.
  - The mingw-w64 run-time: the start-up code and the parts of its C library
    the program calls; its notice follows.
  - winpthreads, mingw-w64's POSIX threads library, which the C++ run-time
    uses; its notice follows (it is part of the same copyright file).
  - GCC's run-time libraries (libstdc++ and libgcc), under the GNU GPL version
    3 with the GCC Runtime Library Exception version 3.1, which lets a program
    compiled by GCC carry them on terms of its own choice; they ask for no
    notice.

GLEW
----

As Debian's glew source package gives it in debian/copyright:

EOF
cat "$glew_copyright"
cat <<EOF

The mingw-w64 run-time and winpthreads
--------------------------------------

The paragraphs of Debian's mingw-w64 copyright file (installed as
$mingw_copyright) for the project as a whole, its run-time
(mingw-w64-crt) and winpthreads (mingw-w64-libraries/winpthreads), with the
licences they name:

EOF
mingw_paragraphs
