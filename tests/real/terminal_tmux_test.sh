#!/usr/bin/env bash
# The terminal backend in a real terminal: runs terminal_probe inside tmux and checks what a
# user sees there: the code page 437 glyphs (with no locale set, too), the colours for a
# 256-colour and an 8-colour terminal, the notice on a terminal below 80 x 25 and the screen
# coming back after enlarging it, a key read and the message left after exit, a terminal put
# back as found (main screen, same stty settings) after a key, after SIGTERM and while
# stopped, no keyboard without a terminal on standard input, and the door's own start-up
# message left readable after it exits.
#
#   terminal_tmux_test.sh BIN_DIR
set -euo pipefail

bin="$(cd "${1:?usage: $0 BIN_DIR}" && pwd)"
probe="$bin/terminal_probe"
[ -x "$probe" ] || { echo "missing $probe"; exit 1; }
command -v tmux >/dev/null || { echo "tmux is not installed (scripts/install-deps)"; exit 1; }

unset TMUX
sock="rellavox-term-$$-$RANDOM"
work="$(mktemp -d)"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

esc=$'\033'
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

t() { tmux -L "$sock" -f /dev/null "$@"; }
screen_text() { t capture-pane -p -t "$session"; }
screen_colours() { t capture-pane -p -e -t "$session"; }
alternate_on() { t display -p -t "$session" '#{alternate_on}'; }

# Waits up to 5 s for the pane to show a text.
wait_for() {
  local text="$1" i
  for ((i = 0; i < 100; i++)); do
    screen_text | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "timed out waiting for '$text'; the pane shows:"
  screen_text | sed 's/^/  | /'
  return 1
}

expect_text() {
  screen_text | grep -qF -- "$1" || fail "pane does not show '$1'"
}

# A fresh pane of 80 x 25 running a plain shell with only the given environment.
new_pane() {
  session="s$((++sessions))"
  t new-session -d -s "$session" -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin HOME=$work PS1='$ ' $* sh"
  wait_for '$'
}
sessions=0

# Starts the probe from the shell; afterwards the shell reports its exit status and
# whether the terminal settings are the ones from before.
run_probe() {
  t send-keys -t "$session" \
    "S=\$(stty -g); $probe $*; echo \"EXIT=\$? TTY=\$([ \"\$S\" = \"\$(stty -g)\" ] && echo same || echo changed)\"" \
    Enter
}

expect_probe_screen() {
  wait_for 'PRESS A KEY' || return 0
  expect_text '╔══════╗'
  expect_text '║ ☺ ß  ║'
  expect_text '•←♪ ⌂|'  # BEL, ESC, CR, NUL and DEL held in cells
  [ "$(screen_text | sed -n 1p)" = "" ] || fail "first row not blank: the screen scrolled"
  [ "$(screen_text | sed -n 25p | tail -c 2)" = "Z" ] || fail "bottom-right cell missing"
  [ "$(alternate_on)" = 1 ] || fail "probe is not on the alternate screen"
}

expect_restored() {
  wait_for "EXIT=$1 TTY=same" || return 0
  [ "$(alternate_on)" = 0 ] || fail "alternate screen still on after exit"
}

echo "--- 256 colours, no locale in the environment, F1"
new_pane TERM=xterm-256color
run_probe
expect_probe_screen
colours="$(screen_colours)"
grep -qF "${esc}[93m${esc}[44mYELLOW-ON-BLUE" <<<"$colours" || fail "no bright yellow on blue"
grep -qF "${esc}[97m${esc}[41mWHITE-ON-RED" <<<"$colours" || fail "no bright white on red"
grep -qF "${esc}[90mDARKGRAY" <<<"$colours" || fail "no dark gray"
grep -qF "${esc}[31mRED" <<<"$colours" || fail "no red"
t send-keys -t "$session" F1
expect_restored 0
expect_text 'probe: key ext 59'

echo "--- 8 colours, too small a terminal, ESC"
new_pane TERM=xterm LANG=C.UTF-8
run_probe
expect_probe_screen
colours="$(screen_colours)"
grep -qF "${esc}[1m${esc}[33m${esc}[44mYELLOW-ON-BLUE" <<<"$colours" ||
  fail "no bold yellow on blue with 8 colours"
grep -qF "${esc}[93m" <<<"$colours" && fail "bright colour codes sent to an 8-colour terminal"
t resize-window -t "$session" -x 60 -y 20
wait_for 'This program needs a terminal of 80 x 25; this one is 60 x'
wait_for 'resize-window -x 80 -y 25, in screen C-a :height 25.'
screen_text | grep -qF 'PRESS A KEY' && fail "screen drawn into a small terminal"
t resize-window -t "$session" -x 80 -y 25
wait_for 'PRESS A KEY'
expect_text '║ ☺ ß  ║'
t send-keys -t "$session" Escape
expect_restored 0
expect_text 'probe: key ch 27'

echo "--- SIGTERM"
new_pane TERM=xterm-256color LANG=C.UTF-8
run_probe "$work/probe.pid"
expect_probe_screen
for ((i = 0; i < 100; i++)); do [ -s "$work/probe.pid" ] && break; sleep 0.05; done
kill -TERM "$(cat "$work/probe.pid")"
expect_restored 143

echo "--- SIGTSTP and fg"
new_pane TERM=xterm-256color LANG=C.UTF-8
rm -f "$work/probe.pid"
t send-keys -t "$session" "$probe $work/probe.pid" Enter
expect_probe_screen
for ((i = 0; i < 100; i++)); do [ -s "$work/probe.pid" ] && break; sleep 0.05; done
kill -TSTP "$(cat "$work/probe.pid")"
wait_for 'Stopped'
[ "$(alternate_on)" = 0 ] || fail "alternate screen still on while stopped"
t send-keys -t "$session" fg Enter
wait_for 'PRESS A KEY'
expect_text '║ ☺ ß  ║'
t send-keys -t "$session" é
wait_for "probe: key ch 130"  # é typed as UTF-8 is the PC byte 82h
[ "$(alternate_on)" = 0 ] || fail "alternate screen still on after exit"

echo "--- no keyboard: standard input /dev/null"
new_pane TERM=xterm-256color LANG=C.UTF-8
run_probe "</dev/null"
expect_restored 3
expect_text 'probe: no keyboard'

echo "--- no terminal at all: standard output a file, standard input /dev/null or a pipe"
"$probe" </dev/null >"$work/out.txt" && status=0 || status=$?
[ "$status" = 3 ] || fail "probe without a keyboard exited with $status"
[ "$(cat "$work/out.txt")" = $'probe: no keyboard\r' ] || fail "plain output: $(cat -v "$work/out.txt")"
true | "$probe" >"$work/out.txt" && status=0 || status=$?
[ "$status" = 3 ] || fail "probe on a closed pipe exited with $status"

echo "--- the door without a configuration file: its message stays after exit"
door="$bin/rellavox"
if [ -x "$door" ]; then
  mkdir -p "$work/node"
  new_pane TERM=xterm-256color LANG=C.UTF-8
  t send-keys -t "$session" "cd $work/node && S=\$(stty -g); $door; echo \"EXIT=\$? TTY=\$([ \"\$S\" = \"\$(stty -g)\" ] && echo same || echo changed)\"" Enter
  wait_for 'NO CONFIGURATION FILE !!!!!!'
  [ "$(alternate_on)" = 1 ] || fail "door message not on the door's screen"
  expect_restored 0
  expect_text 'NO CONFIGURATION FILE !!!!!!'
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all terminal checks passed"
