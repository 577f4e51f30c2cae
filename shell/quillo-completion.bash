# bash completion for quillo: the command words, then file names where a
# command takes a file, and the options of CALENDAR, BBS and TEXT.
_quillo() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local words="SHOWCFG SHOWDATE TIME DOW MONTH DOM DOY DATE D2J J2D JULIAN DATEVAR TIMEVAR DT CALENDAR CALENDAR? BBS TEXT DATENAME DOYNAME MAKEHELP ?"
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "$words" -- "${cur^^}"))
    return
  fi
  local command=${COMP_WORDS[1]^^}
  case "$command:$COMP_CWORD" in
    CALENDAR:2) COMPREPLY=($(compgen -W "E J" -- "${cur^^}")) ;;
    TEXT:2|DATENAME:2|DOYNAME:2) COMPREPLY=($(compgen -f -- "$cur")) ;;
    BBS:2) COMPREPLY=($(compgen -f -- "$cur" | sed -E 's/\.(ans|asc|ANS|ASC)$//' | sort -u)) ;;
    BBS:3|TEXT:3) COMPREPLY=($(compgen -W "NOMARKS" -- "${cur^^}")) ;;
  esac
}
complete -o filenames -F _quillo quillo
