#!/usr/bin/env bash
# The bad-input table at the level of the real program, on a real X server
# (Xvfb): for each file, key file or companion the program must refuse, it
# shows its critical box (and no main window), writes the same message on
# standard error, ends with status 1 once the box is answered, and leaves
# every file of its folder byte for byte as it was. The log of another
# database is the one case that adds files: the copies that the message names.
#
#   xvfb_bad_input.sh <Vildaro> <VildaroDb>
set -euo pipefail
source "$(dirname "$0")/xvfb_comune.sh"

if [[ "${1:-}" == "--dentro" ]]; then
  cartella=$2
  pid=
  trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
  QT_QPA_PLATFORM=xcb "$cartella/Vildaro" 2>"$cartella.stderr" >/dev/null &
  pid=$!
  id=$(finestra_mostrata "$pid" '^ *0x[0-9a-f]+ "Vildaro":') \
    || { echo "no box titled \"Vildaro\" within 20 s" >&2; exit 1; }
  if xwininfo -id "$id" | grep -qE 'Width: 325$'; then
    echo "the main window is shown" >&2
    exit 1
  fi
  xdotool windowfocus --sync "$id" key Return
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && { echo "still running after the box was answered" >&2; exit 1; }
  wait "$pid" && stato=0 || stato=$?
  pid=
  echo "$stato" >"$cartella.stato"
  exit 0
fi

vildaro=$1
vildarodb=$2
lavoro=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-cattivi.XXXXXX")
trap 'rm -rf "$lavoro"' EXIT
fuori=$lavoro/fuori
mkdir -p "$fuori"
chmod 0755 "$lavoro"

# Every entry of a folder with its kind and, for files, its bytes' hash. The program's own
# single-instance lock, an empty file of its user alone that it never removes, is not the
# user's data: it is left out, but only as the program makes it.
impronta() {
  (cd "$1" && for nome in $(ls -A | sort); do
    if [[ $nome == .Vildaro.lock && -f $nome && ! -L $nome && ! -s $nome \
          && $(stat -c '%a %u' "$nome") == "600 $(id -u)" ]]; then continue; fi
    if [[ -L $nome ]]; then echo "$nome -> $(readlink "$nome")"
    elif [[ -p $nome ]]; then echo "$nome fifo"
    elif [[ -f $nome ]]; then echo "$nome $(stat -c '%a %U' "$nome") $(sha256sum <"$nome" | cut -c1-64)"
    else echo "$nome other"; fi
  done)
}
sql() { sql_con "$1/Vildaro.dat" "$2" "$3" >/dev/null; }  # sql <folder> <key> <statements>
altro_utente=$(id -u nobody 2>/dev/null || true)

casi=(${VILDARO_CASI:-mancante vuoto un-byte casuali pagine-casuali sqlite-in-chiaro password-sbagliata
      senza-chiave chiave-0644 chiave-vuota chiave-fifo chiave-altrui wal-collegato shm-altrui
      wal-di-un-altro wal-di-un-altro-collegato senza-impegni config-vuota cartella-aperta
      cartella-1777 cartella-non-utf8 senza-nulla})
