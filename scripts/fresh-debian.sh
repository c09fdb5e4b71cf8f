#!/usr/bin/env bash
# Tries `make run` and `make test` the way README.md's reader does: on a
# fresh, minimal Debian 12 with only make, git and ca-certificates added,
# as root, from a clone of this checkout. Needs root, debootstrap and
# unshare on the host; it is not part of `make test`.
#
#   scripts/fresh-debian.sh [--cache DIR] [--runs N] [--tests N] [--test-first]
#                           [--deb FILE] [--keep | --root DIR]
#
# With --deb (a package that `make deb` built), the trial installs that
# package instead, as its user would: `apt-get install ./kestrovin_*.deb`
# in the fresh root, which must pull in everything it needs; then the
# program's modes that need no display (the whole program, its fonts and
# the text recognizer), `kestrovin --capture-test out.png` under a private
# Xvfb, the application started there and answering a second launch, and
# `apt-get purge` leaving none of its files. No `make run` or `make test`
# then, unless --runs or --tests asks for them too.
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

runs=
tests=
deb=
keep=0
test_first=0
reuse=
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kestrovin-fresh-debian
while (($#)); do
  case $1 in
    --cache) cache=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --tests) tests=$2; shift 2 ;;
    --deb) deb=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --test-first) test_first=1; shift ;;
    --root) reuse=$2; keep=1; shift 2 ;;
    *) echo "usage: $0 [--cache DIR] [--runs N] [--tests N] [--test-first] [--deb FILE] [--keep | --root DIR]" >&2; exit 2 ;;
  esac
done
# A package trial runs neither `make run` nor `make test` unless asked.
if [[ -n "$deb" ]]; then
  if ((!inside)); then
    [[ -f "$deb" ]] || { echo "$0: no package $deb" >&2; exit 1; }
  fi
  runs=${runs:-0}
  tests=${tests:-0}
else
  runs=${runs:-1}
  tests=${tests:-1}
fi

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

one_deb() {  # one_deb PACKAGE: install it with apt-get, try it, purge it
  local pkg=$1 log=/tmp/deb-trial.log start=$SECONDS result=ok files display xvfb_pid app_pid runtime out
  local before after
  export DEBIAN_FRONTEND=noninteractive
  before=$(dpkg-query -W | wc -l)
  {
    apt-get update -qq &&
      apt-get install -y -qq "$pkg"
  } >"$log" 2>&1 || result="apt-get install $pkg failed"
  after=$(dpkg-query -W | wc -l)
  # What the package alone brought: nothing else is installed yet.
  if [[ $result == ok ]]; then
    files=$(dpkg -L kestrovin | while read -r f; do [[ -f "$f" ]] && echo "$f"; done)
    if [[ "$(command -v kestrovin)" != /usr/bin/kestrovin ]]; then
      result="kestrovin is not on PATH"
    elif ldd /usr/libexec/kestrovin/kestrovin-app /usr/bin/kestrovin | grep -q 'not found'; then
      result="libraries missing: $(ldd /usr/libexec/kestrovin/kestrovin-app | grep 'not found' | tr '\n' ' ')"
    elif ! (cd /tmp && kestrovin --render-test /tmp/render.png) >>"$log" 2>&1; then
      result="kestrovin --render-test failed"
    elif ! out=$(kestrovin --ocr-test /tmp/render.png 2>>"$log") || ! grep -q '4471' <<<"$out"; then
      result="kestrovin --ocr-test read: $(head -c 200 <<<"$out")"
    fi
  fi
  # A private display for the rest: only now the X server's own packages.
  if [[ $result == ok ]]; then
    apt-get install -y -qq --no-install-recommends xvfb xauth >>"$log" 2>&1 || result="cannot install xvfb"
  fi
  if [[ $result == ok ]]; then
    runtime=$(mktemp -d /tmp/runtime.XXXXXX)
    exec 3>/tmp/displayfd
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >>"$log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    wait_for 20 grep -q '[0-9]' /tmp/displayfd || result="Xvfb did not start"
    display=:$(tr -dc 0-9 </tmp/displayfd)
  fi
  if [[ $result == ok ]]; then
    if ! out=$(cd /tmp && DISPLAY=$display kestrovin --capture-test /tmp/out.png 2>>"$log"); then
      result="kestrovin --capture-test failed: $out"
    elif ! grep -qE '^screen 0: 1920x1080 in [0-9]+ ms$' <<<"$out" || [[ ! -s /tmp/out.png ]]; then
      result="kestrovin --capture-test said: $out"
    else
      say "package: $out"
    fi
  fi
  if [[ $result == ok ]]; then
    # The application itself, then a second launch that it answers.
    DISPLAY=$display XDG_RUNTIME_DIR=$runtime kestrovin >>"$log" 2>&1 &
    app_pid=$!
    if ! wait_for 20 test -S "$runtime/kestrovin-0-$display"; then
      result="the application did not start"
    elif ! DISPLAY=$display XDG_RUNTIME_DIR=$runtime timeout 20 kestrovin >>"$log" 2>&1; then
      result="a second launch was not answered"
    elif ! kill -0 "$app_pid" 2>/dev/null; then
      result="the application ended"
    fi
    kill -TERM "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  [[ -n "${xvfb_pid:-}" ]] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
  if [[ $result == ok ]]; then
    apt-get purge -y -qq kestrovin >>"$log" 2>&1 || result="apt-get purge failed"
    local left=
    for f in $files; do [[ -e "$f" ]] && left+="$f "; done
    [[ -z "$left" ]] || result="left after purge: $left"
    [[ ! -e /usr/libexec/kestrovin ]] || result="left after purge: /usr/libexec/kestrovin"
  fi
  if [[ $result == ok ]]; then
    say "package $(basename "$pkg"): ok in $((SECONDS - start)) s ($(wc -w <<<"$files") files; $((after - before - 1)) packages pulled in with it)"
  else
    say "package $(basename "$pkg"): FAILED after $((SECONDS - start)) s: $result; log follows"
    tail -n 30 "$log" >&2
    return 1
  fi
}

if ((inside)); then
  cd "$repo"
  failed=0
  if [[ -n "$deb" ]]; then one_deb "$deb" || failed=1; fi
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
if [[ -n "$deb" ]]; then
  cp "$deb" "$root/root/"
  deb=/root/$(basename "$deb")
fi

say "trying in $root"
inner_args=(--runs "$runs" --tests "$tests")
[[ -n "$deb" ]] && inner_args+=(--deb "$deb")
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
  cp "$root"/tmp/make-*.log "$root"/tmp/deb-trial.log "$logs"/ 2>/dev/null || true
  say "logs in $logs"
fi
exit $status
