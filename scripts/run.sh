#!/usr/bin/env bash
# Installs what is needed, builds, lays out the program folder (./programfolder by default, or the
# folder given as the first argument) and starts hublo from it on the desktop. OFFICE_GROUP, when
# set, names the office's Unix group, which may write the folder's data/, tmp/ and backup/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
folder="${1:-$PWD/programfolder}"
# Laying out never overwrites a database that is already there; it sets who may write what.
cmake --install build --prefix "$folder" >/dev/null
echo "Program folder: $folder"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No desktop display is available (DISPLAY is not set): start $folder/hublo from a desktop session."
  exit 1
fi
cd "$folder"
exec ./hublo
