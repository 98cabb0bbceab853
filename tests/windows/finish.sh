#!/usr/bin/env bash
# After the windows tests: the wine prefix's server ended, the prefix removed.
#   finish.sh PREFIX
set -uo pipefail
source "$(dirname "$0")/wine.sh"
wine_prefix "$1"
[ -d "$1" ] && command -v wineserver >/dev/null && wineserver --kill
rm -rf "$1" "$1.log"
exit 0
