#!/bin/sh
# make-tree.sh HOME: a home folder for the namespace tests and shellinfo. tree/ holds folders, hidden
# entries, links to a folder and to nothing, a folder nobody may read, a name that is not UTF-8, files of
# every icon kind and a read-only file, all with fixed times; w/ is an empty folder to watch;
# .config/user-dirs.dirs names the desktop and documents folders among lines that are no entries.
set -eu
h=${1:?usage: make-tree.sh HOME}
mkdir -p "$h/tree/Alpha/inner" "$h/tree/.hiddendir" "$h/tree/locked" "$h/w" "$h/.config" "$h/Schreibtisch" \
  "$h/Dokumente/Berichte"
t=tree
for f in beta.txt .hidden clip.MP4 song.mp3 pic.png archive.zip run.sh notes readonly.txt Alpha/inner/deep.txt; do
  printf 'content of %s\n' "$f" > "$h/$t/$f"
done
printf '\377' > "$h/tree/nonutf8.tmp"
mv "$h/tree/nonutf8.tmp" "$h/tree/$(printf 'x\377y')"
ln -sfn Alpha "$h/tree/link-to-alpha"
ln -sfn missing "$h/tree/broken-link"
chmod 444 "$h/tree/readonly.txt"
find "$h/tree" -exec touch -h -d '2021-03-04 05:06:07' {} +
chmod 000 "$h/tree/locked"
cat > "$h/.config/user-dirs.dirs" <<'DIRS'
# written by the test tree
XDG_DESKTOP_DIR="$HOME/Schreibtisch"
XDG_DOCUMENTS_DIR="$HOME/Dokumente"
this line is no entry
XDG_TEMPLATES_DIR=unquoted
XDG_MUSIC_DIR="relative/path"
=
DIRS
