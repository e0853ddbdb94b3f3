# shellcheck shell=bash
# The checks that .ci/realfs.sh and .ci/netfs.sh run on each of their setups,
# each in a fresh folder $d of the setup ($d2: the same folder through the
# second client, or $d), and the loop that runs them. Sourced from the top of
# the tree, never run; it brings .ci/fs-setups.sh (the table of setups, the
# servers and mounts) and .ci/lib.sh.

source .ci/fs-setups.sh
tagnix=$(realpath "${TAGNIX:-build/dev/tagnix}")
undo=$(realpath "${TAGNIX_UNDO:-build/dev/tagnix-undo}")

# --- what a folder holds -------------------------------------------------------------

# Every entry with its content, one per line, sorted; the listing files left
# out. So is .fuse_hiddenNNN: the FUSE library's name for a file removed or
# replaced while still open (a listing that another run was reading), until
# the last close reaches the file system, once seconds after both runs ended.
# (No pattern is left to be looked up as a name: smbnetfs has answered EIO
# for the whole folder after a lookup of `.[!.]*` there.)
state() {
  (cd "$1" && shopt -s nullglob dotglob && for f in *; do
    case $f in tagnix.tmp | tagnix2.tmp | .fuse_hidden*) continue ;; esac
    printf '%s\t%s\n' "$f" "$(cat -- "$f")"
  done | LC_ALL=C sort)
}
contents() { state "$1" | cut -f2 | LC_ALL=C sort; }
# names FOLDER PATTERN: how many names of the folder's listing PATTERN matches.
# shellcheck disable=SC2086 # the pattern is expanded
names() { (cd "$1" && shopt -s nullglob dotglob && IFS= && set -- $2 && echo $#); }
yeses() { yes y | head -n "$1"; }
# The folder's listing (not a lookup of the name) holds NAME.
listed() (
  shopt -s nullglob dotglob
  for f in "$1"/*; do [ "${f##*/}" = "$2" ] && return 0; done
  return 1
)
# A name as the setup lists it: in lower case where it lists every name so.
spell() { if [ "$(field "$setup" case)" = lowered ]; then tr 'A-Z' 'a-z'; else cat; fi; }
# The state, in lower case where the setup ignores case: two new names may
# then differ in case only.
folded() { if [ "$(field "$setup" case)" = kept ]; then state "$1"; else state "$1" | tr 'A-Z' 'a-z'; fi; }
SYNTAX="The filename, directory name, or volume label syntax is incorrect."
NOT_KEPT_OUT="The folder's lock .tagnix.lock cannot keep out a run through another rclone mount of this folder: such a run at the same time can replace a file."
# What a run says on standard error, but the note that the setup lets the
# lock keep no other mount out (check_lock_note).
said_but_note() { grep -vxF "$NOT_KEPT_OUT" || true; }

# --- the checks -----------------------------------------------------------------------

# The corpus renamed as in a folder of the local disk, then taken back: names
# of it that every setup here can hold, and whose proposals it can.
check_corpus() {
  local d=$1 ref=$work/ref at i n before
  rm -rf "$ref" && mkdir -p "$ref"
  LC_ALL=C grep -v '[^ -~]' "$corpus" | spell | LC_ALL=C grep -v "[\"*:<>?\\|/$(field "$setup" unlisted | tr -d -)]" |
    grep -v '[. ]$' | awk 'length($0) < 200' | head -n 150 >"$work/names"
  for at in "$d" "$ref"; do
    i=0
    while IFS= read -r n; do
      i=$((i + 1))
      [ -e "$at/$n" ] || printf '%s' "$i" >"$at/$n"
    done <"$work/names"
  done
  before=$(state "$d")
  for at in "$d" "$ref"; do (cd "$at" && yeses 400 | "$tagnix" "*" >"$work/${at##*/}.log" 2>&1); done
  [ "$(contents "$d")" = "$(contents "$ref")" ] || { echo "contents differ"; return 1; }
  [ "$(folded "$d")" = "$(folded "$ref")" ] || {
    echo "$(comm -23 <(state "$ref") <(state "$d") | wc -l) of $(state "$ref" | wc -l) names not as on a local disk, as:"
    diff <(state "$ref") <(state "$d") | head -4
    return 1
  }
  (cd "$d" && yeses 400 | "$undo" "$work/${d##*/}.log" >"$work/undo.out" 2>&1) || true
  [ "$(state "$d")" = "$before" ] || {
    echo "not taken back:" && diff <(echo "$before") <(state "$d") | head -5
    echo "what the run and the undo said:"
    grep -h -o -i -e 'left alone.*' -e '[^:]*error.*' -e '[^:]*denied.*' -e 'could not.*' "$work/${d##*/}.log" "$work/undo.out" |
      sort | uniq -c | head -4
    return 1
  }
}

check_collision() {
  local d=$1 said
  printf A >"$d/[$G] a [x264].mkv" && printf T >"$d/a [$G].mkv"
  said=$(cd "$d" && echo y | "$tagnix" "[$G] a [x264].mkv" 2>&1 >/dev/null | said_but_note)
  [ "$said" = "A duplicate file name exists, or the file cannot be found." ] || { echo "said: $said"; return 1; }
  [ "$(state "$d")" = "$(printf '[%s] a [x264].mkv\tA\na [%s].mkv\tT' "$G" "$G")" ]
}

# A 256-byte proposal is refused before the file system sees it, and the
# mount goes on answering: the next rename there works at once.
check_long_name() {
  local d=$1 name said
  name="[$G]$(printf 'a%.0s' $(seq 252))"
  printf L >"$d/$name"
  said=$(cd "$d" && echo y | "$tagnix" "$name" 2>&1 >/dev/null | said_but_note)
  [ "$said" = "The filename or extension is too long." ] || { echo "said: $said"; return 1; }
  printf B >"$d/[$G] b [x264].mkv" || { echo "the mount no longer answers"; return 1; }
  said=$(cd "$d" && echo y | "$tagnix" "[$G] b [x264].mkv" 2>&1 >/dev/null | said_but_note)
  [ -z "$said" ] || { echo "the next rename said: $said"; return 1; }
  [ "$(state "$d")" = "$(printf '%s\tL\nb [%s].mkv\tB' "$name" "$G")" ] || { state "$d" | cut -c1-40; return 1; }
}

# Where the lock folder keeps no other mount out (rclone, whose mkdir of a
# folder that the server holds succeeds, and whose rename replaces), a run
# says so once, before its first ren line; elsewhere the lock says nothing.
check_lock_note() {
  local d=$1 said want=
  printf A >"$d/[$G] a [x264].mkv" && printf B >"$d/[$G] b [x264].mkv"
  said=$(cd "$d" && yeses 2 | "$tagnix" "*.mkv" 2>&1 >"$work/out")
  case $setup in rclone*) want=$NOT_KEPT_OUT ;; esac
  [ "$said" = "$want" ] || { echo "said: $said"; return 1; }
  [ "$(names "$d" '[ab] \[*\].mkv')" -eq 2 ] || { echo "not renamed: $(state "$d" | cut -f1 | tr '\n' ' ')"; return 1; }
  [ "$(names "$d" '.tagnix*')" -eq 0 ] || { echo "a name of its own left"; return 1; }
}

