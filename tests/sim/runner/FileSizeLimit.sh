#!/usr/bin/env bash
# A full disk, as a file-size limit makes one: GATESIM ROOT SCRATCH.
set -u
rm -rf "$3" && mkdir -p "$3/saves" && cd "$3/saves" && echo old >keep.scn
failed=0
# Both runs use a copy of the host folder without the exchange files a run
# by hand may have left in it: what the config folder holds afterwards is
# this run's.
cp -r "$2" "$3/host" && rm -f "$3/host/config/"[Kk]ovitmp*
[ -z "$(ls "$3/host/config" | grep -i kovitmp)" ] || { echo "the copy kept: $(ls "$3/host/config")"; exit 1; }
# The limit holds for gatesim alone; its output goes through a pipe, which
# no limit touches.
limited() { (ulimit -f 0 && "$@" 2>&1; echo "status $?") | cat; }

# A save beyond the limit fails with its reason and keeps the old file; the
# run goes on to report it.
out=$(printf 'save keep.scn\n' | limited "$1" --root "$3/host" demo.scn)
grep -q 'keep.scn: File too large: the scenario is not written' <<<"$out" || { echo "no reason given: $out"; failed=1; }
grep -q '^status 2$' <<<"$out" || { echo "not a refusal: $out"; failed=1; }
[ "$(cat keep.scn)" = old ] || { echo "the old file was changed"; failed=1; }
[ -z "$(ls | grep -v '^keep.scn$')" ] || { echo "left behind: $(ls)"; failed=1; }

# E at a docked tower cannot write the transfer file: the HUD says so, the
# trace says what failed and never that the file was written, and no file
# (whole, cut or temporary) is left in the config folder.
out=$(printf 'dock Hopper 0 Gate1 0\nkey Gate1 E\n' | limited "$1" --root "$3/host" --trace demo.scn)
grep -qF 'trace: exchange file write failed: writing config\KovitmpT.cfg.new: File too large' <<<"$out" ||
    { echo "no trace of the failed write: $out"; failed=1; }
grep -q 'its HUD: Error, an exchange file of the config folder cannot be written' <<<"$out" ||
    { echo "no refusal on the HUD: $out"; failed=1; }
! grep -q 'exchange file written' <<<"$out" || { echo "traced as written: $out"; failed=1; }
grep -q '^status 0$' <<<"$out" || { echo "the run did not end well: $out"; failed=1; }
[ -z "$(ls "$3/host/config" | grep -i kovitmp)" ] || { echo "left in config: $(ls "$3/host/config")"; failed=1; }
exit $failed
