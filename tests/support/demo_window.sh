# Sourced by the end-to-end tests that start the program and look at its window
# (program_test.sh, window_manager_test.sh, wayland_test.sh, wine_run.sh) and by
# scripts/run.sh; the two waits work under set -e too.
# Defines:
#   wait_for_demo_window PID  waits up to 30 s for the X window named "test";
#                             sets window to its id, or to "" when PID ended
#                             first or the time ran out
#   wait_for_exit PID [SECONDS]  waits up to SECONDS (10 unless given) for PID
#                             to end; returns 1 while it still runs
#   window_geometry WINDOW    prints "X,Y WxH" of a window, in root coordinates
#   screen_mean               prints the mean brightness of the screen, 0 to 1
#                             (the screenshot goes to $scratch/screen.png)
# Expects $scratch, a scratch folder, from the caller.

# Waits for the program's window while the program runs.
wait_for_demo_window() {
  local pid=$1
  window=""
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    window=$(xdotool search --name '^test$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
}

# Waits for the program to end by itself.
wait_for_exit() {
  local pid=$1 seconds=${2:-10}
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  ! kill -0 "$pid" 2>/dev/null
}

# Place and size of a window as xwininfo gives them.
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x "," y " " w "x" h}'
}

# Mean brightness of the screen, 0 to 1.
screen_mean() {
  import -window root "$scratch/screen.png" && convert "$scratch/screen.png" -format '%[fx:mean]' info:
}
