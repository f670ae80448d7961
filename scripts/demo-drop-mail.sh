#!/usr/bin/env bash
# Drops a message into the inbox of the running demo (scripts/start-demo.sh):
# appends an .eml file over IMAP to the demo's Dovecot on 127.0.0.1, which the
# local service watches; the message then shows in the program's inbox.
#
#   scripts/demo-drop-mail.sh MESSAGE.eml
#   ORVANTA_DEMO_HOME   the running demo's home (build/demo-home), where the
#                       local service wrote how to reach its IMAP mail (imap.env)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "$#" -ne 1 ]; then
  echo "usage: demo-drop-mail.sh MESSAGE.eml" >&2
  exit 2
fi
message="$1"
refuse() {
  echo "demo-drop-mail: $1" >&2
  exit 2
}
if [ -d "$message" ]; then
  refuse "'$message' is a folder, not a message file"
elif [ ! -e "$message" ]; then
  refuse "there is no file '$message'"
elif [ ! -f "$message" ]; then
  refuse "'$message' is not a regular file"
elif [ ! -r "$message" ]; then
  refuse "'$message' cannot be read"
elif [ ! -s "$message" ]; then
  refuse "'$message' is empty: there is no message to drop"
fi

home="${ORVANTA_DEMO_HOME-$root/build/demo-home}"
imap_file="$home/imap.env"
if [ ! -r "$imap_file" ]; then
  echo "demo-drop-mail: no IMAP mail of a running demo at $imap_file (is scripts/start-demo.sh running?)" >&2
  exit 1
fi

# The password stays in the file and in this process: never an argument, never printed.
exec python3 - "$imap_file" "$message" <<'PYTHON'
import imaplib
import ssl
import sys

settings = {}
with open(sys.argv[1], encoding="utf-8") as lines:
    for line in lines:
        key, equals, value = line.rstrip("\n").partition("=")
        if equals:
            settings[key] = value
missing = [key for key in ("IMAP_HOST", "IMAP_PORT", "IMAP_USER", "IMAP_PASSWORD", "IMAP_CA_FILE")
           if not settings.get(key)]
if missing:
    sys.exit(f"demo-drop-mail: {sys.argv[1]} names no {', '.join(missing)}")
with open(sys.argv[2], "rb") as file:
    message = file.read()
host, port = settings["IMAP_HOST"], int(settings["IMAP_PORT"])
try:
    context = ssl.create_default_context(cafile=settings["IMAP_CA_FILE"])
    with imaplib.IMAP4_SSL(host, port, ssl_context=context, timeout=30) as imap:
        imap.login(settings["IMAP_USER"], settings["IMAP_PASSWORD"])
        status, answer = imap.append("INBOX", None, None, message)
        text = b" ".join(part for part in answer if isinstance(part, bytes)).decode("utf-8", "replace")
        if status != "OK":
            sys.exit(f"demo-drop-mail: the server refused the message: {text}")
except imaplib.IMAP4.error as error:
    sys.exit(f"demo-drop-mail: the demo's IMAP server at {host}:{port} refused: {error}")
except (OSError, ssl.SSLError) as error:
    sys.exit(f"demo-drop-mail: cannot reach the demo's IMAP server at {host}:{port}: {error}")
print(f"demo-drop-mail: {sys.argv[2]} is in the demo's inbox ({text})")
PYTHON
