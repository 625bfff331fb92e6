#!/usr/bin/env bash
# VildaroDb.exe's calendar commands under Wine, in a Wine prefix of its own, as a user runs them
# from the unpacked package: for each folder of the table (an accented name, and one with
# letters outside the ANSI code page, which libical's 8-bit file names reach only through the
# folder's short name), "VildaroDb.exe create .", a calendar as a web calendar exports it
# imported with --dry-run and for real, its events in Rome's zone, which the file names without
# defining (libical reads it from the zoneinfo folder beside the program), the rows read back
# with Debian's own sqlcipher shell with the password from the Credential Manager, and
# "VildaroDb.exe export" read back. Then the program without its zoneinfo folder: it says so, and
# refuses only the event whose zone it cannot know. Wine's local time is UTC here.
#
#   wine_calendario.sh <VildaroDb.exe> <zoneinfo folder> <lettore_windows.exe>
set -euo pipefail
vildarodb=$1 zone=$2 lettore=$3
wine=${VILDARO_WINE:-/usr/lib/wine/wine64}

# shellcheck source=/dev/null
source "$(dirname "$0")/../../app/windows/wine_comune.sh"
cartella_privata calendario
export TZ=UTC
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
timeout 300 "$wine" wineboot --init >/dev/null 2>&1

crlf() { sed 's/$/\r/'; }
crlf >"$scratch/google.ics" <<'ICS'
BEGIN:VCALENDAR
PRODID:-//Google Inc//Google Calendar 70.9054//EN
VERSION:2.0
CALSCALE:GREGORIAN
METHOD:PUBLISH
X-WR-CALNAME:Zoë
X-WR-TIMEZONE:Europe/Rome
BEGIN:VEVENT
DTSTART;TZID=Europe/Rome:20900612T090000
DTEND;TZID=Europe/Rome:20900612T103000
DTSTAMP:20270103T120000Z
UID:riunione@google.com
DESCRIPTION:
LOCATION:Sala è
STATUS:CONFIRMED
SUMMARY:Riunione di reparto
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:This is an event reminder
TRIGGER:-P2D
END:VALARM
END:VEVENT
BEGIN:VEVENT
DTSTART;TZID=Europe/Rome:20900105T100000
DTEND;TZID=Europe/Rome:20900105T110000
RRULE:FREQ=WEEKLY;BYDAY=TH
EXDATE;TZID=Europe/Rome:20900105T100000
DTSTAMP:20270103T120000Z
UID:corso@google.com
DESCRIPTION:
LOCATION:
STATUS:CONFIRMED
SUMMARY:Corso di caffè
END:VEVENT
BEGIN:VEVENT
DTSTART:20900301T090000Z
DTEND:20900301T100000Z
DTSTAMP:20270103T120000Z
UID:annullato@google.com
DESCRIPTION:
LOCATION:
STATUS:CANCELLED
SUMMARY:Annullato
END:VEVENT
BEGIN:VEVENT
DTSTART;VALUE=DATE:20010301
DTEND;VALUE=DATE:20010302
DTSTAMP:20270103T120000Z
UID:vecchio@google.com
DESCRIPTION:
LOCATION:
SUMMARY:Vecchio
END:VEVENT
END:VCALENDAR
ICS
# Rome's summer time is UTC+2, its winter time UTC+1.
attese=$'2090-01-12|09:00|10:00|Corso di caffè|1\n2090-06-12|07:00|08:30|Riunione di reparto\\nLuogo: Sala è|2'

falliti=0
fallisce() {
  echo "FAIL!  $*"
  falliti=$((falliti + 1))
}
vildarodb_in() { (cd "$1" && shift && timeout 120 "$wine" VildaroDb.exe "$@"); }

for nome in "Calendari di Zoë è" "Agenda ĀŁ 中文"; do
  cartella="$scratch/$nome"
  mkdir -p "$cartella"
  cp "$vildarodb" "$cartella/"
  cp -R "$zone" "$cartella/zoneinfo"
  cp "$scratch/google.ics" "$cartella/google.ics"
  echo "--- $nome: create, import --dry-run, import, export"
  vildarodb_in "$cartella" create . >"$scratch/create.txt" 2>&1 || {
    fallisce "$nome: create: $(cat "$scratch/create.txt")"
    continue
  }
  prima=$(sha256sum "$cartella/Vildaro.dat")
  prova=$(vildarodb_in "$cartella" import . google.ics --dry-run 2>&1 | tr -d '\r') || true
  echo "$prova"
  grep -qxF "Da aggiungere: 2" <<<"$prova" || fallisce "$nome: the dry run would not add 2"
  grep -qF "Rifiutati: 0" <<<"$prova" || fallisce "$nome: the dry run refused an event"
  grep -qF "(«Annullato»): è annullato (STATUS:CANCELLED)." <<<"$prova" ||
    fallisce "$nome: the cancelled event is not said"
  grep -qF "Saltati perché già passati prima di oggi" <<<"$prova" ||
    fallisce "$nome: the past event is not said"
  [[ $(sha256sum "$cartella/Vildaro.dat") == "$prima" ]] || fallisce "$nome: the dry run wrote"
  vero=$(vildarodb_in "$cartella" import . google.ics 2>&1 | tr -d '\r') || true
  grep -qxF "Aggiunti: 2" <<<"$vero" || fallisce "$nome: the import did not add 2: $vero"

  # The setting is found by the salt at the head of the file.
  password=$("$wine" "$lettore" credential \
    "Vildaro:sale:$(od -An -tx1 -N16 "$cartella/Vildaro.dat" | tr -d ' \n')")
  chiave=${password//\'/\'\'}
  righe=$(printf "PRAGMA key = '%s';\n.separator |\nSELECT Data, OraInizio, OraFine, replace(Descrizione, char(10), '\\\\n'), Anticipo FROM Impegni ORDER BY Data;\n" \
    "$chiave" | sqlcipher -batch "$cartella/Vildaro.dat" | grep -v '^ok$' || true)
  if [[ $righe == "$attese" ]]; then
    echo "PASS   $nome: the rows read back on Linux"
  else
    fallisce "$nome: the rows read back are"$'\n'"$righe"$'\n'"expected"$'\n'"$attese"
  fi

  vildarodb_in "$cartella" export . uscita.ics >/dev/null 2>&1 || fallisce "$nome: export failed"
  uscita=$(tr -d '\r' <"$cartella/uscita.ics" 2>/dev/null || true)
  for riga in "DTSTART:20900612T070000" "DTEND:20900612T083000" "SUMMARY:Corso di caffè" \
    "TRIGGER:-P2D"; do
    grep -qxF "$riga" <<<"$uscita" || fallisce "$nome: the export has no line \"$riga\""
  done
done

echo "--- without the zoneinfo folder"
cartella="$scratch/Senza fusi"
mkdir -p "$cartella"
cp "$vildarodb" "$scratch/google.ics" "$cartella/"
vildarodb_in "$cartella" create . >/dev/null 2>&1 || fallisce "create without zones"
senza=$(vildarodb_in "$cartella" import . google.ics --dry-run 2>&1 | tr -d '\r') || true
echo "$senza"
grep -qF "I fusi orari non si leggono dalla cartella" <<<"$senza" ||
  fallisce "the missing zone folder is not said"
grep -qF "(«Riunione di reparto»): il fuso orario «Europe/Rome» non è nel file né nel sistema." \
  <<<"$senza" || fallisce "the event in Rome's zone is not refused for it"

echo "$falliti failed"
[[ $falliti -eq 0 ]]
