# The steps the test scripts share, sourced by each of them:
#   source "$(dirname "${BASH_SOURCE[0]}")/../support/script_support.sh"
# It makes:
#   scratch          a new private folder (mktemp -d), removed when the script ends
#   failures         the number of failed checks so far, 0 at first
# and defines:
#   fail MESSAGE...  prints "FAIL: MESSAGE..." and counts one failed check
#   finish WHAT      ends the script: "N check(s) failed" and status 1, or
#                    "all WHAT checks passed" and status 0
# A script that leaves processes behind defines cleanup(); it runs when the
# script ends, however it ends, before the scratch folder is removed.

scratch=$(mktemp -d)
failures=0

# Records one failed check.
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Ends the script with the count of failed checks.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all $* checks passed"
  exit 0
}

# The exit trap: the script's own cleanup, then the scratch folder. The script's
# exit status is kept.
script_support_exit() {
  if declare -F cleanup >/dev/null; then
    cleanup
  fi
  rm -rf "$scratch"
}
trap script_support_exit EXIT
