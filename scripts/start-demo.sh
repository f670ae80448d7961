#!/usr/bin/env bash
# Runs Orvanta against the local service with its demo data, in a home of its
# own that is emptied first and forgotten afterwards. With ORVANTA_SERVICE_URL
# set, runs the program as it is, against that service.
#
#   ORVANTA_BUILD_DIR      where Orvanta and orvanta-local-service were built (build/normal)
#   ORVANTA_DEMO_HOME      the demo's data, cache and config folders (build/demo-home)
#   ORVANTA_PROGRAM, ORVANTA_LOCAL_SERVICE_PROGRAM   the two programs, if elsewhere
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANTA_BUILD_DIR:-$root/build/normal}"
program="${ORVANTA_PROGRAM:-$build/app/Orvanta}"
service_program="${ORVANTA_LOCAL_SERVICE_PROGRAM:-$build/localservice/orvanta-local-service}"

if [ -n "${ORVANTA_SERVICE_URL:-}" ]; then
  exec "$program" "$@"
fi

home="${ORVANTA_DEMO_HOME-$root/build/demo-home}"
case "$home" in
  "" | "/" | "//" | "/." | "/..")
    echo "start-demo: refusing to use '$home' as the demo home (it is emptied first)" >&2
    exit 2 ;;
esac
if [ "$(cd "$home" 2>/dev/null && pwd -P || echo "$home")" = "/" ]; then
  echo "start-demo: refusing to use '$home' as the demo home (it is emptied first)" >&2
  exit 2
fi
rm -rf -- "$home"
mkdir -p -- "$home/data" "$home/cache" "$home/config"
# An address book to try "Import Contacts" with.
cp -- "$root/localservice/demo/addressbook.vcf" "$home/addressbook.vcf"
# The local calendars ("Work" and "Personal"), where the program reads them.
mkdir -p -- "$home/data/Orvanta/Calendars"
cp -R -- "$root/localservice/demo/calendars/." "$home/data/Orvanta/Calendars/"
ready="$home/ready.env"

service_pid=""
program_pid=""
stop_all() {
  if [ -n "$program_pid" ]; then
    kill -TERM "$program_pid" 2>/dev/null || true
    local status=0
    wait "$program_pid" 2>/dev/null || status=$?
    echo "start-demo: Orvanta ended with status $status" >&2
  fi
  if [ -n "$service_pid" ]; then
    kill -TERM "$service_pid" 2>/dev/null || true
    local service_status=0
    wait "$service_pid" 2>/dev/null || service_status=$?
    echo "start-demo: local service (pid $service_pid) stopped with status $service_status" >&2
  fi
}
trap stop_all EXIT
trap 'exit 0' TERM INT

# A new mail arrives 30 s after the demo user connects, to show the notification;
# how to reach the IMAP mail goes to imap.env, for scripts/demo-drop-mail.sh.
"$service_program" --port 0 --ready-file "$ready" --imap-file "$home/imap.env" --demo-arrival 30 --demo-open 60 &
service_pid=$!

for _ in $(seq 1 300); do
  [ -s "$ready" ] && break
  if ! kill -0 "$service_pid" 2>/dev/null; then
    echo "start-demo: the local service ended before it was ready" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$ready" ]; then
  echo "start-demo: the local service wrote no ready file within 30 s; stopping it" >&2
  exit 1
fi

# KEY=value lines, taken as they stand (no shell expansion).
while IFS='=' read -r key value; do
  case "$key" in
    ORVANTA_[A-Z_]*) export "$key=$value" ;;
  esac
done < "$ready"
export ORVANTA_KEYCHAIN=memory
# The web engine refuses its sandbox to root and ends the program at its first
# web view; a fresh machine's demo is often run as root.
if [ "$(id -u)" = 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
  echo "start-demo: running as root, so the web engine runs without its sandbox" >&2
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
export XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config"

echo "start-demo: sign in as demo@orvanta.invalid with the password orvanta-demo" >&2
echo "start-demo: an address book to import is at $home/addressbook.vcf" >&2
echo "start-demo: drop a message into the inbox with scripts/demo-drop-mail.sh MESSAGE.eml" >&2
"$program" "$@" &
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=""
echo "start-demo: Orvanta ended with status $status" >&2
exit "$status"
