#!/usr/bin/env bash
# The file is the same on both systems: for each row of the table, a database written by one
# side's engine with that password and text is read by the other's, both ways: Debian's own
# sqlcipher shell on Linux, and under Wine the shell built from the very amalgamation and flags
# the Windows programs link. Each side writes UTF-8 bytes; the text read must be the bytes
# written.
#
#   wine_file_both_ways.sh <sqlcipher.exe>
set -euo pipefail
shell_windows=$1
wine=${VILDARO_WINE:-/usr/lib/wine/wine64}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-both-ways.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

linux() { sqlcipher -batch "$1"; }
windows() { "$wine" "$shell_windows" -batch "$(winepath -w "$1")" | tr -d '\r'; }

# name | password | text
tabella=(
  "plain|segreta|Riunione alle 10"
  "accented password|pàss «word» €|caffè con Zoë"
  "letters outside the code page|ĀŁ中文 ключ|Погода 天气 ĀŁ — «ok»"
  "quotes and blanks|it''s a  key|l''agenda di domani"
)
falliti=0
for riga in "${tabella[@]}"; do
  IFS='|' read -r nome password testo <<<"$riga"
  for verso in "linux windows" "windows linux"; do
    read -r scrive legge <<<"$verso"
    file="$scratch/$scrive-$RANDOM.db"
    printf "PRAGMA key = '%s';\nCREATE TABLE Impegni(Descrizione TEXT);\nINSERT INTO Impegni VALUES('%s');\n" \
      "$password" "$testo" | "$scrive" "$file" >/dev/null
    letto=$(printf "PRAGMA key = '%s';\nSELECT Descrizione FROM Impegni;\n" "$password" |
      "$legge" "$file" 2>&1 | grep -v '^ok$' || true)
    atteso=${testo//\'\'/\'}
    if [[ $letto == "$atteso" ]]; then
      echo "PASS   $nome: written on $scrive, read on $legge"
    else
      echo "FAIL!  $nome: written on $scrive, read on $legge: \"$letto\", expected \"$atteso\""
      falliti=$((falliti + 1))
    fi
  done
done
echo "$falliti failed"
[[ $falliti -eq 0 ]]
