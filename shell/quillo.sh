# quillo.sh: lets DATEVAR, TIMEVAR, DT and CALENDAR E set CDATE and CTIME in
# the calling shell, as they did in the DOS shell's environment.
#
# Source it from bash or zsh (for example in ~/.bashrc or ~/.zshrc):
#
#     . /path/to/quillo.sh
#
# It defines a `quillo` function. Each call writes the shell's exported
# environment into a DOS-style environment block file (NAME=value strings,
# each ended by a zero byte, then a zero byte, then 256 bytes of free room;
# variables that would make the block larger than DOS's 32,768-byte limit
# are left out), runs the program with QUILLO_SHELL_ENV naming that file,
# then sets (and exports) or unsets CDATE and CTIME where the program changed
# them, removes the file and returns the program's exit status:
#
#     quillo DATEVAR && echo "$CDATE"
#
# The program is the `quillo` found on PATH, or the one named by QUILLO_BIN.
# Values are taken byte for byte and never evaluated.

# Writes the block for the current exported environment to standard output.
__quillo_write_block() (
  [ -n "${ZSH_VERSION-}" ] && emulate -L zsh
  command env -0 | {
    LC_ALL=C  # lengths in bytes
    __q_used=0
    while IFS= read -r -d '' __q_entry; do
      __q_length=$(( ${#__q_entry} + 1 ))
      # The block with this string: the strings, the list's zero byte and
      # the free room, in whole paragraphs.
      if [ $(( (__q_used + __q_length + 1 + 256 + 15) / 16 * 16 )) -le 32768 ]; then
        printf '%s\0' "$__q_entry"
        __q_used=$(( __q_used + __q_length ))
      fi
    done
    command head -c $(( (__q_used + 1 + 256 + 15) / 16 * 16 - __q_used )) /dev/zero
  }
)

# Reads CDATE and CTIME from the block file $1 into __q_date/__q_has_date
# and __q_time/__q_has_time (the caller's locals).
__quillo_scan_block() {
  __q_date='' __q_has_date=0 __q_time='' __q_has_time=0
  local __q_entry
  while IFS= read -r -d '' __q_entry; do
    [ -n "$__q_entry" ] || break  # the empty string ends the list
    case $__q_entry in
      CDATE=*) [ "$__q_has_date" = 1 ] || { __q_date=${__q_entry#CDATE=}; __q_has_date=1; } ;;
      CTIME=*) [ "$__q_has_time" = 1 ] || { __q_time=${__q_entry#CTIME=}; __q_has_time=1; } ;;
    esac
  done < "$1"
}

quillo() {
  [ -n "${ZSH_VERSION-}" ] && emulate -L zsh
  local __q_file __q_rc=0
  local __q_date __q_has_date __q_time __q_has_time
  local __q_old_date __q_old_has_date __q_old_time __q_old_has_time
  __q_file=$(command mktemp "${TMPDIR:-/tmp}/quillo-env.XXXXXX") || return 1
  # The file is there already (mktemp made it): written even under noclobber.
  if ! __quillo_write_block >| "$__q_file"; then
    command rm -f -- "$__q_file"
    return 1
  fi
  __quillo_scan_block "$__q_file"
  __q_old_date=$__q_date __q_old_has_date=$__q_has_date
  __q_old_time=$__q_time __q_old_has_time=$__q_has_time

  if [ -n "${QUILLO_BIN-}" ]; then
    QUILLO_SHELL_ENV=$__q_file "$QUILLO_BIN" "$@" || __q_rc=$?
  else
    QUILLO_SHELL_ENV=$__q_file command quillo "$@" || __q_rc=$?
  fi

  # Only what the program changed is brought back, so a shell variable that
  # was never exported is left alone.
  __quillo_scan_block "$__q_file"
  if [ "$__q_has_date" != "$__q_old_has_date" ] || [ "$__q_date" != "$__q_old_date" ]; then
    if [ "$__q_has_date" = 1 ]; then export CDATE="$__q_date"; else unset CDATE; fi
  fi
  if [ "$__q_has_time" != "$__q_old_has_time" ] || [ "$__q_time" != "$__q_old_time" ]; then
    if [ "$__q_has_time" = 1 ]; then export CTIME="$__q_time"; else unset CTIME; fi
  fi
  command rm -f -- "$__q_file"
  return "$__q_rc"
}
