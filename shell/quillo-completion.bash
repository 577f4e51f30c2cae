# bash completion for quillo: the command words, then file names where a
# command takes a file (blanks and other odd characters kept), DATENAME's
# file after its prefix (RA/), BBS's screens by name (base.ANS and base.ASC
# as base), and the options of CALENDAR, BBS and TEXT.

# Adds the names compgen offers for $1 to COMPREPLY, each after the prefix
# $2; with $3 set, only directories and BBS screens, the screens without
# their extension.
_quillo_files() {
  local name
  local -A seen=()
  while IFS= read -r name; do
    if [ -n "${3-}" ] && [ ! -d "$name" ]; then
      case ${name,,} in
        *.ans | *.asc) name=${name%.*} ;;
        *) continue ;;
      esac
    fi
    [ -n "${seen[x$name]-}" ] && continue
    seen[x$name]=1
    COMPREPLY+=("$2$name")
  done < <(compgen -f -- "$1")
}

_quillo() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local words="SHOWCFG SHOWDATE TIME DOW MONTH DOM DOY DATE D2J J2D JULIAN DATEVAR TIMEVAR DT CALENDAR CALENDAR? BBS TEXT DATENAME DOYNAME MAKEHELP ?"
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "${cur^^}")
    return
  fi
  local command=${COMP_WORDS[1]^^}
  case "$command:$COMP_CWORD" in
    CALENDAR:2) mapfile -t COMPREPLY < <(compgen -W "E J" -- "${cur^^}") ;;
    # DATENAME takes everything up to the first slash as the prefix of the
    # new name; the file is the rest.
    DATENAME:2)
      if [[ $cur == */* ]]; then
        _quillo_files "${cur#*/}" "${cur%%/*}/"
      else
        _quillo_files "$cur" ""
      fi
      ;;
    TEXT:2 | DOYNAME:2) _quillo_files "$cur" "" ;;
    BBS:2) _quillo_files "$cur" "" screens ;;
    BBS:3 | TEXT:3) mapfile -t COMPREPLY < <(compgen -W "NOMARKS" -- "${cur^^}") ;;
  esac
}
complete -o filenames -F _quillo quillo
