#!/bin/sh
# windows_installer.sh CPACK CPACK_CONFIG CHECK VERSION: the installer of this build, made in a folder
# of its own, then checked by packaging/check-windows-installer.
set -eu
cpack=$1 config=$2 check=$3 version=$4
if ! command -v makensis >/dev/null; then
  echo "makensis is not installed (scripts/setup test installs nsis)" >&2
  exit 1
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/pexlo-installer-test.XXXXXX")
trap 'rm -rf "$out"' EXIT
# zlib instead of the release's LZMA: the same installer, made in a third of the time.
if ! "$cpack" -G NSIS -D CPACK_NSIS_COMPRESSOR=zlib --config "$config" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  exit 1
fi
"$check" "$out"/*-win64.exe "$version"
