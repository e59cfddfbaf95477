# bash completion for liedtaster-cli: modes, options, template numbers,
# formats, song files and folders.

_liedtaster_cli() {
    local cur prev words cword split
    _init_completion -s || return

    # A mode is the first argument; without one the single-file mode runs.
    local mode=single
    if ((cword > 1)); then
        case ${words[1]} in
        scan | voices | ultrastar) mode=${words[1]} ;;
        esac
    fi
    local songs='@(txt|TXT|mid|MID|midi|MIDI|kar|KAR)'

    case $prev in
    --template)
        if [[ $mode == scan ]]; then
            COMPREPLY=($(compgen -W '0 1 2 3 4' -- "$cur"))
        else
            COMPREPLY=($(compgen -W '0 1 2 3 4 5 6 7 8' -- "$cur"))
        fi
        return
        ;;
    --format)
        COMPREPLY=($(compgen -W 'table csv json' -- "$cur"))
        return
        ;;
    --unplayable)
        COMPREPLY=($(compgen -W 'x down up near' -- "$cur"))
        return
        ;;
    --wav)
        _filedir '@(wav|WAV)'
        return
        ;;
    --keys | --transpose | --voice | --jobs)
        return
        ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        local options
        case $mode in
        single)
            options='--template --keys --transpose --optimise --key-changes --unplayable --no-octave-switch
                     --no-lyrics --no-tildes --crlf --wav --voice --help'
            ((cword == 1)) && options+=' --version'
            ;;
        scan) options='--template --no-octave-switch --no-tildes --key-changes --unplayable --format --jobs --help' ;;
        voices) options='--help' ;;
        ultrastar) options='--voice --crlf --help' ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    case $mode in
    scan) _filedir ;;
    voices) _filedir '@(mid|MID|midi|MIDI|kar|KAR)' ;;
    *)
        _filedir "$songs"
        ((cword == 1)) && COMPREPLY+=($(compgen -W 'scan voices ultrastar' -- "$cur"))
        ;;
    esac
} &&
    complete -F _liedtaster_cli liedtaster-cli
