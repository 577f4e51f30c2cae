# quillo.sh: lets DATEVAR, TIMEVAR, DT and CALENDAR E set CDATE and CTIME in
# the calling shell, as they did in the DOS shell's environment.
#
# Source it from bash, zsh or a POSIX shell such as dash (for example in
# ~/.bashrc, ~/.zshrc, ~/.profile or at the top of a script):
#
#     . /path/to/quillo.sh
#
# It defines a `quillo` function. A command word that cannot set a
# variable runs the program straight, at the binary's own cost. For
# DATEVAR, TIMEVAR, DT and CALENDAR with a letter, the call writes the
# shell's exported environment into a private DOS-style environment block
# file (NAME=value strings, each ended by a zero byte, then a zero byte,
# then 256 bytes of free room; variables that would make the block larger
# than DOS's 32,768-byte limit are left out), runs the program with
# QUILLO_SHELL_ENV naming that file, then sets (and exports) or unsets CDATE
# and CTIME where the program changed them, removes the file and returns the
# program's exit status:
#
#     quillo DATEVAR && echo "$CDATE"
#
# A variable it cannot set (a read-only CDATE) keeps its value, with a
# message and status 1 (or the program's own status when that is not 0);
# the caller's script goes on.
#
# The block file holds every exported variable: it is made with mktemp
# (mode 0600) and removed on every way out, an interrupt (INT, TERM, HUP)
# included; the caller's own traps are put back afterwards. The program is
# the `quillo` found on PATH, or the one named by QUILLO_BIN (a build that
# is not installed: QUILLO_BIN=/path/to/build/quillo). Values are taken
# byte for byte and never evaluated. The tools it needs beyond the shell:
# env -0, tr, awk, sed, head, wc, mktemp.

# True when the words may set a variable: DATEVAR, TIMEVAR, DT, or CALENDAR
# with one more word, in any case, with blanks around the word as the
# program allows them. Builtins only, so that the other words cost nothing.
__quillo_sets_variables() {
  __q_word=${1-}
  while :; do
    case $__q_word in
      [[:space:]]*) __q_word=${__q_word#?} ;;
      *[[:space:]]) __q_word=${__q_word%?} ;;
      *) break ;;
    esac
  done
  case $__q_word in
    [Dd][Aa][Tt][Ee][Vv][Aa][Rr] | [Tt][Ii][Mm][Ee][Vv][Aa][Rr] | [Dd][Tt]) unset __q_word; return 0 ;;
    [Cc][Aa][Ll][Ee][Nn][Dd][Aa][Rr]) unset __q_word; [ $# -eq 2 ]; return ;;
  esac
  unset __q_word
  return 1
}

# Runs the program with QUILLO_SHELL_ENV set to $1 (empty: none) and the
# remaining words; when it cannot be started, says how to name it.
__quillo_run() {
  __q_env=$1
  __q_status=0
  shift
  if [ -n "${QUILLO_BIN-}" ]; then
    QUILLO_SHELL_ENV=$__q_env "$QUILLO_BIN" "$@" || __q_status=$?
  else
    QUILLO_SHELL_ENV=$__q_env command quillo "$@" || __q_status=$?
  fi
  set -- "$__q_status"
  unset __q_env __q_status
  [ "$1" = 0 ] || __quillo_failed "$1"
}

# A status of 127 from a program that is not there: the shell has said
# "not found"; this says what to do.
__quillo_failed() {
  if [ "$1" = 127 ] && ! __quillo_program_exists; then
    echo "quillo.sh: the quillo program was not found; put it on PATH or set QUILLO_BIN to it" \
      "(a build that is not installed: QUILLO_BIN=/path/to/build/quillo)" >&2
  fi
  return "$1"
}

__quillo_program_exists() {
  if [ -n "${QUILLO_BIN-}" ]; then
    [ -f "$QUILLO_BIN" ] && [ -x "$QUILLO_BIN" ]
    return
  fi
  (
    [ -n "${ZSH_VERSION-}" ] && setopt sh_word_split
    set -f
    IFS=:
    for __q_dir in $PATH""; do
      [ -f "${__q_dir:-.}/quillo" ] && [ -x "${__q_dir:-.}/quillo" ] && exit 0
    done
    exit 1
  )
}

# Sets (and exports) the variable $1 to $2, or unsets it when $3 is
# "unset"; a read-only variable is tried in a subshell first, since a
# failed assignment ends a POSIX shell's script. Says so and fails when it
# cannot be done.
__quillo_set() {
  if [ "$3" = unset ]; then
    if (unset "$1") 2>/dev/null; then
      unset "$1"
      return 0
    fi
  elif (export "$1=$2") 2>/dev/null; then
    export "$1=$2"
    return 0
  fi
  echo "quillo.sh: $1 is read-only; it keeps its value" >&2
  return 1
}

# Writes the block for the current exported environment to standard output.
# Each string becomes one line for awk (its own line feeds swapped with its
# zero byte, and back at the end), so that no shell needs read -d.
__quillo_write_block() {
  command env -0 | command tr '\n\000' '\000\n' | LC_ALL=C command awk '
    { n = length($0) + 1
      # The block with this string: the strings, the list end and the free
      # room, in whole paragraphs.
      if (int((used + n + 1 + 256 + 15) / 16) * 16 <= 32768) { print; used += n } }' |
    command tr '\n\000' '\000\n'
}

# The free room after `used` bytes of strings: the list end, 256 bytes, and
# zeros up to a whole paragraph.
__quillo_write_room() {
  command head -c $(( ($1 + 1 + 256 + 15) / 16 * 16 - $1 )) /dev/zero
}

