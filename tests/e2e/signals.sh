#!/usr/bin/env bash
# Ends the real Marlune under Xvfb with each signal that asks a program to end
# (SIGTERM, SIGINT, SIGHUP) and checks that it closed the normal way: exit status 0
# and the settings stored. Then makes the settings unwritable while it runs: on
# SIGTERM it must still end, with status 1 and the reason on stderr, not wait for a
# click on a message box.
set -euo pipefail
. "$(dirname "$0")/session.sh" "$1"

# Starts the program and waits until its window shows: the signals are caught from then on.
start() {
  "$program" >"$work/app.out" 2>"$work/app.err" &
  app_pid=$!
  for _ in $(seq 200); do
    [ "$(count "SELECT COUNT(*) FROM sqlite_master WHERE name = 'settings';")" = 1 ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start-up: $(cat "$work/app.err")"
    sleep 0.1
  done
  if command -v xdotool >/dev/null; then
    timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Marlune$' >/dev/null \
      || fail "the main window did not show"
  else
    sleep 2
  fi
}

# Sends the signal and puts the exit status in $status, failing when the program stays.
end_with() {
  kill "-$1" "$app_pid"
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after SIG$1"
  status=0
  wait "$app_pid" || status=$?
  app_pid=
}

for signal in TERM INT HUP; do
  start
  end_with "$signal"
  [ "$status" = 0 ] || fail "exit status $status after SIG$signal: $(cat "$work/app.err")"
  [ "$(count "SELECT COUNT(*) FROM settings;")" = 8 ] || fail "the close after SIG$signal did not store the settings"
  count "DELETE FROM settings;" >/dev/null
done

# Settings that cannot be written, as on a full disk.
start
count "CREATE TRIGGER full_disk BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;" \
  >/dev/null
end_with TERM
[ "$status" = 1 ] || fail "exit status $status after a failed close on SIGTERM"
grep -q "database or disk is full" "$work/app.err" || fail "stderr does not give the reason: $(cat "$work/app.err")"
[ "$(count "SELECT COUNT(*) FROM settings;")" = 0 ] || fail "settings were stored although they could not be"
