#!/usr/bin/env bash
# Starts the program, lets it run three seconds once its launch has begun (its
# first log line: the signal handler is in place by then), sends SIGTERM and
# passes when it ends with status 0. Loading a sanitizer build can take
# seconds on a busy machine, so the three seconds count from that line, not
# from the start of the process.
set -u
program="$1"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
"$program" >"$log" 2>&1 &
pid=$!
started=0
for _ in $(seq 1 400); do # at most 40 seconds
  if grep -q "Secrets are kept in memory only" "$log"; then
    started=1
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$started" -ne 1 ]; then
  cat "$log"
  echo "ends-on-sigterm: the program did not begin its launch" >&2
  kill -KILL "$pid" 2>/dev/null
  exit 1
fi
sleep 3
kill -TERM "$pid"
wait "$pid"
status=$?
if [ "$status" -ne 0 ]; then
  cat "$log"
  echo "ends-on-sigterm: the program ended with status $status" >&2
  exit 1
fi