# A proposal that ends in a blank or a dot: the file stays where a listing
# finds it, under its new name, or under its old one with the syntax message.
check_blank_dot() {
  local d=$1 f new said n=0
  for f in "a. [x264]" "b.[x264]"; do
    n=$((n + 1))
    printf '%s' "$n" >"$d/$f"
    listed "$d" "$f" || { echo "'$f' is not listed even before the run"; return 1; }
    said=$(cd "$d" && echo y | "$tagnix" "$f" 2>&1 >"$work/out" | said_but_note)
    new=$(sed -n 's/.* -> //p' "$work/out")
    case $new in *" " | *.) ;; *) echo "'$f' proposed '$new'"; return 1 ;; esac
    if [ -z "$said" ]; then
      listed "$d" "$new" || { echo "'$f' renamed to '$new', which is not listed: $(cd "$d" && shopt -s nullglob dotglob && printf '%s/' *)"; return 1; }
    else
      [ "$said" = "$SYNTAX" ] || { echo "'$f': $said"; return 1; }
      listed "$d" "$f" || { echo "'$f' refused, but no longer listed"; return 1; }
    fi
  done
  [ "$(contents "$d")" = "$(printf '1\n2')" ] || { echo "contents: $(contents "$d" | tr '\n' ' ')"; return 1; }
}