# Prints the value of the first NAME=value string of the block file $2 for
# the name $1, followed by a dot (so that a trailing line feed survives
# command substitution); prints nothing when the list has no such string.
# awk reads to the end, so that no writer in the pipe meets a closed one.
__quillo_value() {
  command tr '\n\000' '\000\n' < "$2" | LC_ALL=C command awk -v name="$1=" '
    done { next }
    $0 == "" { done = 1; next }  # the empty string ends the list
    index($0, name) == 1 { print substr($0, length(name) + 1) "."; done = 1 }' |
    command tr '\000' '\n'
}

# Puts the caller's traps back as they were before the call.
__quillo_restore_traps() {
  trap - INT TERM HUP EXIT
  eval "$__q_traps"
}

# Notes the caller's action for INT, TERM and HUP from a trap listing line
# ("trap -- ACTION SIGNAL...", run with this function in place of trap).
__quillo_caller_trap() {
  shift
  for __q_signal in "$@"; do
    case $__q_signal in
      INT | SIGINT) __q_on_int=$1 ;;
      TERM | SIGTERM) __q_on_term=$1 ;;
      HUP | SIGHUP) __q_on_hup=$1 ;;
    esac
  done
}

# The caller's action for the signal $1 into __q_on; __quillo_no_trap when
# the caller has none.
__quillo_caller_action() {
  case $1 in
    INT) __q_on=${__q_on_int-__quillo_no_trap} ;;
    TERM) __q_on=${__q_on_term-__quillo_no_trap} ;;
    HUP) __q_on=${__q_on_hup-__quillo_no_trap} ;;
  esac
}

# On an interrupt: the block file goes, the caller's traps come back, and
# the caller meets the signal as if this function had not been there: its
# own trap runs, or the signal's default action ends the shell.
__quillo_interrupted() {
  command rm -f -- "${__q_file-}"
  __quillo_restore_traps
  __quillo_caller_action "$1"
  if [ "$__q_on" = __quillo_no_trap ]; then
    kill -s "$1" $$
  else
    eval "$__q_on"
  fi
}

# The same in zsh, whose traps of this call end with it: a non-zero status
# ($2 is the signal's number) lets zsh go on as interrupted.
__quillo_zsh_interrupted() {
  command rm -f -- "${__q_file-}"
  __quillo_caller_action "$1"
  [ "$__q_on" = __quillo_no_trap ] && return $(( 128 + $2 ))
  eval "$__q_on"
  return 0
}

quillo() {
  [ -n "${ZSH_VERSION-}" ] && emulate -L zsh
  if ! __quillo_sets_variables "$@"; then
    __quillo_run "" "$@"
    return
  fi
  if ! command env -0 >/dev/null 2>&1; then
    echo "quillo.sh: this system's env has no -0; the shell integration cannot work here" >&2
    return 2
  fi
  __q_rc=0
  __q_file=$(command mktemp "${TMPDIR:-/tmp}/quillo-env.XXXXXX") || return 1
  # The caller's traps, read back through the file (a trap listing in a
  # command substitution shows the subshell's traps in most shells).
  trap >| "$__q_file"
  __q_traps=
  while IFS= read -r __q_line || [ -n "$__q_line" ]; do
    __q_traps="$__q_traps$__q_line
"
  done < "$__q_file"
  # From here on only builtins run until the traps are set: the file
  # exists already.
  if [ -n "${ZSH_VERSION-}" ]; then
    # Local to this call (emulate -L).
    TRAPINT() { __quillo_zsh_interrupted INT "$1"; return $?; }
    TRAPTERM() { __quillo_zsh_interrupted TERM "$1"; return $?; }
    TRAPHUP() { __quillo_zsh_interrupted HUP "$1"; return $?; }
  else
    trap '__quillo_interrupted INT; return 130' INT
    trap '__quillo_interrupted TERM; return 143' TERM
    trap '__quillo_interrupted HUP; return 129' HUP
    trap 'command rm -f -- "${__q_file-}"' EXIT
  fi
  unset __q_on_int __q_on_term __q_on_hup
  eval "$(printf '%s' "$__q_traps" | command sed 's/^trap -- /__quillo_caller_trap -- /')"

  # The file is there already (mktemp made it): written even under noclobber.
  if ! __quillo_write_block >| "$__q_file"; then
    __q_rc=1
  else
    __quillo_write_room "$(command wc -c < "$__q_file")" >> "$__q_file" || __q_rc=1
  fi
  if [ "$__q_rc" = 0 ]; then
    __q_old_date=$(__quillo_value CDATE "$__q_file")
    __q_old_time=$(__quillo_value CTIME "$__q_file")
    __quillo_run "$__q_file" "$@" || __q_rc=$?
    # Only what the program changed is brought back, so a shell variable
    # that was never exported is left alone; after an interrupt (the file
    # is gone) nothing is.
    if [ -f "$__q_file" ]; then
      __q_date=$(__quillo_value CDATE "$__q_file")
      __q_time=$(__quillo_value CTIME "$__q_file")
      # A variable not set is a failure even where the program succeeded.
      if [ "$__q_date" != "$__q_old_date" ]; then
        __quillo_set CDATE "${__q_date%.}" "${__q_date:-unset}" || __q_rc=$((__q_rc == 0 ? 1 : __q_rc))
      fi
      if [ "$__q_time" != "$__q_old_time" ]; then
        __quillo_set CTIME "${__q_time%.}" "${__q_time:-unset}" || __q_rc=$((__q_rc == 0 ? 1 : __q_rc))
      fi
    fi
  fi
  command rm -f -- "${__q_file-}"
  [ -n "${ZSH_VERSION-}" ] || __quillo_restore_traps
  set -- "$__q_rc"
  unset __q_rc __q_file __q_traps __q_line __q_date __q_time __q_old_date __q_old_time \
    __q_on __q_on_int __q_on_term __q_on_hup __q_signal
  return "$1"
}