fallite=0
for caso in "${casi[@]}"; do
  c=$lavoro/$caso
  mkdir -p "$c"
  installa "$c" "$vildaro" "$vildarodb"
  # A folder name that is no valid UTF-8: no text names it (the tool refuses it too, so the
  # installation is made under a plain name first).
  if [[ $caso == cartella-non-utf8 ]]; then
    nuovo=$lavoro/$'cartella-\xff\xfe'; mv "$c" "$nuovo"; c=$nuovo
  fi
  chiave=$(cat "$c/Vildaro.key")
  sql "$c" "$chiave" "INSERT INTO Impegni (Data, Descrizione, Anticipo, Differenza) VALUES ('$(date +%F)', 'oggi', 5, 999);"
  atteso=
  nominato="«$c/Vildaro.dat»"
  case $caso in
    mancante) rm "$c/Vildaro.dat"; atteso="il file non esiste" ;;
    vuoto) : >"$c/Vildaro.dat"; atteso="il file è vuoto" ;;
    un-byte) printf x >"$c/Vildaro.dat"; atteso="non è un database di Vildaro" ;;
    casuali) head -c 5000 /dev/urandom >"$c/Vildaro.dat"; atteso="non un numero intero di pagine" ;;
    pagine-casuali) head -c 8192 /dev/urandom >"$c/Vildaro.dat"
      atteso="la password non è corretta oppure il file non è un database di Vildaro" ;;
    sqlite-in-chiaro) rm "$c/Vildaro.dat"
      echo "CREATE TABLE Impegni (x); CREATE TABLE Config (y);" | sqlcipher -batch "$c/Vildaro.dat"
      atteso="database SQLite non cifrato" ;;
    password-sbagliata) printf 'non è questa' >"$c/Vildaro.key"; atteso="la password non è corretta" ;;
    senza-nulla) rm "$c/Vildaro.dat" "$c/Vildaro.key"
      atteso="il file non esiste. Per creare un database nuovo in questa cartella: «VildaroDb create '$c'»" ;;
    senza-chiave) rm "$c/Vildaro.key"; atteso="non c'è il file «$c/Vildaro.key»" ;;
    chiave-0644) chmod 0644 "$c/Vildaro.key"; atteso="accessibile anche ad altri utenti" ;;
    chiave-vuota) : >"$c/Vildaro.key"; atteso="è vuoto" ;;
    chiave-fifo) rm "$c/Vildaro.key"; mkfifo -m 0600 "$c/Vildaro.key"; atteso="non è un file normale" ;;
    chiave-altrui)
      [[ $(id -u) == 0 && -n $altro_utente ]] || { echo "$caso: skipped (needs root)"; continue; }
      chown nobody "$c/Vildaro.key"; atteso="appartiene a un altro utente" ;;
    wal-collegato) echo "a file the link points at" >"$fuori/vittima"
      ln -s "$fuori/vittima" "$c/Vildaro.dat-wal"; atteso="collegamento simbolico" ;;
    shm-altrui)
      [[ $(id -u) == 0 && -n $altro_utente ]] || { echo "$caso: skipped (needs root)"; continue; }
      : >"$c/Vildaro.dat-shm"; chown nobody "$c/Vildaro.dat-shm"; atteso="appartiene a un altro utente" ;;
    wal-di-un-altro)
      # The log a crash of another installation left, beside this file.
      a=$lavoro/altra; mkdir -p "$a"; "$vildarodb" create "$a" >/dev/null
      sql_con "$a/Vildaro.dat" "$(cat "$a/Vildaro.key")" "PRAGMA wal_autocheckpoint = 0;
INSERT INTO Impegni (Descrizione) VALUES ('altro');
.system cp $a/Vildaro.dat-wal $c/Vildaro.dat-wal" >/dev/null
      atteso="una copia del file e del registro è in" ;;
    wal-di-un-altro-collegato)
      # The same, with the database a link: the engine reads the log beside the link's target,
      # so that is the pair that must be copied, there.
      a=$lavoro/altra-$caso; mkdir -p "$a"; "$vildarodb" create "$a" >/dev/null
      bersaglio=$lavoro/bersaglio-$caso; mkdir -p "$bersaglio"
      mv "$c/Vildaro.dat" "$bersaglio/Vildaro.dat"; ln -s "$bersaglio/Vildaro.dat" "$c/Vildaro.dat"
      sql_con "$a/Vildaro.dat" "$(cat "$a/Vildaro.key")" "PRAGMA wal_autocheckpoint = 0;
