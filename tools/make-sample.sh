#!/usr/bin/env bash
# Builds the sample distribution from its source folder sample/source/ into
# OUT_FOLDER with "qmgdist build", and the same as one file, the bundle
# OUT_FOLDER.exe (build --bundle):
#   make-sample.sh [--sign CERTIFICATE_FOLDER] OUT_FOLDER WIN32_BUILD_FOLDER QMGDIST [QMGDIST_EXE]
# The source folder is the layout a game maker learns: SETUP.CTL, a folder
# per package, the files the C lines copy. What the repository cannot hold
# as it stands is added to a staging copy first
# (tools/make-sample-source.sh). SETUP.EXE and the uninstaller come from
# the same Win32 build.
#
# With --sign, a throwaway certificate authority and a code-signing
# certificate are made in CERTIFICATE_FOLDER (tools/make-test-certificate.sh),
# the build signs SETUP.EXE, UNSETUP.EXE and the bundle with osslsigncode,
# and all three must then verify against that authority.
#
# With QMGDIST_EXE, the Windows qmgdist.exe builds the same staging copy
# again under Wine (tools/wine-run.sh, in the session QMG_WINE_SESSION
# names) into OUT_FOLDER.windows and OUT_FOLDER.windows.exe, and the two
# builds must hold the same files with the same bytes: the packages' DOS
# times come from the staging copy's times, which both builds read.
set -euo pipefail
certificates=""
if [ "${1:-}" = --sign ]; then
  certificates=${2:?certificate folder}
  shift 2
fi
out=${1:?out folder}
win32=$(cd "${2:?Win32 build folder}" && pwd)
qmgdist=${3:?qmgdist}
qmgdist_exe=${4:-}
here=$(cd "$(dirname "$0")/.." && pwd)

mkdir -p "$out"
out=$(cd "$out" && pwd)
staging="$out.source"
"$here/tools/make-sample-source.sh" "$staging" "$win32"

# A Windows build for x86_64 makes the twin's distribution, for machines
# that run no 32-bit programs.
. "$here/tools/wine-arch.sh"
twin=()
[ "$(qmg_program_arch "$win32/SETUP.exe")" = x86_64 ] && twin=(--x86_64)
sign=()
if [ -n "$certificates" ]; then
  "$here/tools/make-test-certificate.sh" "$certificates"
  certificates=$(cd "$certificates" && pwd)
  sign=(--sign "osslsigncode sign -certs '$certificates/signer.crt' -key '$certificates/signer.key' \
-in %1 -out %1.signed >/dev/null && mv %1.signed %1")
fi
"$qmgdist" build --clean "${twin[@]}" "${sign[@]}" --setup "$win32/SETUP.exe" \
  --uninstaller "$win32/unsetup/unsetup.exe" --bundle "$out.exe" "$staging" "$out" >/dev/null
if [ -n "$certificates" ]; then
  for signed in "$out/SETUP.EXE" "$out/UNSETUP.EXE" "$out.exe"; do
    if ! osslsigncode verify -CAfile "$certificates/ca.crt" -in "$signed" >/dev/null; then
      echo "make-sample: $signed does not verify" >&2
      exit 1
    fi
  done
fi
if [ -n "$qmgdist_exe" ]; then
  # Wine takes the Linux paths as paths on its drive Z:.
  rm -rf "$out.windows" "$out.windows.exe"
  "$here/tools/wine-run.sh" "$qmgdist_exe" build --clean "${twin[@]}" --setup "$win32/SETUP.exe" \
    --uninstaller "$win32/unsetup/unsetup.exe" --bundle "$out.windows.exe" "$staging" "$out.windows" >/dev/null
  if ! diff -r "$out" "$out.windows" || ! cmp "$out.exe" "$out.windows.exe"; then
    echo "make-sample: qmgdist.exe built a different distribution from the same source" >&2
    exit 1
  fi
  echo "make-sample: qmgdist and qmgdist.exe built the same bytes: $(ls "$out" | wc -l) files and the bundle"
fi
chmod -R u+w "$staging"
rm -rf "$staging"
