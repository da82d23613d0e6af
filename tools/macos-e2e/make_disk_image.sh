#!/usr/bin/env bash
# The macOS end-to-end job's package: an ad-hoc signed fixture app Vantel.app
# of the given version in a real compressed disk image, <work dir>/Vantel-<version>.dmg.
# Hosted runners' `hdiutil create` fails now and then with "Resource busy";
# it is tried again a few times, each failure logged.
# Usage: make_disk_image.sh <work dir> <version>
#   VANTEL_E2E_CREATE_TRIES (default 5), VANTEL_E2E_CREATE_PAUSE seconds (default 5)
set -euo pipefail
(($# == 2)) || { echo "usage: make_disk_image.sh <work dir> <version>" >&2; exit 2; }
E2E=$1
VERSION=$2
tries=${VANTEL_E2E_CREATE_TRIES:-5}
pause=${VANTEL_E2E_CREATE_PAUSE:-5}

volume="$E2E/Vantel $VERSION"
app="$volume/Vantel.app"
image="$E2E/Vantel-$VERSION.dmg"
mkdir -p "$app/Contents/MacOS" "$app/Contents/Resources"
printf 'int main(void) { return 0; }\n' > "$E2E/fixture.c"
cc -o "$app/Contents/MacOS/Vantel" "$E2E/fixture.c"
cat > "$app/Contents/Info.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleExecutable</key><string>Vantel</string>
  <key>CFBundleIdentifier</key><string>com.vantel-pd.e2e-fixture</string>
  <key>CFBundlePackageType</key><string>APPL</string>
  <key>CFBundleShortVersionString</key><string>$VERSION</string>
</dict>
</plist>
PLIST
# Some weight, so that the download runs long enough to be seen.
head -c $((8 * 1024 * 1024)) /dev/urandom > "$app/Contents/Resources/payload.bin"
codesign --force --sign - "$app"
codesign --verify --deep --strict --verbose=2 "$app"

output="$E2E/hdiutil-create.out"
try=1
while true; do
  if hdiutil create -volname "Vantel $VERSION" -srcfolder "$volume" -format UDZO -ov "$image" > "$output" 2>&1; then
    cat "$output"
    echo "hdiutil create: made $image (try $try of $tries)"
    exit 0
  fi
  echo "hdiutil create: try $try of $tries failed:"
  cat "$output"
  if ((try >= tries)); then
    echo "hdiutil create: no disk image after $tries tries" >&2
    exit 1
  fi
  sleep "$pause"
  try=$((try + 1))
done
