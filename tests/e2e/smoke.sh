#!/usr/bin/env bash
# Starts the real Marlune under Xvfb with a data home of its own, waits until it has
# made its database, drives one keyboard path through the real windows, ends it with
# SIGTERM and checks that it closed the normal way: exit status 0 and the settings stored.
set -euo pipefail
. "$(dirname "$0")/session.sh" "$1"

"$program" >"$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 200); do
  [ "$(count "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('categories','events','settings','index_events_on_date','index_events_on_date_ind','index_events_on_notice_days_date_ind','event_occasions','sync_account','sync_state','sync_records','sync_foreign_items','sync_conflicts');")" = 12 ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start-up: $(cat "$work/app.log")"
  sleep 0.1
done
[ "$(count "SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table','index') AND name NOT LIKE 'sqlite_%';")" = 12 ] \
  || fail "the database has not its nine tables and three indexes"
[ "$(count "SELECT COUNT(*) FROM settings;")" = 0 ] || fail "start-up wrote settings"

if [ -x "$(dirname "$0")/keyboard.sh" ] && command -v xdotool >/dev/null; then
  "$(dirname "$0")/keyboard.sh" "$db" "$app_pid" || fail "the keyboard path did not work"
fi

kill -TERM "$app_pid"
status=0
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after SIGTERM"
wait "$app_pid" || status=$?
app_pid=
[ "$status" = 0 ] || fail "exit status $status after SIGTERM: $(cat "$work/app.log")"
[ "$(count "SELECT COUNT(*) FROM settings;")" = 8 ] || fail "the close did not store the eight settings"
