# What every end-to-end script stands on, sourced with the program as $1: a temp folder
# of its own ($work), a display of its own under Xvfb, a data, state and runtime home in
# that folder, the database path ($db) with count (one value of a statement, -1 before
# the file is there), fail, and a clean-up that ends the program ($app_pid) and Xvfb.
program=$1
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A display of its own: Xvfb picks a free number and tells it on a file descriptor.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
db="$XDG_DATA_HOME/Ovenna/Marlune/Marlune.db"
count() { sqlite3 "$db" "$1" 2>/dev/null || echo -1; }
