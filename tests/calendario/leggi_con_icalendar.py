# Reads a Vildaro export with python3-icalendar and prints each event as one JSON line, so that
# the test compares what another library made of it. Exits 1 when the library noted errors.
import json
import sys

import icalendar

with open(sys.argv[1], "rb") as f:
    calendario = icalendar.Calendar.from_ical(f.read())
errori = list(calendario.errors)
for evento in calendario.walk("VEVENT"):
    errori += evento.errors
    allarmi = evento.walk("VALARM")
    print(json.dumps({
        "start": evento.decoded("DTSTART").isoformat(),
        "end": evento.decoded("DTEND").isoformat() if "DTEND" in evento else "",
        "summary": str(evento.get("SUMMARY", "")),
        "description": str(evento.get("DESCRIPTION", "")),
        "uid": str(evento.get("UID")),
        "trigger": allarmi[0].decoded("TRIGGER").total_seconds() if allarmi else None,
        "rrule": evento["RRULE"].to_ical().decode() if "RRULE" in evento else "",
    }, ensure_ascii=False))
if errori:
    print("errors:", errori, file=sys.stderr)
    sys.exit(1)
