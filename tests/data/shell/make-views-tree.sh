#!/bin/sh
# make-views-tree.sh ROOT: the folders the shell views and file controls are tested on, with fixed sizes
# and times (read them with TZ=UTC).
#   home/    a home folder with Desktop, Documents and Templates (no user-dirs.dirs: the defaults hold)
#   media/   files of fixed sizes and days (a Chinese name, a name that is not UTF-8, a dot name, x.zip, x.aiff),
#            the folders old.zip and sub (sub/deep/inner), and nothing else
#   odd/     a link to media and one to itself (a loop), a broken link, a FIFO, a folder nobody may read,
#            a Chinese folder, a name of 255 bytes, one with a line break and one beginning with "-"
set -eu
TZ=UTC
export TZ
r=${1:?usage: make-views-tree.sh ROOT}
mkdir -p "$r/home/Desktop" "$r/home/Documents" "$r/home/Templates" "$r/media/old.zip" "$r/media/sub/deep/inner" \
  "$r/odd/locked" "$r/odd/中文目录" "$r/odd/.dotdir"
m="$r/media"
size() { truncate -s "$2" "$1"; }
size "$m/a.avi" 1000
size "$m/B.MP4" 3000
size "$m/视频.mp4" 2000
size "$m/$(printf '\377').avi" 500
size "$m/x.aiff" 700
size "$m/x.zip" 1500
size "$m/.hidden.avi" 100
size "$m/old.zip/inside.mp4" 10
size "$m/sub/clip.mkv" 20
o="$r/odd"
ln -sfn ../media "$o/to-media"
ln -sfn . "$o/loop"
ln -sfn missing "$o/broken"
mkfifo "$o/fifo"
size "$o/locked/secret.txt" 5
size "$o/-lead.txt" 1
size "$o/$(printf 'two\nlines.txt')" 2
size "$o/$(printf '%0251d' 0).txt" 3
size "$o/.dot.txt" 4
# Days apart, so the orders by modified time are plain; folders after their files.
stamp() { touch -h -d "$2" "$1"; }
stamp "$m/a.avi" '2021-03-01 10:00:00'
stamp "$m/B.MP4" '2021-03-02 11:00:00'
stamp "$m/视频.mp4" '2021-03-03 12:00:00'
stamp "$m/$(printf '\377').avi" '2021-02-27 09:00:00'
stamp "$m/x.aiff" '2021-02-26 08:00:00'
stamp "$m/x.zip" '2021-02-25 07:00:00'
stamp "$m/.hidden.avi" '2021-02-24 06:00:00'
find "$m/old.zip" "$m/sub" "$o" "$r/home" -exec touch -h -d '2021-01-02 03:04:00' {} +
stamp "$m/sub" '2021-01-05 00:00:00'
stamp "$m/old.zip" '2021-01-04 00:00:00'
stamp "$m" '2021-01-06 00:00:00'
chmod 000 "$o/locked"
