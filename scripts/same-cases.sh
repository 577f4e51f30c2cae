# The shared case table tests/dos/same.cases, for the scripts that run it
# on another host and compare with the Linux build (sourced, not run).
# Each case is "when|fixtures|words"; the fixtures come from
# tests/dos/same-fixtures/ as DOS text ("FROM:TO" copies under another name),
# samples/NAME from packaging/samples/ byte for byte.

# Text as DOS wants it: CR LF line ends.
same_dos_text() { sed 's/\r$//; s/$/\r/' "$1" > "$2"; }

same_trim() {
  local text=$1
  text=${text#"${text%%[![:space:]]*}"}
  printf '%s' "${text%"${text##*[![:space:]]}"}"
}

# Fills the array same_cases from the table.
same_read_cases() {
  local when fixtures words
  same_cases=()
  while IFS='|' read -r when fixtures words; do
    [[ "$when" =~ ^[[:space:]]*(#|$) ]] && continue
    same_cases+=("$(same_trim "$when")|$(same_trim "$fixtures")|$(same_trim "$words")")
  done < tests/dos/same.cases
}

same_case_name() { printf 'C%02d' "$1"; }

# A case's directory with its fixtures.
same_place_fixtures() {
  local dir=$1 item
  mkdir -p "$dir"
  for item in $2; do
    local from=${item%%:*} to=${item#*:}
    mkdir -p "$dir/$(dirname "$to")"
    case $from in
      samples/*) cp "packaging/$from" "$dir/$to" ;;  # the shipped samples, as they ship
      *) same_dos_text "tests/dos/same-fixtures/$from" "$dir/$to" ;;
    esac
  done
}

# The files of a directory but the program, one "UPPER-CASE NAME<TAB>path"
# a line: DOS and Windows match names without regard to case.
same_case_files() {
  (cd "$1" && find . -type f ! -iname QUILLO.EXE | sed 's|^\./||') | while read -r f; do
    printf '%s\t%s\n' "$(tr a-z A-Z <<<"$f")" "$f"
  done | sort
}

# The clock-moving library for this machine's own architecture.
same_faketime_library() {
  local arch
  arch=$(gcc -dumpmachine 2>/dev/null || true)
  for lib in "/usr/lib/$arch/faketime/libfaketime.so.1" /usr/lib/faketime/libfaketime.so.1; do
    [ -f "$lib" ] && { echo "$lib"; return 0; }
  done
  return 1
}

# The Linux side: each case in $2/<name> with the program's files kept
# there (QUILLO_HOME), the clock frozen at the case's time; standard
# output in $2/<name>.out, standard error in .err, the exit code in .status.
same_run_linux() {
  local bin=$1 root=$2 lib=$3 i=0 entry name dir when fixtures words status
  local -a args
  for entry in "${same_cases[@]}"; do
    i=$((i + 1))
    IFS='|' read -r when fixtures words <<<"$entry"
    name=$(same_case_name "$i")
    dir="$root/$name"
    same_place_fixtures "$dir" "$fixtures"
    read -ra args <<<"$words"
    status=0
    (cd "$dir" && env -i PATH="$PATH" LANG=C HOME="$dir" QUILLO_HOME="$dir" LD_PRELOAD="$lib" \
       FAKETIME="$when" ASAN_OPTIONS=verify_asan_link_order=0 "$bin" "${args[@]}" \
       </dev/null >"$dir.out" 2>"$dir.err") || status=$?
    echo "$status" > "$dir.status"
  done
}

# Compares case `name` of two hosts: the exit codes $3 and $4 and every
# file left in the directories $5 and $6. Messages name the hosts $1, $2.
same_compare_case() {
  local host=$1 other=$2 host_status=$3 other_status=$4 host_dir=$5 other_dir=$6 what=$7 bad=0
  local key host_path other_path
  if [ "$host_status" != "$other_status" ]; then
    echo "same: $what: exit code ${host_status:-none} on $host, $other_status on $other" >&2
    bad=1
  fi
  if ! diff -u --label "$host" --label "$other" <(same_case_files "$host_dir" | cut -f1) \
       <(same_case_files "$other_dir" | cut -f1) >&2; then
    echo "same: $what: the hosts left different files" >&2
    return 1
  fi
  while IFS=$'\t' read -r key host_path; do
    other_path=$(same_case_files "$other_dir" | awk -F'\t' -v k="$key" '$1 == k { print $2 }')
    if ! cmp -s "$host_dir/$host_path" "$other_dir/$other_path"; then
      echo "same: $what: $key differs ($host first):" >&2
      diff <(cat -A "$host_dir/$host_path") <(cat -A "$other_dir/$other_path") | head -20 >&2 || true
      bad=1
    fi
  done < <(same_case_files "$host_dir")
  return "$bad"
}
