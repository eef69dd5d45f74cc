#!/usr/bin/env bash
# Interoperability of the network serial backend with ser2net: ser2net serves a pty (with
# an echoing far end) as an RFC 2217 port on 127.0.0.1; line_probe opens it as COM1,
# negotiates, and sends bytes (0xFF included) that must come back unchanged.
# A pty has no modem status lines, so ser2net cannot report carrier detect here; this test
# checks negotiation and data only.
set -euo pipefail
BIN="${1:?bin dir}"
HERE="$(cd "$(dirname "$0")" && pwd)"
TMP="$(mktemp -d)"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$TMP"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$TMP/ser2net.out" ] && tail -20 "$TMP/ser2net.out"; exit 1; }

[ -x /usr/sbin/ser2net ] || fail "ser2net is not installed (scripts/install-deps)"

/usr/bin/python3 "$HERE/pty_echo_modem.py" "$TMP/pty" 40 &
PIDS+=($!)
for _ in $(seq 100); do [ -f "$TMP/pty" ] && break; sleep 0.05; done
[ -f "$TMP/pty" ] || fail "the pty modem did not start"
PTY="$(cat "$TMP/pty")"

PORT="$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
cat >"$TMP/ser2net.yaml" <<YAML
%YAML 1.1
---
connection: &modem
  accepter: telnet(rfc2217),tcp,127.0.0.1,$PORT
  connector: serialdev,$PTY,9600n81,local,hangup-when-done=false
YAML
/usr/sbin/ser2net -n -u -c "$TMP/ser2net.yaml" -P "$TMP/ser2net.pid" >"$TMP/ser2net.out" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do
  /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1',$PORT),0.2).close()" 2>/dev/null && break
  sleep 0.05
done

# "hello", 0xFF, CR LF, 0xFF 0xFF, NUL, "end"
DATA="68656c6c6fff0d0affff00656e64"
OUT="$(RELLAVOX_COM1="rfc2217://127.0.0.1:$PORT" timeout 20 "$BIN/line_probe" "$DATA")" || true
echo "$OUT"
grep -qx "OPEN ok" <<<"$OUT" || fail "the backend did not open ser2net's RFC 2217 port"
grep -qx "ECHO ok" <<<"$OUT" || fail "data did not come back unchanged through ser2net"
# ser2net answers the modem-state question; for a pty, without modem lines, it says CD off.
grep -qx "CARRIER 0" <<<"$OUT" || fail "ser2net's modem-state report did not arrive"
echo "PASS: negotiation with ser2net and data both ways (a pty has no modem lines: ser2net reports carrier off)"
