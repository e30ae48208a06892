# Sourced by scripts that need a virtual display.
#   start_xvfb LOGFILE   starts Xvfb (1280x720, 24 bits) on the first free
#                        display from :91 to :99; sets XVFB_DISPLAY (":93")
#                        and XVFB_PID and returns 0, or returns 1 when no
#                        display could be started. The caller stops it with
#                        stop_xvfb (also set as the EXIT trap).
#   stop_xvfb
start_xvfb() {
  local log=$1 n disp=""
  XVFB_DISPLAY=""
  XVFB_PID=""
  command -v Xvfb >/dev/null 2>&1 || return 1
  for n in $(seq 91 99); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then disp=$n; break; fi
  done
  [ -n "$disp" ] || return 1
  Xvfb ":$disp" -screen 0 1280x720x24 -nolisten tcp >"$log" 2>&1 &
  XVFB_PID=$!
  trap stop_xvfb EXIT
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$disp" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.2
  done
  if [ ! -e "/tmp/.X11-unix/X$disp" ]; then
    stop_xvfb
    return 1
  fi
  XVFB_DISPLAY=":$disp"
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
