# What the tests of the real program on a real X server share; sourced by them.

# installa <folder> <Vildaro> <VildaroDb>: the program beside a new database
# made by the installation tool, with its password in the key file.
installa() {
  cp "$2" "$1/Vildaro"
  "$3" create "$1" >/dev/null
  [[ -f $1/Vildaro.key ]] || { echo "no key file: a secret store answered" >&2; return 1; }
}

# sql_con <database> <key> <statements>: the sqlcipher shell on the file, the
# key given on its standard input.
sql_con() {
  printf "PRAGMA key = '%s';\n%s\n" "${2//\'/\'\'}" "$3" | sqlcipher -batch "$1"
}

# finestra_mostrata <pid> <pattern>: the id of the first shown window whose
# line in `xwininfo -root -tree` matches the extended pattern, waiting at most
# 20 s; fails when the program ends first or nothing comes.
finestra_mostrata() {
  local riga id
  for _ in $(seq 1 200); do
    while read -r riga; do
      id=$(awk '{print $1}' <<<"$riga")
      xwininfo -id "$id" | grep -q IsViewable && { echo "$id"; return 0; }
    done < <(xwininfo -root -tree | grep -E "$2" || true)
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
