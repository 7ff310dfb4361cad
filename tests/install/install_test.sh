#!/usr/bin/env bash
# The installation as a person gets it, checked with the tools a distribution runs.
#   install_test.sh files   BUILD VERSION  installs into a scratch prefix, checks what is there
#                                          and validates the menu entries and the software-centre
#                                          data (pedantically)
#   install_test.sh package BUILD VERSION  builds the Debian package, runs lintian on it, unpacks
#                                          it into a scratch root, reads the manual pages, asks
#                                          the programs for their version and help, and starts
#                                          the unpacked reader twice on a fresh home folder
# VERSION is the project's version, which the package, the programs and the software-centre data
# all show.
set -uo pipefail
mode=$1
build=$2
version=$3
programs=(tessarine tessarine-navigator tessarine-import)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Everything an installation under PREFIX must hold.
check_files() {
  local prefix=$1
  for f in bin/tessarine bin/tessarine-navigator \
    share/applications/org.tessarine.Tessarine.desktop \
    share/applications/org.tessarine.Tessarine.Navigator.desktop \
    share/metainfo/org.tessarine.Tessarine.metainfo.xml \
    share/icons/hicolor/scalable/apps/org.tessarine.Tessarine.svg \
    share/icons/hicolor/256x256/apps/org.tessarine.Tessarine.png \
    share/tessarine/library/t50.dbf share/tessarine/library/prefs.dbf share/tessarine/library/open1.htm \
    share/tessarine/library/read.pgt share/tessarine/library/early.ico \
    share/doc/tessarine/copyright share/doc/tessarine/changelog.gz \
    share/man/man1/tessarine.1.gz share/man/man1/tessarine-navigator.1.gz share/man/man1/tessarine-import.1.gz; do
    [ -s "$prefix/$f" ] || fail "$f is not installed"
  done
  zcat "$prefix/share/doc/tessarine/changelog.gz" | head -1 | grep -q "^tessarine ($version) " ||
    fail "the changelog's newest entry is not for version $version"
  grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" \
    "$prefix/share/metainfo/org.tessarine.Tessarine.metainfo.xml" ||
    fail "the software-centre data has no dated release $version"
  for f in bin/tessarine bin/tessarine-navigator; do
    [ -x "$prefix/$f" ] || fail "$f is not a program"
  done
  # Each menu entry starts an installed program with an installed icon, and the software
  # centre's entry names an installed menu entry.
  for entry in "$prefix"/share/applications/*.desktop; do
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -n "$program" ] && [ -x "$prefix/bin/$program" ] || fail "$(basename "$entry") starts '$program', which is not installed"
    [ -s "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$(basename "$entry") shows icon '$icon', which is not installed"
  done
  launchable=$(sed -n 's/.*<launchable type="desktop-id">\(.*\)<\/launchable>.*/\1/p' \
    "$prefix/share/metainfo/org.tessarine.Tessarine.metainfo.xml")
  [ -n "$launchable" ] && [ -f "$prefix/share/applications/$launchable" ] ||
    fail "the software-centre data launches '$launchable', which is not installed"
  [ -n "$(find "$prefix/share/tessarine/library" -maxdepth 2 -name '*.rpf' -print -quit)" ] ||
    fail "no report form is installed"
  if [ -x "$build/app/tessarine-import" ] && [ ! -x "$prefix/bin/tessarine-import" ]; then
    fail "tessarine-import is built but not installed"
  fi
  python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24)
sys.exit(d[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", d[16:24]) != (256, 256))' \
    "$prefix/share/icons/hicolor/256x256/apps/org.tessarine.Tessarine.png" || fail "the icon is no 256 x 256 PNG"
}

case $mode in
files)
  cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "cmake --install failed"; }
  check_files "$scratch/prefix"
  desktop-file-validate "$scratch"/prefix/share/applications/*.desktop || fail "desktop-file-validate"
  # Every remark of the pedantic check is named here with the reason it stays.
  declare -A appstream_kept=(
    # The id is the menu entry's (org.tessarine.Tessarine.desktop), which the window also
    # names as its desktop file and the icons are named after; the lowercase form is advice,
    # and renaming would move every one of them on the users' desktops.
    [cid-contains-uppercase-letter]=1
  )
  appstreamcli validate --pedantic --no-net "$scratch/prefix/share/metainfo/org.tessarine.Tessarine.metainfo.xml" \
    >"$scratch/appstream.log" 2>&1 || fail "appstreamcli validate --pedantic"
  cat "$scratch/appstream.log"
  while read -r tag; do
    [ -n "${appstream_kept[$tag]:-}" ] || fail "appstreamcli validate --pedantic: $tag"
  done < <(sed -n 's/^[EWIP]: [^ ]* \([a-z0-9-]*\).*/\1/p' "$scratch/appstream.log")
  ;;
