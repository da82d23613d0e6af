#!/usr/bin/env bash
# Packages the macOS installer for one or more acquisition channels. For each
# channel: copy the built bundle, write the channel marker, sign the bundle
# (hardened runtime, secure timestamp, no --deep), notarize and staple it, put
# it in a UDZO disk image, sign, notarize and staple that too, and check both
# with spctl. Runs on a Mac; with --dry-run it runs anywhere, stages the bundle
# tree for real and prints every command it would run without running them.
#
#   package.sh [--dry-run] [--build-dir DIR] [--executable FILE] [--out DIR] CHANNEL...
#
# From the environment, never printed (commands show them as $NAME):
#   VANTEL_SIGN_IDENTITY   the "Developer ID Application: ..." identity in the keychain
#   VANTEL_NOTARY_PROFILE  a notarytool keychain profile (xcrun notarytool store-credentials), or
#   VANTEL_NOTARY_KEY, VANTEL_NOTARY_KEY_ID, VANTEL_NOTARY_ISSUER
#                          an App Store Connect API key file, its id and its issuer
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUNDLE="Vantel Installer.app"
EXECUTABLE="Vantel Installer"

usage() {
  echo "usage: ./dev package [--dry-run] [--build-dir DIR] [--executable FILE] [--out DIR] CHANNEL..." >&2
  exit 2
}
die() { echo "package: $*" >&2; exit 1; }

dry_run=0 build_dir="" executable="" out="$ROOT/build/package"
channels=()
while (($#)); do
  case $1 in
    --dry-run) dry_run=1 ;;
    --build-dir) build_dir=${2:?}; shift ;;
    --executable) executable=${2:?}; shift ;;
    --out) out=${2:?}; shift ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) channels+=("$1") ;;
  esac
  shift
