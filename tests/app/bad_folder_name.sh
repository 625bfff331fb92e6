#!/usr/bin/env bash
# The three programs copied into a folder whose name is not valid UTF-8 and started from another
# installation's folder: each must refuse the folder it cannot name, with a clear message, and
# touch nothing, neither its own folder nor the folder it was started from (a relative
# ./Vildaro.dat there holds past appointments that a purge would delete).
#
#   bad_folder_name.sh <Vildaro> <VildaroDb> <Setup>
set -euo pipefail
vildaro=$1
vildarodb=$2
setup=$3
lavoro=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-nome.XXXXXX")
trap 'rm -rf "$lavoro"' EXIT

cattivo=$lavoro/$'bad\xff\xfename'
altra=$lavoro/altra
mkdir -p "$cattivo" "$altra"
cp "$vildaro" "$vildarodb" "$setup" "$cattivo/"
cp "$vildaro" "$vildarodb" "$setup" "$altra/"
"$altra/VildaroDb" create "$altra" >/dev/null
# The other installation: past appointments and the purge of past ones at once.
chiave=$(cat "$altra/Vildaro.key")
printf '%s\n' "PRAGMA key = '$chiave';" \
  "UPDATE Config SET Elimina = 1;" \
  "INSERT INTO Impegni (Data, Descrizione, Anticipo, Differenza) VALUES
     ('2001-01-01', 'a', 5, 0), ('2001-01-02', 'b', 5, 0), ('2001-01-03', 'c', 5, 0),
     ('2001-01-04', 'd', 5, 0);" | sqlcipher -batch "$altra/Vildaro.dat" >/dev/null
cp "$altra/Vildaro.dat" "$altra/Vildaro.key" "$cattivo/"

impronta() { (cd "$1" && find . -printf '%p %s %m\n' | LC_ALL=C sort && cat ./* 2>/dev/null | sha256sum); }
prima_altra=$(impronta "$altra")
prima_cattivo=$(impronta "$cattivo")
HOME_PRIMA=$(find "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" 2>/dev/null | LC_ALL=C sort)

fallite=0
controlla() { # name, status, stderr, expected status, expected text
  local problemi=()
  [[ $2 == "$4" ]] || problemi+=("status $2")
  [[ $3 == *"$5"* ]] || problemi+=("stderr: $3")
  [[ $(impronta "$altra") == "$prima_altra" ]] || problemi+=("the folder it was started from changed")
  [[ $(impronta "$cattivo") == "$prima_cattivo" ]] || problemi+=("its own folder changed")
  [[ $(find "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" 2>/dev/null | LC_ALL=C sort) == "$HOME_PRIMA" ]] \
    || problemi+=("shortcuts were made")
  if (( ${#problemi[@]} )); then
    echo "$1: FAILED: ${problemi[*]}" >&2
    fallite=$((fallite + 1))
  else
    echo "$1: status $2, \"$(head -1 <<<"$3")\", nothing touched"
  fi
}

# Vildaro refuses before any window: its message comes on standard error, then it waits on its
# box, which nobody answers here (no display): it ends by itself for want of one, or is ended.
set +e
errore=$(cd "$altra" && timeout 8 "$cattivo/Vildaro" 2>&1 >/dev/null | grep -a -m1 '^Vildaro: ')
set -e
controlla Vildaro 0 "$errore" 0 "non è un testo valido nella codifica del sistema"

set +e
errore=$(cd "$altra" && "$cattivo/VildaroDb" count "$cattivo" 2>&1 >/dev/null); stato=$?
set -e
controlla "VildaroDb count" "$stato" "$errore" 2 "non è un testo valido nella codifica del sistema"

set +e
errore=$(cd "$altra" && "$cattivo/Setup" 2>&1 >/dev/null); stato=$?
set -e
controlla Setup "$stato" "$errore" 1 "non è un testo UTF-8 valido"

(( fallite == 0 )) || { echo "$fallite of 3 programs failed" >&2; exit 1; }
echo "all 3 programs refused the folder they cannot name, and touched nothing"