# A name typed in other letter case is not located; where names are listed as
# they were made and a case-only rename is sound, one (the undo of one) works.
check_other_case() {
  local d=$1 out name
  name=$(echo "Show [x264].mkv" | spell)
  printf S >"$d/$name"
  out=$(cd "$d" && echo y | "$tagnix" "SHOW [X264].MKV" 2>/dev/null)
  [[ $out == "Could not locate file with:"* ]] || { echo "out: $out"; return 1; }
  [ "$(state "$d")" = "$(printf '%s\tS' "$name")" ] || { echo "after the lookup: $(state "$d")"; return 1; }
  [ "$(field "$setup" case)" != lowered ] && ! quirk "$setup" case-renames-break || return 0
  printf '\nShow [x264].mkv -> show [X264].MKV\nrename (y, default = n):  ren "Show [x264].mkv" "show [X264].MKV"\n' >"$work/case.log"
  mv "$d/Show [x264].mkv" "$d/show [X264].MKV"
  out=$(cd "$d" && echo y | "$undo" "$work/case.log" 2>&1)
  [ "$(state "$d")" = "$(printf 'Show [x264].mkv\tS')" ] ||
    { echo "after the case-only rename: $(state "$d"); the undo said: $(grep -v -e '^$' -e ' -> ' <<<"$out")"; return 1; }
}

# Two runs at once over 60 contested pairs (each pair proposes one name),
# through the two clients where there are two: no file lost or doubled.
check_two_runs() {
  local d=$1 d2=$2 i before
  for i in $(seq -w 0 59); do printf "x$i" >"$d/p$i [x264].mkv" && printf "a$i" >"$d/p$i [AAC].mkv"; done
  before=$(contents "$d")
  [ "$(contents "$d2")" = "$before" ] || { echo "the second client does not see the files"; return 1; }
  (cd "$d" && yeses 100 | "$tagnix" "*x264].mkv" >"$work/a.out" 2>&1) &
  (cd "$d2" && yeses 100 | "$tagnix" "*AAC].mkv" >"$work/b.out" 2>&1) &
  wait
  kept_all "$d" "$before" 'p[0-9][0-9].mkv' 60
}

# kept_all FOLDER BEFORE PATTERN N: the runs whose output is $work/[ab].out
# left FOLDER holding the contents BEFORE, and N names of PATTERN, each taken
# once.
kept_all() {
  local d=$1 before=$2 now
  now=$(contents "$d")
  [ "$now" = "$before" ] || {
    echo "$(comm -23 <(echo "$before") <(echo "$now") | wc -l) of $((2 * $4)) files lost, $(comm -13 <(echo "$before") <(echo "$now") | wc -l) more"
    return 1
  }
  [ "$(names "$d" "$3")" -eq "$4" ] ||
    { echo "not every new name taken once:" && grep -v -e '^rename' -e '^ren ' -e '^$' -e ' -> ' "$work"/[ab].out | sort | uniq -c | head -5; return 1; }
}

# Two runs at once through the two clients, each answer given only as its
# run waits for it: at every answer a run gives the lock back and writes its
# lookup listing, so both contend for the lock and the listing's name all
# through. No file lost or doubled, and no lookup fails.
check_answered_runs() {
  local d=$1 d2=$2 i before failed
  for i in $(seq -w 0 199); do printf "x$i" >"$d/q$i [x264].mkv" && printf "a$i" >"$d/q$i [AAC].mkv"; done
  before=$(contents "$d")
  (cd "$d" && one_by_one 200 | "$tagnix" "*x264].mkv" >"$work/a.out" 2>&1) &
  (cd "$d2" && one_by_one 200 | "$tagnix" "*AAC].mkv" >"$work/b.out" 2>&1) &
  wait
  failed=$(cat "$work"/[ab].out | grep -c '(could not open tagnix.tmp)')
  [ "$failed" -eq 0 ] || { echo "$failed of 400 lookups could not open tagnix.tmp"; return 1; }
  [ "$(names "$d" '.tagnix*')" -eq 0 ] || { echo "names of their own left: $(cd "$d" && echo .tagnix*)"; return 1; }
  kept_all "$d" "$before" 'q[0-9][0-9][0-9].mkv' 200
}
# The lookup listing removed through the second client, which the first
# still knows by its entry cache (a mergerfs mount answers ENOENT to every
# open of it until the cache expires, as it does where another mount's
# rename took the name off every branch): the next lookup works.
check_listing_gone() {
  local d=$1 d2=$2 out
  printf A >"$d/[$G] a [x264].mkv"
  (cd "$d" && echo n | "$tagnix" "[$G] a [x264].mkv" >/dev/null 2>&1)
  rm "$d2/tagnix.tmp"
  out=$(cd "$d" && echo n | "$tagnix" "[$G] a [x264].mkv" 2>&1 | said_but_note)
  [ "$out" = "$(printf '\n[%s] a [x264].mkv -> a [%s].mkv\nrename (y, default = n):  ' "$G" "$G")" ] ||
    { echo "said: $out"; return 1; }
}