done
((${#channels[@]})) || usage
on_mac=0
[[ $(uname -s) == Darwin ]] && on_mac=1
((on_mac || dry_run)) || die "signing and notarizing need a Mac; on this system use --dry-run"
[[ -n $build_dir ]] || { ((on_mac)) && build_dir="$ROOT/build/macos-release" || build_dir="$ROOT/build/dev"; }

table="$ROOT/native/assets/campaigns.json"
for channel in "${channels[@]}"; do
  # The name becomes a directory and a file name: nothing that could leave them.
  [[ $channel =~ ^[A-Za-z0-9][A-Za-z0-9._-]*$ ]] || die "invalid channel name: $channel"
  python3 -c 'import json, sys; sys.exit(0 if sys.argv[2] in json.load(open(sys.argv[1])) else 1)' "$table" "$channel" ||
    die "channel $channel is not in native/assets/campaigns.json"
done

# Notary credentials: a keychain profile, or an App Store Connect API key.
notary_auth=()
if [[ -n ${VANTEL_NOTARY_PROFILE:-} ]] || { ((dry_run)) && [[ -z ${VANTEL_NOTARY_KEY:-} ]]; }; then
  notary_auth=(--keychain-profile @secret:VANTEL_NOTARY_PROFILE)
else
  notary_auth=(--key @secret:VANTEL_NOTARY_KEY --key-id @secret:VANTEL_NOTARY_KEY_ID --issuer @secret:VANTEL_NOTARY_ISSUER)
fi
if ((!dry_run)); then
  missing=()
  for name in VANTEL_SIGN_IDENTITY $(printf '%s\n' "${notary_auth[@]}" | sed -n 's/^@secret://p'); do
    [[ -n ${!name:-} ]] || missing+=("$name")
  done
  ((${#missing[@]} == 0)) || die "set ${missing[*]} in the environment"
fi

# Prints a command, then runs it unless this is a dry run. An argument
# @secret:NAME stands for the value of the environment variable NAME; it is
# printed as $NAME and its value only reaches the command itself. With
# RUN_OUTPUT=FILE the command's standard output goes to FILE.
run() {
  local shown=() real=() arg name
  for arg in "$@"; do
    if [[ $arg == @secret:* ]]; then
      name=${arg#@secret:}
      shown+=("\$$name")
      real+=("${!name:-}")
    else
      shown+=("$(printf '%q' "$arg")")
      real+=("$arg")
    fi
  done
  echo "+ ${shown[*]}"
  ((dry_run)) && return
  if [[ -n ${RUN_OUTPUT:-} ]]; then
    "${real[@]}" > "$RUN_OUTPUT"
  else
    "${real[@]}"
  fi
}

# Stages the built bundle as <stage>/Vantel Installer.app. On a Mac the build
# made the bundle; elsewhere the tree is assembled from the build's parts, the
# Linux executable standing in for the Mac one.
stage_bundle() {
  local stage=$1 app="$1/$BUNDLE"
  if ((on_mac)); then
    [[ -d $build_dir/$BUNDLE ]] ||
      die "$build_dir/$BUNDLE is missing: cmake --preset macos-release ... && cmake --build --preset macos-release"
    echo "+ ditto $(printf '%q' "$build_dir/$BUNDLE") $(printf '%q' "$app")"
    ditto "$build_dir/$BUNDLE" "$app"
    return
  fi
  local plist="$build_dir/macos/Info.plist"
  [[ -f $plist ]] || die "$plist is missing: configure the build first (cmake --preset dev)"
  [[ -n $executable ]] || executable="$build_dir/vantel_installer"
  [[ -x $executable ]] || die "$executable is missing: build it first (cmake --build --preset dev --target vantel_installer)"
  mkdir -p "$app/Contents/MacOS" "$app/Contents/Resources/assets"
  cp "$plist" "$app/Contents/Info.plist"
  cp "$executable" "$app/Contents/MacOS/$EXECUTABLE"
  cp "$ROOT/native/icons/icon.icns" "$app/Contents/Resources/icon.icns"
  cp "$ROOT/native/assets/campaigns.json" "$app/Contents/Resources/assets/campaigns.json"
  printf 'APPL????' > "$app/Contents/PkgInfo"
  echo "staged $app (from the $(uname -s) build)"
}

# The verdict of a finished submission from notarytool's JSON answer:
# "<status> <id>", or nothing when the answer is not readable.
notary_verdict() {
  python3 -c '
import json, sys
try:
    answer = json.load(open(sys.argv[1]))
    print(answer["status"], answer["id"])
except (OSError, ValueError, KeyError, TypeError):
    pass' "$1"
}

# notarytool exits 0 for an "Invalid" verdict too: anything but "Accepted"
# prints Apple's log for the submission and stops here, not at the stapler.
notarize() {
  local answer="$dir/notary-answer.json" verdict="" status="" id=""
  RUN_OUTPUT=$answer run xcrun notarytool submit "$1" --wait --output-format json "${notary_auth[@]}"
  ((dry_run)) && return
  verdict=$(notary_verdict "$answer")
  read -r status id <<< "$verdict" || true
  if [[ $status != Accepted ]]; then
    echo "notarytool's answer:" >&2
    cat "$answer" >&2
    [[ -n $id ]] && run xcrun notarytool log "$id" "${notary_auth[@]}" >&2
    die "notarization of $1 failed: ${status:-no readable verdict}"
  fi
  echo "notarized: $1 (submission $id)"
  rm -f "$answer"
}

for channel in "${channels[@]}"; do
  dir="$out/$channel"
  stage="$dir/stage"
  app="$stage/$BUNDLE"
  dmg="$dir/VantelInstaller-$channel.dmg"
  echo "== channel $channel"
  rm -rf "$dir"
  mkdir -p "$stage"
  stage_bundle "$stage"
  printf '%s\n' "$channel" > "$app/Contents/Resources/assets/.campaign"
  echo "wrote $app/Contents/Resources/assets/.campaign"

  # The bundle has one executable and nothing nested, so signing the bundle
  # signs everything in it; --deep would hide a nested item signed wrongly.
  run codesign --force --options runtime --timestamp --sign @secret:VANTEL_SIGN_IDENTITY "$app"
  run codesign --verify --strict --verbose=2 "$app"
  run ditto -c -k --keepParent "$app" "$dir/notarize.zip"
  notarize "$dir/notarize.zip"
  run xcrun stapler staple "$app"
  run rm -f "$dir/notarize.zip"

  run hdiutil create -volname "Vantel Installer" -srcfolder "$stage" -ov -format UDZO "$dmg"
  run codesign --force --timestamp --sign @secret:VANTEL_SIGN_IDENTITY "$dmg"
  notarize "$dmg"
  run xcrun stapler staple "$dmg"

  run spctl --assess --type execute --verbose=2 "$app"
  run spctl --assess --type open --context context:primary-signature --verbose=2 "$dmg"
  run xcrun stapler validate "$dmg"
  echo "== $channel: $dmg"
done
