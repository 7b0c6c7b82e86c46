# Sourced by the scripts that fetch from the machine's own Debian archive
# (scripts/windows/build-deps.sh, scripts/check-plain-build.sh), so that no
# archive address is written into the project: they read it here at run time.
#
# machine_sources prints "uri suite signed-by" (signed-by may be empty) for
# every binary entry of /etc/apt/sources.list and /etc/apt/sources.list.d/*.sources;
# callers pick the suites they want.
machine_sources() {
  local file
  if [ -f /etc/apt/sources.list ]; then
    sed -e 's/#.*//' /etc/apt/sources.list | awk '
      $1 == "deb" {
        i = 2; signed = ""
        if ($2 ~ /^\[/) {
          for (; i <= NF; i++) {
            if ($i ~ /^\[?signed-by=/) { s = $i; sub(/^\[?signed-by=/, "", s); sub(/\]$/, "", s); signed = s }
            if ($i ~ /\]$/) { i++; break }
          }
        }
        print $i, $(i + 1), signed
      }'
  fi
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # deb822 stanzas: blank lines separate them, "#" starts a comment line.
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no")
          for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uris[u], suites[s], signed
        types = ""; enabled = ""; signed = ""; nu = 0; ns = 0
      }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      {
        key = tolower($1); sub(/:$/, "", key)
        if (key == "types") { types = ""; for (f = 2; f <= NF; f++) types = types " " $f; sub(/^ /, "", types) }
        else if (key == "uris") { nu = 0; for (f = 2; f <= NF; f++) uris[++nu] = $f }
        else if (key == "suites") { ns = 0; for (f = 2; f <= NF; f++) suites[++ns] = $f }
        else if (key == "signed-by") signed = $2
        else if (key == "enabled") enabled = tolower($2)
      }
      END { flush() }' "$file"
  done
}
