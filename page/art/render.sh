#!/usr/bin/env bash
# Rasterises the art sources into the page's public images and the bundle icons.
# Needs rsvg-convert (librsvg2-bin), pngquant, optipng, ImageMagick and python3.
# The PNGs are committed; run this only after changing an SVG here.
set -euo pipefail
ART="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PUBLIC="$ART/../public"
ICONS="$ART/../../native/icons"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

shrink() {  # lossy palette reduction keeps the slides small; optipng then recompresses losslessly
  pngquant --force --skip-if-larger --quality 80-98 --speed 1 --output "$1" "$1" || true
  optipng -quiet -o5 -strip all "$1"
}

icons() {
  local s
  for s in 16 32 64 128 256 512 1024; do
    rsvg-convert -w "$s" -h "$s" "$ART/mark.svg" -o "$TMP/mark-$s.png"
  done
  cp "$TMP/mark-32.png" "$ICONS/32x32.png"
  cp "$TMP/mark-128.png" "$ICONS/128x128.png"
  cp "$TMP/mark-256.png" "$ICONS/128x128@2x.png"
  for f in 32x32.png 128x128.png 128x128@2x.png; do optipng -quiet -o5 -strip all "$ICONS/$f"; done
  python3 "$ART/make_icns.py" "$ICONS/icon.icns" \
    icp4="$TMP/mark-16.png" icp5="$TMP/mark-32.png" icp6="$TMP/mark-64.png" \
    ic07="$TMP/mark-128.png" ic08="$TMP/mark-256.png" ic09="$TMP/mark-512.png" \
    ic10="$TMP/mark-1024.png" ic11="$TMP/mark-32.png" ic12="$TMP/mark-64.png" \
    ic13="$TMP/mark-256.png" ic14="$TMP/mark-512.png"
  rsvg-convert -w 24 -h 24 "$ART/mark.svg" -o "$TMP/mark-24.png"
  rsvg-convert -w 48 -h 48 "$ART/mark.svg" -o "$TMP/mark-48.png"
  convert "$TMP/mark-16.png" "$TMP/mark-24.png" "$TMP/mark-32.png" "$TMP/mark-48.png" \
    "$TMP/mark-64.png" "$TMP/mark-256.png" "$ICONS/icon.ico"
  # The compiled-in window icon is 32 x 33: the mark over a one-pixel soft shadow.
  convert -size 32x33 xc:none \
    \( -size 32x32 xc:none -fill 'rgba(0,30,90,0.30)' -draw 'roundrectangle 0,0 31,31 7,7' \) \
    -geometry +0+1 -composite "$TMP/mark-32.png" -geometry +0+0 -composite \
    -define png:color-type=6 "PNG32:$ICONS/window-icon.png"
}

slides() {
  local name
  for name in install-pic1 install-pic2 install-pic3; do
    rsvg-convert -w 808 -h 536 "$ART/$name.svg" -o "$PUBLIC/$name.png"
    shrink "$PUBLIC/$name.png"
  done
  for name in install-pic-ytd-1 install-pic-ytd-2 install-pic-ytd-3; do
    rsvg-convert -w 1280 -h 678 "$ART/$name.svg" -o "$PUBLIC/$name.png"
    shrink "$PUBLIC/$name.png"
  done
}

case "${1:-all}" in
  icons) icons ;;
  slides) slides ;;
  all) icons; slides ;;
  *) echo "usage: render.sh [icons|slides|all]" >&2; exit 2 ;;
esac
