#!/bin/sh
# check_formshot_bad_skins.sh MAKE_BAD_SKINS FORMSHOT DIR [SHARD COUNT]: writes the damaged-skin corpus into
# DIR and loads each skin (with SHARD and COUNT: every COUNT-th from the SHARD-th on, 0-based, so that COUNT
# runs side by side cover the corpus) into the shown main window on the default skin. A skin the model refuses (DIR/bad/EXPECTED
# says exit 1) fails the load with its error on stderr and the window keeps the look it had, pixel for
# pixel; one the model accepts loads without an error. A run that would wait for ever (on a FIFO in the
# corpus) is ended at a deadline only a hang reaches, and fails.
set -u
make=$1 shot=$2 dir=$3 shard=${4:-0} shards=${5:-1}
rm -rf "$dir"
"$make" "$dir/bad" >/dev/null || exit 1
"$shot" --form main --skin default --out "$dir/good.png" >/dev/null || exit 1
fail=0
count=0
line=0
while read -r file code message; do
  line=$((line + 1))
  [ $(((line - 1) % shards)) -eq "$shard" ] || continue
  count=$((count + 1))
  f="$dir/bad/$file"
  out=$(timeout 300 "$shot" --form main --skin default --reload "$f" --out "$dir/reloaded.png" --compare "$dir/good.png" 2>"$dir/.err")
  rc=$?
  if [ "$code" = 0 ]; then
    if [ -s "$dir/.err" ] && grep -q "^formshot: $f: " "$dir/.err"; then
      echo "FAIL $file: the load failed: $(head -n 1 "$dir/.err")"
      fail=1
    else
      echo "ok $file loads"
    fi
  elif ! printf '%s\n' "$out" | grep -q '^differing pixels 0 '; then
    echo "FAIL $file: the look changed ($out)"
    fail=1
  else
    first=$(head -n 1 "$dir/.err")
    case "$rc:$first" in
      "1:formshot: $f: $message"*) echo "ok $file keeps the look" ;;
      *) echo "FAIL $file: exit $rc, \"$first\" (expected 1 and \"$message\")"; fail=1 ;;
    esac
  fi
done < "$dir/bad/EXPECTED"
# The fixtures of 16384 x 16384 pixels are made again by the next run: they take no room meanwhile.
find "$dir" -type f -size +8M -delete
[ "$count" -gt 0 ] || fail=1
exit $fail
