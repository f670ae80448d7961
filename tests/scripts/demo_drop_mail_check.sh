#!/usr/bin/env bash
# scripts/demo-drop-mail.sh refuses what is not a message file, and a demo
# that is not running or out of reach, each with a clear line and its status,
# never printing the password. (Its drop into a running demo is a case of
# tests/localservice: LocalServiceProgram.)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
script="$root/scripts/demo-drop-mail.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# expect STATUS TEXT ARGUMENTS...: the script ends with STATUS and says TEXT.
expect() {
  local status="$1" text="$2"
  shift 2
  local got=0
  ORVANTA_DEMO_HOME="$work/home" bash "$script" "$@" >"$work/out.txt" 2>&1 || got=$?
  if [ "$got" != "$status" ] || ! grep -qF -- "$text" "$work/out.txt"; then
    echo "demo-drop-mail $*: status $got (expected $status), said:"
    cat "$work/out.txt"
    echo "expected it to say: $text"
    failures=$((failures + 1))
  fi
  if grep -qF -- "not-this-password" "$work/out.txt"; then
    echo "demo-drop-mail $*: printed the password"
    failures=$((failures + 1))
  fi
}

printf 'Subject: hi\r\n\r\nhello\r\n' >"$work/good.eml"
: >"$work/empty.eml"
mkdir "$work/folder"

expect 2 "usage: demo-drop-mail.sh MESSAGE.eml"
expect 2 "usage: demo-drop-mail.sh MESSAGE.eml" "$work/good.eml" "$work/good.eml"
expect 2 "is empty: there is no message to drop" "$work/empty.eml"
expect 2 "is a folder, not a message file" "$work/folder"
expect 2 "there is no file" "$work/missing.eml"
expect 2 "is not a regular file" /dev/null
# No demo running: no file of its IMAP mail.
expect 1 "is scripts/start-demo.sh running?" "$work/good.eml"

# A demo whose server is gone: a port nothing listens on.
mkdir -p "$work/home"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/ca.key" \
  -out "$work/ca.crt" -days 1 -subj "/CN=check" >/dev/null 2>&1
printf 'IMAP_HOST=127.0.0.1\nIMAP_PORT=%s\nIMAP_USER=demo\nIMAP_PASSWORD=not-this-password\nIMAP_CA_FILE=%s\n' \
  "$port" "$work/ca.crt" >"$work/home/imap.env"
expect 1 "cannot reach the demo's IMAP server at 127.0.0.1:$port" "$work/good.eml"
# A file of the IMAP mail that lacks a setting.
printf 'IMAP_HOST=127.0.0.1\nIMAP_PORT=%s\n' "$port" >"$work/home/imap.env"
expect 1 "names no IMAP_USER, IMAP_PASSWORD, IMAP_CA_FILE" "$work/good.eml"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of demo-drop-mail.sh failed"
  exit 1
fi
echo "demo-drop-mail.sh: every check passed"
