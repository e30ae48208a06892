# Sourced by scripts that need a virtual display.
#   start_xvfb LOGFILE   starts Xvfb (1280x720, 24 bits) on the first free
#                        display; sets XVFB_DISPLAY (":3")
#                        and XVFB_PID and returns 0, or returns 1 when no
#                        display could be started. The caller stops it with
#                        stop_xvfb (also set as the EXIT trap).
#   stop_xvfb
start_xvfb() {
  local log=$1 numbers n=""
  XVFB_DISPLAY=""
  XVFB_PID=""
  command -v Xvfb >/dev/null 2>&1 || return 1
  # Xvfb picks the first free display itself and writes its number once it
  # accepts connections, so that servers started at the same moment by tests
  # running side by side never share one.
  numbers=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$numbers" >"$log" 2>&1 &
  XVFB_PID=$!
  trap stop_xvfb EXIT
  for _ in $(seq 100); do
    n=$(tr -dc 0-9 <"$numbers")
    [ -n "$n" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$numbers"
  if [ -z "$n" ]; then
    stop_xvfb
    return 1
  fi
  XVFB_DISPLAY=":$n"
  return 0
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
  trap - EXIT
}
