#!/usr/bin/env bash
# Tries `make run` and `make test` the way README.md's reader does: on a
# fresh, minimal Debian 12 with only make, git and ca-certificates added,
# as root, from a clone of this checkout. Needs root, debootstrap and
# unshare on the host; it is not part of `make test`.
#
#   scripts/fresh-debian.sh [--cache DIR] [--runs N] [--tests N] [--test-first]
#                           [--keep | --root DIR]
#
# Each call unpacks a new root from the cached base (made with debootstrap
# on first use), copies this checkout into it (committed history plus the
# working tree's changes), enters it in a private mount and process
# namespace, and there runs `make run` N times (default 1), checking each
# time that Kestrovin's icon shows in the tray of the private session and
# that Kestrovin answers, then stopping it as Ctrl-C would; then `make test`
# N times (default 1), or before `make run` with --test-first. Downloaded
# packages are kept in the cache folder for the next call. Exit status 0
# when every step passed. --keep leaves the root in the cache folder;
# --root DIR tries again in such a root.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)

if [[ "${1:-}" == --inside ]]; then
  inside=1
  shift
else
  inside=0
fi

runs=1
tests=1
keep=0
test_first=0
reuse=
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kestrovin-fresh-debian
while (($#)); do
  case $1 in
    --cache) cache=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --tests) tests=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --test-first) test_first=1; shift ;;
    --root) reuse=$2; keep=1; shift 2 ;;
    *) echo "usage: $0 [--cache DIR] [--runs N] [--tests N] [--test-first] [--keep | --root DIR]" >&2; exit 2 ;;
  esac
done

say() { echo "fresh-debian: $*" >&2; }

# --- Inside the fresh root -------------------------------------------------

# Processes of this namespace whose program is named $1.
pids_of() {
  local p exe
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    [[ "${exe##*/}" == "$1" ]] && echo "${p#/proc/}"
  done
  return 0
}