# one_by_one N: N answers y, each written on its own after a pause, as a
# person gives them.
one_by_one() { for _ in $(seq "$1"); do echo y || return 0; sleep 0.002; done; }

check_undo() {
  local d=$1 i before
  for i in $(seq 20); do printf "$i" >"$d/[$G] $i [x264].mkv"; done
  before=$(state "$d")
  (cd "$d" && yeses 40 | "$tagnix" "*.mkv" >"$work/log" 2>&1)
  [ "$(names "$d" "[0-9]* \\[$G\\].mkv")" -eq 20 ] || { echo "not renamed"; return 1; }
  (cd "$d" && yeses 40 | "$undo" "$work/log" >/dev/null 2>&1)
  [ "$(state "$d")" = "$before" ] || { echo "not taken back"; return 1; }
}

# Runs ended by a signal at random times: no file lost or doubled, no name of
# tagnix's own left behind.
check_kills() {
  local d=$1 i k pid before
  for i in $(seq 40); do printf "$i" >"$d/[$G] $i [x264].mkv"; done
  before=$(contents "$d")
  yeses 100 >"$work/yes"
  for k in $(seq 8); do
    (cd "$d" && exec "$tagnix" "*.mkv" <"$work/yes" >/dev/null 2>&1) &
    pid=$!
    sleep "0.0$((RANDOM % 40 + 5))"
    kill -s "$(shuf -n1 -e TERM INT HUP)" "$pid" 2>/dev/null || true
    wait "$pid" || true
    [ "$(contents "$d")" = "$before" ] || { echo "after kill $k: files lost or doubled"; return 1; }
    [ "$(names "$d" '.tagnix*')" -eq 0 ] || { echo "after kill $k: a name of its own left"; return 1; }
    # Every file back to a name the next round renames.
    (cd "$d" && for f in *" [$G].mkv"; do [ ! -e "$f" ] || mv -n "$f" "[$G] ${f% \[$G\].mkv} [x264].mkv"; done)
  done
}

# run_checks SETUP AT AT2 EACH CHECK...: the checks in fresh folders of AT
# (AT2: the same folder through the second client), or, where EACH is a
# command, `EACH AT/each SETUP [AT2/each]` instead. Counts the failures.
run_checks() {
  local c d started at=$2 at2=$3 each=$4 why
  started=$(date +%s%N)
  setup=$1
  G=$(echo G | spell)
  shift 4
  [ "$(field "$setup" clients)" = "$([ -n "$at2" ] && echo 2 || echo 1)" ] ||
    { echo "FAIL $setup: the table's clients are not the mounts made" && failures=$((failures + 1)); }
  if [ -n "$each" ]; then
    mkdir "$at/each"
    # shellcheck disable=SC2086 # the command's words
    $each "$at/each" "$setup" ${at2:+"$at2/each"} || failures=$((failures + 1))
    return
  fi
  for c in "$@"; do
    d=$at/$c
    # A mount that a failed check left answering EIO for a while is waited for.
    until_ready "a folder of $setup" mkdir -p "$d" || { echo "FAIL $setup: $c: no folder could be made" && failures=$((failures + 1)) && continue; }
    ! quirk "$setup" grown-folders || grow "$d" "$c"
    if why=$("check_$c" "$d" "${at2:-$at}/$c" 2>&1); then
      echo "ok   $setup: $c ($((($(date +%s%N) - started) / 1000000)) ms from the mount)"
    else
      echo "FAIL $setup: $c: $why"
      failures=$((failures + 1))
    fi
  done
}
failures=0

# grow FOLDER CHECK: the folder holds room for the files that CHECK makes.
grow() {
  local room long
  room=$(case $2 in corpus) echo 60 ;; two_runs) echo 30 ;; kills) echo 15 ;; undo) echo 10 ;; *) echo 0 ;; esac)
  [ "$room" -gt 0 ] || return 0
  long=$(printf 'r%.0s' $(seq 250))
  (cd "$1" && for i in $(seq "$room"); do : >"$long$i"; done && rm -f r*)
}
