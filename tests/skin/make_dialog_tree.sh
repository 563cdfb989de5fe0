#!/bin/sh
# make_dialog_tree.sh DIR GFXSHOT: the folders the skinned dialogs are tested on, with fixed times (read them
# with TZ=UTC).
#   home/clips  clip.avi, clip.mp4, "片段 1.avi", README, a name with the byte FF, a 255-byte Chinese name,
#               .hidden.avi and the folder 子目录/
#   home/pics   a.bmp (400 x 300), b.png, c.jpg, broken.bmp (not a picture), d.emf
#   home/snap   snap.jpg
#   home/meta   chart.wmf and chart.emf, the sample metafiles gfxshot writes
#   mounts      a mount list with "/" only
set -eu
TZ=UTC
export TZ
r=${1:?usage: make_dialog_tree.sh DIR GFXSHOT}
gfxshot=${2:?usage: make_dialog_tree.sh DIR GFXSHOT}
c="$r/home/clips"
p="$r/home/pics"
s="$r/home/snap"
m="$r/home/meta"
mkdir -p "$c/子目录" "$p" "$s" "$m"
size() { truncate -s "$2" "$1"; }
size "$c/clip.avi" 1000
size "$c/clip.mp4" 2000
size "$c/片段 1.avi" 1500
printf 'clips for the dialog tests\n' >"$c/README"
size "$c/$(printf 'bad\377name').avi" 300
# 84 three-byte characters and ".avi" (4 bytes) minus one character: 83 * 3 + 4 = 253 bytes; "ab" makes 255.
long=""
i=0
while [ $i -lt 83 ]; do long="${long}长"; i=$((i + 1)); done
size "$c/ab${long}.avi" 400
size "$c/.hidden.avi" 100
size "$c/子目录/inner.avi" 10
convert -size 400x300 xc:'#3366cc' -fill '#ffcc00' -draw 'rectangle 50,50 200,150' "BMP3:$p/a.bmp"
convert -size 120x80 xc:'#22aa44' "$p/b.png"
convert -size 160x120 xc:'#aa2244' -quality 90 "$p/c.jpg"
printf 'BM this is not a picture' >"$p/broken.bmp"
printf '\001\000\000\000not really a metafile' >"$p/d.emf"
convert -size 64x48 xc:'#8844cc' -quality 90 "$s/snap.jpg"
"$gfxshot" metafiles "$m"
printf '/\n' >"$r/mounts"
# Fixed times: files a day apart, folders after their files.
n=1
for f in "$c/clip.avi" "$c/clip.mp4" "$c/片段 1.avi" "$c/README" "$c/$(printf 'bad\377name').avi" "$c/ab${long}.avi" \
  "$c/.hidden.avi" "$c/子目录/inner.avi" "$p/a.bmp" "$p/b.png" "$p/c.jpg" "$p/broken.bmp" "$p/d.emf" "$s/snap.jpg" \
  "$m/chart.wmf" "$m/chart.emf"; do
  touch -d "2022-01-$(printf '%02d' $n) 10:00:00" "$f"
  n=$((n + 1))
done
for d in "$c/子目录" "$c" "$p" "$s" "$m" "$r/home"; do
  touch -d '2022-02-01 12:00:00' "$d"
done
