#!/usr/bin/env bash
# A save beyond the file-size limit fails with its reason and keeps the old
# file; the run goes on to report it: GATESIM ROOT SCRATCH.
set -u
rm -rf "$3" && mkdir -p "$3" && cd "$3" && echo old >keep.scn
# The limit holds for gatesim alone; its output goes through a pipe, which
# no limit touches.
out=$( (ulimit -f 0 && printf 'save keep.scn\n' | "$1" --root "$2" demo.scn 2>&1; echo "status $?") | cat)
failed=0
grep -q 'keep.scn: File too large: the scenario is not written' <<<"$out" || { echo "no reason given: $out"; failed=1; }
grep -q '^status 2$' <<<"$out" || { echo "not a refusal: $out"; failed=1; }
[ "$(cat keep.scn)" = old ] || { echo "the old file was changed"; failed=1; }
[ -z "$(ls | grep -v '^keep.scn$')" ] || { echo "left behind: $(ls)"; failed=1; }
exit $failed
