# SPDX-FileCopyrightText: Kelbrin developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Completion of kelbrin-cli's commands, options and names for bash.
_kelbrin_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="convert to-mp3 tag m3u remove-mark length show cut join"
    local common="-r --recursive -n --dry-run -v --verbose -q --quiet -h --help"

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case "${words[i]}" in
            -*) ;;
            *) command="${words[i]}"; break ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "-h --help -V --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    case "$prev" in
        --artist | --album | --year | --comment) return ;;
        --mark)
            # Quoted, or the shell would take !! for its history.
            local mark
            for mark in "'!'" "'!!s'"; do
                [[ $mark == "$cur"* || ${mark//\'/} == "$cur"* ]] && COMPREPLY+=("$mark")
            done
            return ;;
        --output) _filedir; return ;;
    esac

    if [[ $cur == -* ]]; then
        local options="$common"
        case "$command" in
            tag) options+=" --artist --album --year --comment --keep-title --clear-others --previous --add-id3v2" ;;
            m3u) options+=" --artist" ;;
            remove-mark) options+=" --mark" ;;
            length) options="--json -r --recursive -q --quiet -h --help" ;;
            show) options="--json -r --recursive -q --quiet -h --help" ;;
            cut) options="--gapless --bytes --mp3 --output -n --dry-run -v --verbose -q --quiet -h --help" ;;
            join) options="--gapless --bytes --mp3 --adjust --output -n --dry-run -v --verbose -q --quiet -h --help" ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    case "$command" in
        cut | join) _filedir '@(mp3|MP3|wav|WAV)' ;;
        *) _filedir ;;
    esac
}
complete -F _kelbrin_cli kelbrin-cli
