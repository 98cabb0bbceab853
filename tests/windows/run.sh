#!/usr/bin/env bash
# A Windows program of the tests' build, run under wine in the tests' prefix; its status.
#   run.sh WINE_PREFIX PROGRAM [ARGUMENT...]
set -uo pipefail
source "$(dirname "$0")/wine.sh"
wine_prefix "$1"
shift
wine "$@"
status=$?
wineserver --kill 2>/dev/null
exit $status