package)
  cpack -G DEB -B "$scratch/deb" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack failed"; exit 1; }
  deb=$(ls "$scratch"/deb/*.deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for p in libqt6widgets6 libqt6webenginewidgets6 libqt6webenginecore6-bin libqt6webchannel6 \
    libqt6printsupport6 liblua5.4-0 libcurl4 fonts-dejavu-core; do
    grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p"
  done
  grep -qE -- '-dev( |,|$)' <<<"$depends" && fail "Depends names a build package"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

  # No error and no warning from lintian.
  lintian "$deb" >"$scratch/lintian.log" 2>&1
  status=$?
  cat "$scratch/lintian.log"
  while read -r line; do
    fail "lintian: $line"
  done < <(grep -E '^(E|W): ' "$scratch/lintian.log")
  [ $status -eq 0 ] || grep -qE '^E: ' "$scratch/lintian.log" || fail "lintian ended with $status"

  dpkg -x "$deb" "$scratch/root"
  check_files "$scratch/root/usr"

  # Each manual page reads without a complaint from the formatter, and names its program.
  for p in "${programs[@]}"; do
    page="$scratch/root/usr/share/man/man1/$p.1.gz"
    text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$scratch/man.err")
    [ -s "$scratch/man.err" ] && { cat "$scratch/man.err"; fail "man -l $p.1.gz complains"; }
    grep -q "^NAME" <<<"$text" && grep -qE "^ +$p +- " <<<"$text" || fail "man -l $p.1.gz shows no NAME line for $p"
  done

  # --version and --help answer on a terminal without a display, before any window is made.
  for p in "${programs[@]}"; do
    shown=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$scratch/root/usr/bin/$p" --version 2>&1)
    [ "$shown" = "$p $version" ] || fail "$p --version shows '$shown', not '$p $version'"
    shown=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$scratch/root/usr/bin/$p" --help 2>&1)
    status=$?
    [ $status -eq 0 ] && grep -q "^usage: $p " <<<"$shown" && grep -q -- "--version" <<<"$shown" ||
      fail "$p --help ended with $status and showed: $shown"
  done

  # A fresh home, started outside any library, as the desktop's menu starts it.
  export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" QT_QPA_PLATFORM=offscreen
  mkdir -p "$HOME/elsewhere"
  library="$XDG_DATA_HOME/tessarine/library"
  for start in first second; do
    (cd "$HOME/elsewhere" && timeout 120 "$scratch/root/usr/bin/tessarine" --screenshot "$scratch/$start.png") \
      >"$scratch/$start.log" 2>&1
    status=$?
    echo "--- $start start (exit $status):"
    grep '^tessarine: ' "$scratch/$start.log"
    [ $status -eq 0 ] || fail "the $start start ended with $status"
    grep -q '^tessarine: start page shown' "$scratch/$start.log" || fail "the $start start showed no start page"
    [ -s "$scratch/$start.png" ] || fail "the $start start saved no screenshot"
    made=$(grep -c "^tessarine: Your library has been made in $library," "$scratch/$start.log")
    [ "$start" = first ] && [ "$made" -ne 1 ] && fail "the first start did not say it made the library"
    [ "$start" = second ] && [ "$made" -ne 0 ] && fail "the second start said again it made the library"
  done
  [ -f "$library/t50.dbf" ] || fail "the sample library was not copied to $library"
  [ -d "$library/cache" ] || fail "the start-up did not run on $library"
  [ -z "$(find "$HOME/elsewhere" -mindepth 1 -print -quit)" ] || fail "the start wrote into the folder it was started in"
  ;;
*)
  echo "usage: install_test.sh files|package BUILD" >&2
  exit 2
  ;;
esac
[ $failures -eq 0 ]
