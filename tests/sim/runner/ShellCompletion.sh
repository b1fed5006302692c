#!/usr/bin/env bash
# The shell completion of gatesim's command line: GATESIM COMPLETION_FILE SCRATCH.
set -u
gatesim=$1
source "$2"
rm -rf "$3" && mkdir -p "$3/saves" "$3/host/scenarios/sub" && cd "$3" && touch script.gsim saves/one.scn &&
    touch host/scenarios/mine.scn host/scenarios/notes.txt
failed=0
check() { # expected words, sorted... -- command line words (the last being typed)
    local expected=() words=()
    while [ "$1" != -- ]; do expected+=("$1"); shift; done
    shift
    COMP_WORDS=("$gatesim" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _gatesim
    local offered # in any order
    offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    if [ "$offered" != "${expected[*]}" ]; then
        echo "gatesim $*<Tab>: offered \"$offered\", expected \"${expected[*]}\""
        failed=1
    fi
}
check --script -- --scr
check --snap-dir -- --sn
check script.gsim -- --script sc
check saves -- --script sa
check saves/one.scn -- --script saves/
check saves -- --root s
check -- --seed ""
check saves script.gsim -- --trace s
# The scenario: also the host folder's (the build's beside gatesim, or --root's),
# scenario files and folders only.
check demo demo.scn -- de
check mine.scn -- --root host m
check saves script.gsim sub/ -- --root host s
check -- --root host n
exit $failed
