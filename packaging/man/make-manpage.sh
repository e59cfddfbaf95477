#!/bin/sh
# One manual page, made with help2man and gzipped as Debian wants it (-9n:
# no file name, no time stamp inside the gzip header).
#   make-manpage.sh OUT.1.gz LOCALE PROGRAM NAME INCLUDE [MODE...]
# The page's date is LIEDTASTER_RELEASE_DATE (YYYY-MM-DD), so the same
# release always gives the same bytes. The version comes from "PROGRAM --version" ("Liedtaster VERSION"), the
# page's own sections from INCLUDE. Each MODE's "PROGRAM MODE --help" becomes
# a subsection of the section MODI, so a German page says what the program
# itself says. A German LOCALE needs LOCPATH naming the compiled locale (the
# section headings are help2man's translations).
set -eu
out=$1 locale=$2 program=$3 name=$4 include=$5
shift 5
tmp=$out.tmp
trap 'rm -f "$tmp" "$tmp.modes.h2m"' EXIT

version=$("$program" --version | sed -n '1s/^Liedtaster //p')
[ -n "$version" ] || { echo "$program --version gives no version" >&2; exit 1; }

# A mode's help as roff: "Aufruf:" starts a subsection, "  --option ARG  text"
# becomes a tagged paragraph, an empty line a new paragraph.
if [ $# -gt 0 ]; then
  echo '[MODI]' >"$tmp.modes.h2m"
  for mode; do
    "$program" "$mode" --help | perl -ne '
      chomp;
      s/\\/\\e/g; s/-/\\-/g;
      if (/^Aufruf: (.*)$/) { print ".SS \"$1\"\n"; next }
      if (/^$/) { $gap = 1; next }
      if (/^  (\\-\S+)( \S+)?\s{2,}(\S.*)$/) {
        $gap = 0;
        print ".TP\n\\fB$1\\fR", (defined $2 ? " \\fI" . substr($2, 1) . "\\fR" : ""), "\n$3\n";
        next;
      }
      s/^\s+//; s/^([.\x27])/\\&$1/;
      print ".PP\n" if $gap;
      $gap = 0;
      print "$_\n";
    ' >>"$tmp.modes.h2m"
  done
  set -- --include="$tmp.modes.h2m"
fi

SOURCE_DATE_EPOCH=$(date -u -d "${LIEDTASTER_RELEASE_DATE:?}" +%s) help2man --no-info --locale="$locale" --name="$name" --section=1 \
  --version-string="$version" --source="Liedtaster $version" \
  "$@" --include="$include" --output="$tmp" "$program"
# Without the compiled locale help2man silently writes English headings.
case $locale in
de*) grep -q '^\.SH BEZEICHNUNG' "$tmp" || { echo "$out: no German headings (locale $locale missing)" >&2; exit 1; } ;;
esac
gzip -9n -c "$tmp" >"$out"
