#!/bin/sh
# Installs the build in BUILD into an empty folder and checks that it gives
# the three programs and their man pages (section 1, made from each program's
# --help), that the installed norax runs, and that CPack's Debian package
# holds the same files. Fails, naming what to install, when cmake, cpack or
# dpkg-deb is missing.
#   sh tests/install/install_test.sh BUILD
set -eu
build=$1
for tool in cmake cpack dpkg-deb; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "FAIL: $tool is missing: install cmake and dpkg (sh tools/install-deps.sh test)" >&2
    exit 1
  }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
expected="bin/norax
bin/norax-compare
bin/norax-net
share/man/man1/norax-compare.1
share/man/man1/norax-net.1
share/man/man1/norax.1"
found=$(cd "$work/prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$found" = "$expected" ] || fail "the install gives
$found
and not
$expected"
for program in norax norax-net norax-compare; do
  "$work/prefix/bin/$program" --version | grep -q "^$program [0-9]" || fail "$program --version"
  # The page's text is the program's --help, line for line.
  "$work/prefix/bin/$program" --help > "$work/help.txt"
  man_page="$work/prefix/share/man/man1/$program.1"
  head -n 1 "$man_page" | grep -q "^\.TH $(echo "$program" | tr a-z A-Z) 1 " || fail "$program.1 has no .TH line"
  if command -v groff >/dev/null 2>&1 || command -v nroff >/dev/null 2>&1; then
    LC_ALL=C MANWIDTH=200 man -l "$man_page" 2>/dev/null | col -bx > "$work/page.txt" || true
    while IFS= read -r line; do
      [ -n "$line" ] || continue
      grep -qF -- "$line" "$work/page.txt" || fail "$program.1 lacks the help line: $line"
    done < "$work/help.txt"
  else
    grep -q "^\.SH DESCRIPTION" "$man_page" || fail "$program.1 has no DESCRIPTION"
  fi
done

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack -G DEB"
set -- "$work"/package/norax_*.deb
[ -f "$1" ] || fail "cpack made no norax_*.deb"
contents=$(dpkg-deb -c "$1" | awk '{ print $NF }' | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)
expected_deb=$(echo "$expected" | sed 's|^|usr/|')
[ "$contents" = "$expected_deb" ] || fail "the package holds
$contents
and not
$expected_deb"
dpkg-deb -f "$1" Package | grep -qx norax || fail "the package is not named norax"
echo "install and package: the three programs and their man pages"
