#!/usr/bin/env bash
# Checks of the Microsoft-ABI files from `objdump -p`:
#   check_pe.sh module FILE.dll HOST.def EXPORT...
#     the module imports host names only from orbiter.exe, each one
#     Microsoft-mangled (starting with '?': members and functions alike are
#     C++) and listed in the host's module-definition file, and
#     otherwise only Windows' own DLLs and the C run-time; it exports exactly
#     EXPORT..., undecorated.
#   check_pe.sh host FILE.exe HOST.def
#     the small host, compiled from the same header, exports every name of
#     the module-definition file (and, as any exported class does, its
#     implicit members and vtables).
set -euo pipefail
kind=$1 file=$2 def=$3
shift 3
dump=$(objdump -p "$file")
failed=0
fail() { echo "$file: $*" >&2; failed=1; }

# Exported names, one a line.
exports() { sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort; }
listed() { sed -n '3,$p' "$def" | awk '{print $1}' | sort; }

if [ "$kind" = host ]; then
    missing=$(comm -23 <(listed) <(exports) | tr '\n' ' ')
    [ -z "$missing" ] || fail "does not export what $def lists: $missing"
    exit $failed
fi

# DLL name and imported name pairs.
imports=$(awk '/DLL Name:/ {dll = tolower($3); next}
               dll != "" && /^\s*$/ {dll = ""; next}
               dll != "" && $1 ~ /^[0-9a-f]+$/ && NF >= 3 {print dll, $3}' <<<"$dump")
[ -n "$imports" ] || fail "no imports found"
while read -r dll name; do
    case "$dll" in
    orbiter.exe)
        [[ "$name" == \?* ]] || fail "imports a host name that is not Microsoft-mangled: $name"
        grep -qxF "    $name" "$def" || fail "imports a name the host does not declare: $name"
        ;;
    kernel32.dll | gdi32.dll | user32.dll | ucrtbase.dll) ;;
    *) fail "imports from $dll ($name): not Windows' own, the C run-time or the host" ;;
    esac
done <<<"$imports"
grep -q '^orbiter.exe ' <<<"$imports" || fail "imports nothing from orbiter.exe"
expected=$(printf '%s\n' "$@" | sort)
[ "$(exports)" = "$expected" ] || fail "exports $(exports | tr '\n' ' ')but should export exactly $*"
exit $failed
