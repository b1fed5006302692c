# Completion of gatesim's command line in bash: its options (as its --help
# lists them), file names after --script and for the scenario, folders after
# --root and --snap-dir. Load it with
#   source sim/gatesim-completion.bash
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
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur"; compgen -W demo -- "$cur")
}
complete -F _gatesim gatesim gatesim.exe ./build/gatesim build/gatesim
