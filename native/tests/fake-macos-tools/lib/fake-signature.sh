# Fake signatures shared by the fixture scripts and the fake tools (sourced, not run).
# A signature is a manifest: one sha256sum-format line ("<hex>  <path>") per
# regular file, sorted by path in the C locale. Names holding a backslash, a
# line feed or a carriage return are escaped the way sha256sum escapes them.

manifest_line() { # <hex> <path>
  local name=$2 escaped
  escaped=${name//\\/\\\\}
  escaped=${escaped//$'\n'/\\n}
  escaped=${escaped//$'\r'/\\r}
  if [[ $escaped != "$name" ]]; then
    printf '\\%s  %s\n' "$1" "$escaped"
  else
    printf '%s  %s\n' "$1" "$name"
  fi
}

# Manifest line for standard input under the name $TAR_FILENAME (tar --to-command).
stdin_manifest_line() {
  local hex _
  read -r hex _ < <(sha256sum)
  manifest_line "$hex" "$TAR_FILENAME"
}

# Succeeds when the manifest in a fake package's Signature member (after its
# first line) is that of the package's payload.
package_manifest_matches() { # <pkg>
  local signed actual
  signed=$(tar -xzOf "$1" Signature | tail -n +2 | LC_ALL=C sort)
  actual=$(tar -xzf "$1" \
    --to-command='bash -c '\''source "$FAKE_SIGNATURE_LIB" && stdin_manifest_line'\''' \
    --anchored --exclude=Signature | LC_ALL=C sort)
  [[ $signed == "$actual" ]]
}

tree_manifest() { # <root> <prefix for each path> [<relative path to leave out>]
  local root=$1 prefix=$2 exclude=${3-} rel hex _
  while IFS= read -r -d '' rel; do
    rel=${rel#./}
    [[ -n $exclude && $rel == "$exclude" ]] && continue
    read -r hex _ < <(sha256sum < "$root/$rel")
    manifest_line "$hex" "$prefix$rel"
  done < <(cd "$root" && find . -type f -print0 | LC_ALL=C sort -z)
}

# This file, for the shells that tar starts to hash each payload member.
FAKE_SIGNATURE_LIB=$(readlink -f "${BASH_SOURCE[0]}")
export FAKE_SIGNATURE_LIB

readonly APP_SIGNATURE_FILE=Contents/_CodeSignature/CodeResources

# The publisher the fixtures sign as unless told otherwise; the dev preset's
# VANTEL_TEAM_ID names the same team.
readonly FAKE_DEFAULT_TEAM=STANDIN000
readonly FAKE_DEFAULT_INSTALLER_CERTIFICATE="Developer ID Installer: Vantel Stand-in Labs ($FAKE_DEFAULT_TEAM)"

# A signature's first line names its signer ("# signer: <team>" or "# signer: adhoc"
# in a bundle, "# certificate: <leaf certificate>" in a package); the manifest follows.
signature_header() { # <file>
  local line
  IFS= read -r line < "$1" || true
  printf '%s' "$line"
}
