#!/usr/bin/env bash
# One commit gives the same program and the same Debian package wherever
# and whenever it is built: two copies of the source tree (the commit with
# the work tree's changes laid over it) in folders of other names and
# lengths, the second with other file times, one built in a folder inside
# its tree and one outside, each packaged with cpack; both programs and
# both packages must be the same bytes, and every time in the package that
# of the commit. Skipped (77) without git or dpkg-deb, or outside a git
# checkout.
set -u
src=$1; cmake=$2; cpack=$3
command -v git >/dev/null 2>&1 || { echo "git is not installed; skipped"; exit 77; }
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb is not installed; skipped"; exit 77; }
git -C "$src" rev-parse --verify -q HEAD >/dev/null 2>&1 || { echo "not a git checkout; skipped"; exit 77; }
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
unset SOURCE_DATE_EPOCH
commit=$(git -C "$src" rev-parse HEAD)

# copy DEST: the commit, then the files the work tree has changed or added.
copy() {
  git clone -q --shared --no-checkout "$src" "$1" && git -C "$1" checkout -q --detach "$commit" || return 1
  git -C "$src" ls-files -z -d | (cd "$1" && xargs -0 -r rm -f)
  git -C "$src" ls-files -z -m -o --exclude-standard |
    (cd "$src" && while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done) |
    (cd "$src" && tar -c --null -T -) | tar -x -C "$1"
}
# build SOURCE BUILD: the program as shipped, and its package in BUILD/pkg.
build() {
  "$cmake" -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DKORVANEX_TESTS=OFF &&
    "$cmake" --build "$2" -j 2 --target korvanex korvanex_docs &&
    (cd "$2" && "$cpack" -G DEB -B "$2/pkg")
}
a=$scratch/a/src; b=$scratch/second-copy/korvanex-source
copy "$a" && copy "$b" || { echo "the source tree could not be copied"; exit 1; }
find "$b" -path "$b/.git" -prune -o -exec touch -h -d '2001-02-03 04:05:06' {} +
build "$a" "$a/build" >"$scratch/a.log" 2>&1 & first=$!
build "$b" "$scratch/second-copy/out" >"$scratch/b.log" 2>&1 || { echo "the second build failed:"; cat "$scratch/b.log"; exit 1; }
wait $first || { echo "the first build failed:"; cat "$scratch/a.log"; exit 1; }

fail=0
cmp "$a/build/korvanex" "$scratch/second-copy/out/korvanex" ||
  { echo "the programs differ"; fail=1; }
debs=("$a"/build/pkg/*.deb "$scratch"/second-copy/out/pkg/*.deb)
if [ ${#debs[@]} -ne 2 ]; then
  echo "expected one package from each build: ${debs[*]}"; exit 1
fi
if ! cmp "${debs[0]}" "${debs[1]}"; then
  echo "the packages differ:"
  diff <(dpkg-deb -c "${debs[0]}") <(dpkg-deb -c "${debs[1]}")
  fail=1
fi
# Every entry of the package carries the time of the commit.
when=$(TZ=UTC date -d "@$(git -C "$src" log -1 --format=%ct)" '+%Y-%m-%d %H:%M')
others=$(TZ=UTC dpkg-deb -c "${debs[0]}" | grep -vF " $when ./")
[ -z "$others" ] || { echo "entries not of the commit's time ($when):"; echo "$others"; fail=1; }
exit $fail