# Every process of this namespace but the first, one "PID NAME STATE" each.
running() {
  local p
  for p in /proc/[0-9]*; do
    [[ ${p#/proc/} == 1 ]] && continue
    awk '/^(Name|State):/ {printf "%s ", $2}' "$p/status" 2>/dev/null && echo "${p#/proc/};"
  done | tr '\n' ' '
}

# The application's windows on $DISPLAY that are viewable, one
# "ID WIDTHxHEIGHT+X+Y OVERRIDE" line each (absolute position).
app_windows() {
  local id info
  xwininfo -root -tree 2>/dev/null | grep ' "Kestrovin")' | awk '{print $1}' | while read -r id; do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    awk -v id="$id" '
      /Absolute upper-left X:/ {x = $NF}
      /Absolute upper-left Y:/ {y = $NF}
      /Width:/ {w = $NF}
      /Height:/ {h = $NF}
      /Override Redirect State:/ {o = $NF}
      END {printf "%s %dx%d+%d+%d %s\n", id, w, h, x, y, o}' <<<"$info"
  done
}

# The tray icon: a viewable window of the application no larger than 64
# pixels, wholly on the screen ($1 x $2).
tray_icon() {
  app_windows | awk -v sw="$1" -v sh="$2" '{
    split($2, a, /[x+]/)
    if (a[1] > 1 && a[1] <= 64 && a[2] > 1 && a[2] <= 64 && a[3] >= 0 && a[4] >= 0 &&
        a[3] + a[1] <= sw && a[4] + a[2] <= sh) { print; exit }
  }'
}

# The status menu: a viewable override-redirect window taller than 150.
status_menu() {
  app_windows | awk '$3 == "yes" { split($2, a, /[x+]/); if (a[2] > 150) { print; exit } }'
}

wait_for() {  # wait_for SECONDS COMMAND...: polls every 0.1 s
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

started() {  # started PID LOG: the virtual display is up, or make ended
  grep -qs 'running on virtual display' "$2" || ended "$1"
}

icon_shown() { [[ -n "$(tray_icon 1920 1080)" ]]; }
menu_shown() { [[ -n "$(status_menu)" ]]; }
ended() { ! kill -0 "$1" 2>/dev/null; }

one_run() {  # one_run N: `make run`, check it, stop it
  local n=$1 log=/tmp/make-run-$1.log start=$SECONDS make_pid display icon= menu= app runtime result=ok left
  # With job control on, the background job gets a process group of its own
  # and keeps SIGINT, as a command started from a terminal does.
  set -m
  make run >"$log" 2>&1 </dev/null &
  make_pid=$!
  set +m
  # Installing and building take long the first time.
  wait_for 3600 started "$make_pid" "$log" || true
  display=$(grep -o 'running on virtual display :[0-9]*' "$log" | head -n1 | awk '{print $NF}') || true
  if [[ -z "$display" ]]; then
    result="no virtual display"
  else
    export DISPLAY=$display
    if ! wait_for 30 icon_shown; then
      result="no tray icon on screen; the application's windows: $(app_windows | tr '\n' ';')"
    else
      icon=$(tray_icon 1920 1080)
      # A second launch pops the running one's menu up: it answers.
      app=$( (pids_of kestrovin-app; pids_of kestrovin) | head -n1)
      runtime=$(tr '\0' '\n' <"/proc/$app/environ" | sed -n 's/^XDG_RUNTIME_DIR=//p')
      if ! XDG_RUNTIME_DIR=$runtime build/src/app/kestrovin >>"$log" 2>&1; then
        result="a second launch failed"
      elif ! wait_for 10 menu_shown; then
        result="the running application did not open its menu"
      else
        menu=$(status_menu)
      fi
    fi
    unset DISPLAY
  fi
  # Ctrl-C: the terminal sends SIGINT to the whole foreground group.
  kill -INT -- -"$make_pid" 2>/dev/null || true
  if ! wait_for 15 ended "$make_pid"; then
    [[ $result == ok ]] && result="make run did not end on Ctrl-C; still running: $(running)"
    kill -KILL -- -"$make_pid" 2>/dev/null || true
  fi
  wait "$make_pid" 2>/dev/null || true
  if grep -q 'connection broke' "$log" && [[ $result == ok ]]; then
    result="the X server went before Kestrovin on Ctrl-C"
  fi
  left=$(for p in kestrovin kestrovin-app Xvfb openbox trayer; do pids_of "$p"; done | tr '\n' ' ')
  if [[ -n "$left" ]]; then
    [[ $result == ok ]] && result="left running after Ctrl-C: $left"
    kill -KILL $left 2>/dev/null || true
  fi
  if [[ $result == ok ]]; then
    say "make run $n: ok in $((SECONDS - start)) s (icon ${icon#* }, menu ${menu#* })"
  else
    say "make run $n: FAILED after $((SECONDS - start)) s: $result; log follows"
    grep -v '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 30 >&2
    return 1
  fi
}

one_test() {  # one_test N
  local n=$1 log=/tmp/make-test-$1.log start=$SECONDS
  if make test >"$log" 2>&1 </dev/null; then
    say "make test $n: ok in $((SECONDS - start)) s ($(grep -E 'tests passed' "$log" | tr '\n' ';'))"
  else
    say "make test $n: FAILED after $((SECONDS - start)) s; failures follow"
    grep -E 'tests passed|\(Failed\)|\(Timeout\)|\(SEGFAULT\)|Error|error:' "$log" | tail -n 40 >&2
    return 1
  fi
}

if ((inside)); then
  cd "$repo"
  failed=0
  if ((test_first)); then
    for ((i = 1; i <= tests; i++)); do one_test "$i" || failed=1; done
  fi
  for ((i = 1; i <= runs; i++)); do one_run "$i" || failed=1; done
  if ((!test_first)); then
    for ((i = 1; i <= tests; i++)); do one_test "$i" || failed=1; done
  fi
  exit $failed
fi

# --- On the host -----------------------------------------------------------

[[ $(id -u) -eq 0 ]] || { echo "$0: needs root (debootstrap, unshare, chroot)" >&2; exit 1; }
mkdir -p "$cache/debs"
base=$cache/debian12-base.tar.gz
if [[ ! -s "$base" ]]; then
  command -v debootstrap >/dev/null || { echo "$0: needs debootstrap" >&2; exit 1; }
  say "making the base root (debootstrap, once)"
  tmp=$(mktemp -d "$cache/base.XXXXXX")
  debootstrap --variant=minbase --include=make,git,ca-certificates bookworm "$tmp" http://deb.debian.org/debian >&2
  cat >"$tmp/etc/apt/sources.list" <<'EOF'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
  rm -rf "$tmp"/var/cache/apt/archives/*.deb "$tmp"/var/lib/apt/lists/*
  tar -C "$tmp" -czf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$tmp"
fi

if [[ -n "$reuse" ]]; then
  root=$(cd "$reuse" && pwd)
else
  root=$(mktemp -d "$cache/root.XXXXXX")
fi
cleanup() {
  if ((keep)); then
    say "the root stays in $root"
  elif grep -q " $root/" /proc/mounts; then
    say "something is still mounted in $root; left in place"
  else
    rm -rf "$root"
  fi
}
trap cleanup EXIT
if [[ -z "$reuse" ]]; then
  tar -C "$root" -xzf "$base"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # This checkout as a clone, with the working tree's changes on top.
  git clone -q "$repo" "$root/root/kestrovin"
fi
git -C "$repo" ls-files -z -co --exclude-standard | (cd "$repo" && tar --null -T - -cf -) | tar -C "$root/root/kestrovin" -xf -

say "trying in $root"
inner_args=(--runs "$runs" --tests "$tests")
((test_first)) && inner_args+=(--test-first)
# unshare passes no signal on; killing it kills the namespace's first
# process, and every process in it with that. Started in the background,
# it would pass SIGINT on ignored: inside, it is made plain again, so that
# Ctrl-C works there as it does on a terminal.
unshare --mount --pid --fork --kill-child -- bash -c '
  set -e
  r=$1 debs=$2
  shift 2
  mount --make-rprivate /
  mount -t proc proc "$r/proc"
  mount --rbind /sys "$r/sys"
  mount --rbind /dev "$r/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
  mount -t tmpfs -o mode=755 tmpfs "$r/run"
  mount --bind "$debs" "$r/var/cache/apt/archives"
  exec chroot "$r" /usr/bin/env -i --default-signal=INT,QUIT HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash /root/kestrovin/scripts/fresh-debian.sh --inside "$@"
' _ "$root" "$cache/debs" "${inner_args[@]}" &
ns=$!
trap 'kill -KILL $ns 2>/dev/null; wait $ns; exit 130' INT TERM
status=0
wait $ns || status=$?
if ((status)); then
  # The logs of the failed trial stay in the cache folder.
  logs=$cache/logs/$(basename "$root")
  mkdir -p "$logs"
  cp "$root"/tmp/make-*.log "$logs"/ 2>/dev/null || true
  say "logs in $logs"
fi
exit $status
