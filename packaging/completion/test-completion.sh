#!/usr/bin/env bash
# Loads the completion script with bash-completion, as an interactive shell
# would, and checks what it offers for a few command lines in a scratch folder.
#   test-completion.sh COMPLETION-SCRIPT
set -euo pipefail
script=$(realpath "$1")
# bash-completion's own code is not written for set -u.
set +u
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$script"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir Lieder
touch lied.txt lied.KAR bild.png

# The sorted offers for the last word of the arguments, one space after each.
offers() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _liedtaster_cli liedtaster-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local offer
    for offer in "${COMPREPLY[@]}"; do printf '%s ' "$offer"; done | tr ' ' '\n' | sort | tr '\n' ' '
}

failed=0
expect() {
    local want=$1
    shift
    local got
    got=$(offers "$@")
    if [[ $got != "$want" ]]; then
        echo "completion of '$*': got '$got', want '$want'" >&2
        failed=1
    fi
}

expect 'scan ' liedtaster-cli sc
# Songs, folders and the modes; no other files.
expect 'Lieder lied.KAR lied.txt scan ultrastar voices ' liedtaster-cli ''
# After the first argument the modes are no longer offered.
expect 'Lieder lied.KAR lied.txt ' liedtaster-cli --optimise ''
# scan takes any file.
expect 'Lieder bild.png lied.KAR lied.txt ' liedtaster-cli scan ''
expect '0 1 2 3 4 5 6 7 8 ' liedtaster-cli --template ''
expect '0 1 2 3 4 ' liedtaster-cli scan --template ''
expect 'csv json table ' liedtaster-cli scan --format ''
expect 'json ' liedtaster-cli scan --format=j
expect '--version ' liedtaster-cli --vers
expect '' liedtaster-cli --optimise --vers
expect '--crlf --help --voice ' liedtaster-cli ultrastar --
expect '--format ' liedtaster-cli scan --fo
expect '' liedtaster-cli --transpose ''
expect 'down near up x ' liedtaster-cli --optimise --unplayable ''
expect 'near ' liedtaster-cli scan --unplayable=n
expect '--key-changes --keys ' liedtaster-cli --optimise --key
expect '--key-changes ' liedtaster-cli scan --key
exit "$failed"
