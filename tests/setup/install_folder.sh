#!/usr/bin/env bash
# An installation as the README tells a user to make one: cmake --install into a fresh folder
# whose name holds blanks and a quote, then that folder's Setup. The folder must hold the
# program, Setup, VildaroDb, the icon and the metainfo; Setup must end with status 0, point the
# menu entries and the two mode launchers at the installed program, with the installed icon,
# and put the metainfo beside the menu's entries. The quote is one systemd refuses in a
# program's path, so every entry starts the program through env; the menu's entries are plain
# data, the launchers beside the program executable.
#
#   install_folder.sh <build dir>
set -euo pipefail
build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
folder="$scratch/l'opt di prova/Vildaro"

cmake --install "$build" --prefix "$folder" >/dev/null
for file in Vildaro Setup VildaroDb; do
  [[ -x "$folder/$file" ]] || { echo "install: $file missing or not executable" >&2; exit 1; }
done
[[ -f "$folder/Vildaro.svg" ]] || { echo "install: the icon is missing" >&2; exit 1; }
metainfo=org.vildaro.Vildaro.metainfo.xml
[[ -f "$folder/$metainfo" ]] || { echo "install: the metainfo is missing" >&2; exit 1; }

(cd / && "$folder/Setup")

program_line="Exec=/usr/bin/env \"$folder/Vildaro\""
check() { # file, expected Exec line, expected mode
  grep -qxF "$2" "$1" || { echo "install: $1 lacks $2:" >&2; cat "$1" >&2; exit 1; }
  [[ $(stat -c %a "$1") == "$3" ]] || { echo "install: $1 is $(stat -c %a "$1"), not $3" >&2; exit 1; }
  grep -qxF "Icon=$folder/Vildaro.svg" "$1" || { echo "install: $1 has no icon" >&2; exit 1; }
  desktop-file-validate "$1"
}
group="$XDG_DATA_HOME/applications/Vildaro"
check "$group/Vildaro.desktop" "$program_line" 644
check "$group/Vildaro - Nuovo.desktop" "$program_line /new" 644
check "$group/Vildaro - Modifica.desktop" "$program_line /edit" 644
check "$folder/Vildaro - Nuovo.desktop" "$program_line /new" 755
check "$folder/Vildaro - Modifica.desktop" "$program_line /edit" 755
cmp -s "$folder/$metainfo" "$XDG_DATA_HOME/metainfo/$metainfo" ||
  { echo "install: Setup put no metainfo in $XDG_DATA_HOME/metainfo" >&2; exit 1; }
echo "install: $folder holds the program and its launchers"

# The calendar commands from the installed folder: an import tried, then made, and the export.
(cd / && "$folder/VildaroDb" create "$folder") >/dev/null
ics="$scratch/dal calendario.ics"
printf '%s\r\n' BEGIN:VCALENDAR VERSION:2.0 'PRODID:-//prova//IT' BEGIN:VEVENT UID:1@prova \
  DTSTAMP:20260101T000000Z DTSTART:20900101T090000 'SUMMARY:Dal calendario è qui' END:VEVENT \
  END:VCALENDAR >"$ics"
expect() { # grep option, line, command...
  local how=$1 text=$2; shift 2
  local out; out=$(cd / && "$@")
  grep -q"$how" "$text" <<<"$out" || { echo "install: $* said:" >&2; echo "$out" >&2; exit 1; }
}
expect F "Da aggiungere: 1" "$folder/VildaroDb" import "$folder" "$ics" --dry-run
expect xF "0" "$folder/VildaroDb" count "$folder"
expect F "Aggiunti: 1" "$folder/VildaroDb" import "$folder" "$ics"
expect xF "1" "$folder/VildaroDb" count "$folder"
expect F "1 eventi esportati" "$folder/VildaroDb" export "$folder" "$scratch/fuori.ics"
grep -qF "SUMMARY:Dal calendario è qui" "$scratch/fuori.ics" \
  || { echo "install: the export lacks the event" >&2; exit 1; }
echo "install: $folder exports and imports a calendar"