INSERT INTO Impegni (Descrizione) VALUES ('altro');
.system cp $a/Vildaro.dat-wal $bersaglio/Vildaro.dat-wal" >/dev/null
      atteso="una copia del file e del registro è in" ;;
    # A folder where another user could plant the lock or the database.
    cartella-aperta) chmod 0777 "$c"; nominato="«$c»"; atteso="possono scrivere anche altri utenti" ;;
    cartella-1777) chmod 1777 "$c"; nominato="«$c»"; atteso="possono scrivere anche altri utenti" ;;
    cartella-non-utf8) nominato=; atteso="non è un testo valido nella codifica del sistema" ;;
    senza-impegni) sql "$c" "$chiave" "DROP TABLE Impegni;"; atteso="manca la tabella «Impegni»" ;;
    config-vuota) sql "$c" "$chiave" "DELETE FROM Config;"; atteso="Config" ;;
  esac
  prima=$(impronta "$c")
  [[ $caso == wal-di-un-altro-collegato ]] && prima_bersaglio=$(impronta "$bersaglio")
  [[ -e $fuori/vittima ]] && vittima=$(sha256sum <"$fuori/vittima") || vittima=

  if ! timeout 60 "$(dirname "$0")/con_xvfb.sh" 1024x768x24 "$0" --dentro "$c"; then
    echo "$caso: FAILED, the program did not refuse with its box" >&2
    fallite=$((fallite + 1)); continue
  fi
  stato=$(cat "$c.stato")
  errore=$(head -1 "$c.stderr")
  dopo=$(impronta "$c")
  problemi=()
  [[ $stato == 1 ]] || problemi+=("status $stato")
  [[ $errore == "Vildaro: "*"$nominato"*"$atteso"* ]] || problemi+=("stderr: $errore")
  if [[ $caso == wal-di-un-altro ]]; then
    # The pair as it was, and two copies more, named in the message.
    nuovi=$(comm -13 <(echo "$prima") <(echo "$dopo") | awk '{print $1}')
    [[ $(comm -23 <(echo "$prima") <(echo "$dopo")) == "" ]] \
      || problemi+=("changed: $(comm -3 <(echo "$prima") <(echo "$dopo") | tr '\n' ' ')")
    [[ $(wc -l <<<"$nuovi") == 2 ]] || problemi+=("new files: $nuovi")
    for nuovo in $nuovi; do
      [[ $errore == *"$c/$nuovo"* ]] || problemi+=("the message does not name $nuovo")
    done
  elif [[ $caso == wal-di-un-altro-collegato ]]; then
    [[ $prima == "$dopo" ]] || problemi+=("files changed: $(diff <(echo "$prima") <(echo "$dopo") | tr '\n' ' ')")
    dopo_bersaglio=$(impronta "$bersaglio")
    nuovi=$(comm -13 <(echo "$prima_bersaglio") <(echo "$dopo_bersaglio") | awk '{print $1}')
    [[ $(comm -23 <(echo "$prima_bersaglio") <(echo "$dopo_bersaglio")) == "" ]] \
      || problemi+=("the target's pair changed: $(comm -3 <(echo "$prima_bersaglio") <(echo "$dopo_bersaglio") | tr '\n' ' ')")
    [[ $(wc -l <<<"$nuovi") == 2 ]] || problemi+=("new files beside the target: $nuovi")
    for nuovo in $nuovi; do
      [[ $errore == *"$bersaglio/$nuovo"* ]] || problemi+=("the message does not name $nuovo")
    done
  else
    [[ $prima == "$dopo" ]] || problemi+=("files changed: $(diff <(echo "$prima") <(echo "$dopo") | tr '\n' ' ')")
  fi
  if [[ -n $vittima && $(sha256sum <"$fuori/vittima") != "$vittima" ]]; then
    problemi+=("the link's target was written")
  fi
  if (( ${#problemi[@]} )); then
    echo "$caso: FAILED: ${problemi[*]}" >&2
    fallite=$((fallite + 1))
  else
    echo "$caso: status 1, box shown, \"${errore#Vildaro: }\", files unchanged"
  fi
done
(( fallite == 0 )) || { echo "$fallite of ${#casi[@]} cases failed" >&2; exit 1; }
echo "all ${#casi[@]} bad inputs refused by the program with its box, status 1, files unchanged"
