#!/usr/bin/env bash
# The snapshot tool built for Windows draws, under wine, exactly the native tool's pictures.
#   same_pictures.sh BUILD_DIR WINE_PREFIX NATIVE_SNAPSHOT
set -euo pipefail
source "$(dirname "$0")/wine.sh"
wine_prefix "$2"
source "$(dirname "$0")/../same_pictures.sh"
compare_with_native "$3" "Windows (wine)" wine "$1/cheque12-snapshot.exe"
