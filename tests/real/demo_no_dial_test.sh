#!/usr/bin/env bash
# The demo as a user runs it, scenario no-dial: the caller's home number 911-1234 is never
# dialed, the log names it and the entry, and the long-distance number is called instead.
set -euo pipefail
BIN="${1:?bin dir}"
OUT="$(timeout 20 "$BIN/rellavox-demo" --fast --plain no-dial 2>&1)"
fail() { echo "FAIL: $*"; echo "$OUT" | tail -30; exit 1; }

modem="$(echo "$OUT" | sed -n '/^BBS modem received/,/^numbers dialed/p')"
echo "$modem" | grep -q 'ATDT1-312-555-9876' || fail "the long-distance number was not dialed"
echo "$modem" | grep -q '911' && fail "a dial line with 911 reached the modem"
echo "$OUT" | grep -qx '  Will not call 911-1234: matches no-dial entry 911' ||
  fail "no log line for the number on the no-dial list"
echo "$OUT" | grep -q '^exit code      0 (validated, access upgraded)' || fail "not validated"
