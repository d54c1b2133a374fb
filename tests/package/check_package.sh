#!/usr/bin/env bash
# Builds the Debian package from a configured build tree into a scratch
# folder, checks its contents and control fields, has lintian check it (no
# error, no warning), unpacks it into a scratch root and runs the unpacked
# program on the example data: the result files must be those of the worked
# example. Skipped (77) without dpkg-deb, readelf or lintian.
set -u
cpack=$1; config=$2; version=$3; examples=$4
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb is not installed; skipped"; exit 77; }
command -v readelf >/dev/null 2>&1 || { echo "readelf is not installed; skipped"; exit 77; }
command -v lintian >/dev/null 2>&1 || { echo "lintian is not installed; skipped (scripts/ensure-deps.sh installs it)"; exit 77; }
arch=$(dpkg --print-architecture)
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
fail=0
problem() { echo "$*"; fail=1; }

if ! "$cpack" --config "$config" -G DEB -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1; then
  echo "cpack failed:"; cat "$scratch/cpack.log"; exit 1
fi
deb=$scratch/pkg/korvanex_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
  echo "no $(basename "$deb"); cpack made:"; ls "$scratch/pkg"; exit 1
fi

# Contents: the program, executable; the manual page and the changelog,
# compressed; the README and the copyright file.
dpkg-deb -c "$deb" >"$scratch/contents" || exit 1
for want in '^-rwxr-xr-x root/root .* ./usr/bin/korvanex$' \
            '^-rw-r--r-- root/root .* ./usr/share/man/man1/korvanex.1.gz$' \
            '^-rw-r--r-- root/root .* ./usr/share/doc/korvanex/README.md$' \
            '^-rw-r--r-- root/root .* ./usr/share/doc/korvanex/copyright$' \
            '^-rw-r--r-- root/root .* ./usr/share/doc/korvanex/changelog.gz$'; do
  grep -Eq "$want" "$scratch/contents" || problem "package lacks $want"
done
grep '^d' "$scratch/contents" | grep -v '^drwxr-xr-x' | grep -q . &&
  problem "package directories that are not rwxr-xr-x"
grep -Ev '^(d|-)[rwx-]{9} root/root ' "$scratch/contents" | grep -q . &&
  problem "package entries not owned by root/root or not plain files"

# Control fields.
dpkg-deb -I "$deb" >"$scratch/info" || exit 1
field() { sed -n "s/^ $1: //p" "$scratch/info"; }
[ "$(field Package)" = korvanex ] || problem "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || problem "Version: $(field Version), expected $version"
[ "$(field Architecture)" = "$arch" ] || problem "Architecture: $(field Architecture)"
[ "$(field Maintainer)" = "korvanex developers <developers@korvanex.example>" ] ||
  problem "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || problem "no Description"
depends=$(field Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/ //g')
# A static program (the C library and the C++ runtime linked in) depends
# on no package; one that loads shared libraries depends at least on the
# C library's.
dpkg-deb -x "$deb" "$scratch/root" || exit 1
if readelf -d "$scratch/root/usr/bin/korvanex" | grep -q '(NEEDED)'; then
  grep -qxF libc6 <<<"$names" || problem "Depends lacks libc6: $depends"
else
  [ -z "$depends" ] || problem "a static program, yet Depends: $depends"
fi

# Debian's own checker: nothing to say, or only the overrides the package
# carries (each with its reason).
lintian --fail-on error,warning "$deb" >"$scratch/lintian" 2>&1
lint=$?
if [ $lint -ne 0 ] || grep -qE '^(E|W):' "$scratch/lintian"; then
  problem "lintian (status $lint): $(cat "$scratch/lintian")"
fi

# The unpacked program on the worked example, without a terminal.
mkdir "$scratch/work"
cp "$examples"/KORVANEX.DAT "$examples"/KORVANEX.WRT "$scratch/work/"
(cd "$scratch/work" && "$scratch/root/usr/bin/korvanex" </dev/null >"$scratch/stdout" 2>"$scratch/stderr")
status=$?
[ $status -eq 0 ] || problem "exit status $status, expected 0; output:$(tr -d '\r' <"$scratch/stdout" | tail -3)"
[ -s "$scratch/stderr" ] && problem "standard error: $(cat "$scratch/stderr")"
printf 'Normale Summe: 10 \r\n' | cmp -s - <(tail -n 1 "$scratch/stdout") ||
  problem "last report line is not \"Normale Summe: 10 \""
while read -r name content; do
  content=${content//_/ }
  if [ ! -f "$scratch/work/KORVANEX.$name" ]; then
    problem "KORVANEX.$name missing"
  elif ! printf '%s\r\n' "$content" | cmp -s - "$scratch/work/KORVANEX.$name"; then
    problem "KORVANEX.$name holds \"$(od -An -c "$scratch/work/KORVANEX.$name" | tr -s ' ')\", expected \"$content\" CR LF"
  fi
done <<'TABLE'
ARI 25
GEO 23
HAR 22
QRA 22
QRB 28
QR1 19
QR2 25
QR3 31
STA 25
STB 25
STU 25
STV 25
ALL 25
ANZ _4_
SUM _10_
TABLE
exit $fail
