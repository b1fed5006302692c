# Completion of gatesim's command line in bash: its options (as its --help
# lists them), file names after --script, folders after --root and
# --snap-dir, and for the scenario the files here and the host folder's
# scenarios (of --root, else the folder the build assembled beside gatesim).
# Load it with
#   source sim/runner/gatesim-completion.bash
_gatesim() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    case "$prev" in
    --root | --snap-dir)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
        ;;
    --script)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    --seed | --plugin | --mfd-size | --refresh | --pen2) return ;; # a value, not a file
    esac
    if [[ "$cur" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$("${COMP_WORDS[0]}" --help 2>/dev/null |
            grep -oE '^  --[a-z0-9-]+')" -- "$cur")
        return
    fi
    local root="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [ "${COMP_WORDS[i]}" != --root ] || root=${COMP_WORDS[i + 1]:-}
    done
    if [ -z "$root" ]; then
        local program
        program=$(command -v -- "${COMP_WORDS[0]}" 2>/dev/null) && root="$(dirname -- "$program")/root"
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(
        compgen -f -- "$cur"
        compgen -W demo -- "$cur"
        # The host folder's scenarios: .scn files, and folders to go into.
        [ -z "$root" ] || [ ! -d "$root/scenarios" ] || (cd "$root/scenarios" && compgen -f -- "$cur" |
            while IFS= read -r name; do
                if [ -d "$name" ]; then echo "$name/"; elif [[ "$name" == *.scn ]]; then echo "$name"; fi
            done)
    )
}
complete -F _gatesim gatesim gatesim.exe ./build/gatesim build/gatesim
