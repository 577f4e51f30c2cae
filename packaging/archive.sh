# Reproducible archives (sourced by scripts/release and scripts/build-windows):
# every file and folder of a tree gets the time SOURCE_DATE_EPOCH (the
# commit's time when unset), owner root, mode 0644 or 0755, and the archive
# lists them in name order, so that one commit always packs the same bytes.
: "${SOURCE_DATE_EPOCH:=$(git log -1 --format=%ct 2>/dev/null || date +%s)}"
export SOURCE_DATE_EPOCH

archive_normalise() {  # DIR
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -perm /111 -exec chmod 0755 {} +
  find "$1" -type f ! -perm /111 -exec chmod 0644 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# The names under DIR, folders before what they hold, in byte order.
archive_names() { (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort); }

# A zip of what DIR holds (its names relative to DIR). Zip keeps local
# times, so the clock is UTC; -X leaves out owners and extra times; zip
# would take options from ZIP and ZIPOPT (build-windows reads ZIP=1).
archive_zip() {  # DIR ZIPFILE
  local zipfile
  zipfile=$(realpath -m "$2")
  archive_normalise "$1"
  rm -f "$zipfile"
  archive_names "$1" | (cd "$1" && env -u ZIP -u ZIPOPT TZ=UTC zip -q -X -@ "$zipfile")
}

# A gzipped tar of what DIR holds (its names relative to DIR).
archive_tar_gz() {  # DIR TARFILE
  archive_normalise "$1"
  archive_names "$1" |
    tar -C "$1" --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
        --no-recursion -T - -cf - | gzip -9n > "$2"
}
