#!/usr/bin/env bash
# The X error catcher's tests (tests/x11/x_errors_test.cpp), on a private X server.
#   x_errors.sh TEST_BINARY
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
start_xvfb 640x480
"$1" || fail "the X error catcher's tests failed"
