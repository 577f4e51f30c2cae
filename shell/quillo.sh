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
# DATEVAR, TIMEVAR, DT and CALENDAR with a letter, the program is asked
# (QUILLO_SHELL_FD) to take its own environment, which is exactly the
# shell's exported one, as the shell's DOS-style environment block (with
# 256 bytes of free room; variables that would make the block larger than
# DOS's 32,768-byte limit are left out), and to hand back what it changed
# in CDATE and CTIME as quoted shell assignments on a descriptor of their
# own. The function then sets (and exports) or unsets CDATE and CTIME as
# the program changed them and returns the program's exit status:
#
#     quillo DATEVAR && echo "$CDATE"
#
# One call starts no program but quillo and leaves no file behind. A
# variable it cannot set (a read-only CDATE) keeps its value, with a
# message and status 1 (or the program's own status when that is not 0);
# the caller's script goes on. A program that does not answer (one older
# than this file) gets a message and status 2, never a silent empty
# variable.
#
# The program is the `quillo` found on PATH, or the one named by
# QUILLO_BIN (a build that is not installed: QUILLO_BIN=/path/to/build/quillo).
# Values are taken byte for byte and never evaluated. The function works
# whatever the caller's IFS and options (set -euo pipefail, zsh's noglob);
# an alias named quillo that would hide it is removed when this file is
# sourced, except zsh's `alias quillo='noglob quillo'` (so that `quillo ?`
# needs no quotes), which still reaches the function and is kept.

# For a first word with blanks around it, as the program allows them:
# true when it is one that sets a variable (CALENDAR with one more word).
__quillo_sets_variables() {
  __q_word=$1
  while :; do
    case $__q_word in
      [[:space:]]*) __q_word=${__q_word#?} ;;
      *[[:space:]]) __q_word=${__q_word%?} ;;
      *) break ;;
    esac
  done
  case $__q_word in
    [Dd][Aa][Tt][Ee][Vv][Aa][Rr] | [Tt][Ii][Mm][Ee][Vv][Aa][Rr] | [Dd][Tt]) unset __q_word; return 0 ;;
    [Cc][Aa][Ll][Ee][Nn][Dd][Aa][Rr]) unset __q_word; [ "$#" -eq 2 ]; return ;;
  esac
  unset __q_word
  return 1
}

# A status of 127 from a program that is not there: the shell has said
# "not found"; this says what to do. Gives the status back.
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

# Sets (and exports) the variable $1 to the rest of $2 when $2 is "+value",
# unsets it when $2 is "-", leaves it alone when $2 is empty. Says so and
# fails when the variable is read-only. `command` keeps a POSIX shell's
# script going where the assignment fails; zsh ends the script even then,
# so it asks the variable's type first.
if [ -n "${ZSH_VERSION-}" ]; then
  eval '__quillo_assign() {
    case $2 in "") return 0 ;; esac
    case ${(tP)1} in
      *readonly*) ;;
      *)
        if [ "$2" = - ]; then unset "$1"; else export "$1=${2#+}"; fi
        return 0 ;;
    esac
    echo "quillo.sh: $1 is read-only; it keeps its value" >&2
    return 1
  }'
else
  __quillo_assign() {
    case $2 in
      "") return 0 ;;
      -) command unset "$1" 2>/dev/null && return 0 ;;
      *) command export "$1=${2#+}" 2>/dev/null && return 0 ;;
    esac
    echo "quillo.sh: $1 is read-only; it keeps its value" >&2
    return 1
  }
fi

# The program, asked to take its environment as the shell's block; its
# standard output stays the caller's (descriptor 4 for the moment), and
# its answer comes on descriptor 3 into __q_reply.
__quillo_with_block() {
  [ -n "${ZSH_VERSION-}" ] && emulate -L zsh
  __q_rc=0
  __q_reply=
  # exec: the command substitution's own process becomes the program
  # (bash would start it from there as one more process). zsh's exec
  # would run this function; its `command` finds only programs, and zsh
  # becomes the program by itself.
  if [ -n "${QUILLO_BIN-}" ]; then
    { __q_reply=$(QUILLO_SHELL_FD=3 exec "$QUILLO_BIN" "$@" 3>&1 1>&4 4>&-) || __q_rc=$?; } 4>&1 || __q_rc=$?
  elif [ -n "${ZSH_VERSION-}" ]; then
    { __q_reply=$(QUILLO_SHELL_FD=3 command quillo "$@" 3>&1 1>&4 4>&-) || __q_rc=$?; } 4>&1 || __q_rc=$?
  else
    { __q_reply=$(QUILLO_SHELL_FD=3 exec quillo "$@" 3>&1 1>&4 4>&-) || __q_rc=$?; } 4>&1 || __q_rc=$?
  fi
  # The answer holds assignments to these three alone, values quoted.
  __q_took= __q_date= __q_time=
  case $__q_reply in
    __q_took=1*) eval "$__q_reply" ;;
  esac
  if [ -z "$__q_took" ]; then
    if [ "$__q_rc" = 127 ]; then
      __quillo_failed 127 || :
    elif [ "$__q_rc" = 0 ]; then
      printf '%s %s\n' "quillo.sh: ${QUILLO_BIN:-quillo} did not hand the shell's variables back" \
        "(older than this quillo.sh?); CDATE and CTIME are unchanged" >&2
      __q_rc=2
    fi
  fi
  # A variable not set is a failure even where the program succeeded.
  __quillo_assign CDATE "$__q_date" || __q_rc=$((__q_rc == 0 ? 1 : __q_rc))
  __quillo_assign CTIME "$__q_time" || __q_rc=$((__q_rc == 0 ? 1 : __q_rc))
  set -- "$__q_rc"
  unset __q_rc __q_reply __q_took __q_date __q_time
  return "$1"
}

# An alias named quillo would hide the function, and in zsh stop its
# definition: it goes before the definition is read, and zsh's noglob (or
# nocorrect) in front of the function's own name, which still reaches the
# function, is put back after it.
__q_alias=
if [ -n "${ZSH_VERSION-}" ]; then
  eval 'case ${aliases[quillo]-} in
    "noglob quillo" | "nocorrect quillo" | "noglob nocorrect quillo" | "nocorrect noglob quillo")
      __q_alias=${aliases[quillo]} ;;
  esac'
fi
unalias quillo 2>/dev/null || :

# The function. For the words that set no variable only a case and a
# test run before the program, and no other function, so that those cost
# what the binary costs; the caller's IFS and options cannot change a
# quoted word or a case.
quillo() {
  case ${1-} in
    [Dd][Aa][Tt][Ee][Vv][Aa][Rr] | [Tt][Ii][Mm][Ee][Vv][Aa][Rr] | [Dd][Tt])
      __quillo_with_block "$@"
      return ;;
    [Cc][Aa][Ll][Ee][Nn][Dd][Aa][Rr])
      if [ "$#" -eq 2 ]; then
        __quillo_with_block "$@"
        return
      fi ;;
    *[[:space:]]*)
      if __quillo_sets_variables "$@"; then
        __quillo_with_block "$@"
        return
      fi ;;
  esac
  if [ -n "${QUILLO_BIN-}" ]; then
    "$QUILLO_BIN" "$@" && return 0
  else
    command quillo "$@" && return 0
  fi
  __quillo_failed "$?"
}

if [ -n "$__q_alias" ]; then
  alias quillo="$__q_alias"
fi
unset __q_alias
