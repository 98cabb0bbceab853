# The wine the windows tests run under. Sourced.

# wine_prefix DIR: wine's settings for the tests, in DIR: no debugging output, and no offer
# to download wine's .NET and browser engine, which the program uses neither of.
wine_prefix() {
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEARCH=win64
}
