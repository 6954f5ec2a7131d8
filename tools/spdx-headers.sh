#!/bin/bash
# SPDX-FileCopyrightText: Kelbrin developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Puts the licence header at the top of every file of the repository that
# has none, in the comment syntax of its kind; files that already have one
# are left as they are, so running it again changes nothing. Files that
# cannot hold a comment (pictures, fuzz seeds, the desktop entry, the Debian
# changelog) are covered by .reuse/dep5 instead. Prints each file it changed,
# and each file it knows no comment syntax for (which then needs an entry in
# .reuse/dep5). Usage: tools/spdx-headers.sh (from anywhere in the repository).
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"

# Written in two pieces, so that reuse does not take these lines for this
# file's own.
spdx=SPDX
copyright="$spdx-FileCopyrightText: Kelbrin developers"
license="$spdx-License-Identifier: GPL-3.0-or-later"

# The comment syntax of a file: "line PREFIX" or "block OPEN CLOSE"; empty
# for the files that .reuse/dep5 covers or that reuse leaves out.
syntax_of() {
    local path=$1
    case "$path" in
        LICENSE | LICENSES/* | .reuse/dep5 | fuzz/corpus/* | *.png | *.desktop \
            | packaging/debian/changelog | packaging/debian/copyright)
            return ;;
        *.cpp | *.h) echo "line //" ;;
        *.md | *.xml | *.svg | *.qrc) echo "block <!-- -->" ;;
        *.1) echo 'line .\"' ;;
        *.txt | *.cmake | *.sh | *.py | *.supp | *.bash | *.fish | Makefile | .gitignore \
            | packaging/completions/_* | .ci/*)
            echo "line #" ;;
        *) echo "unknown" ;;
    esac
}

# Lines that must stay first: a #! line, zsh's #compdef, an XML declaration.
leading_lines() {
    local first
    first=$(head -n 1 "$1")
    case "$first" in
        '#!'* | '#compdef'* | '<?xml'*) echo 1 ;;
        *) echo 0 ;;
    esac
}

changed=0
while IFS= read -r -d '' path; do
    [ -f "$path" ] && [ ! -L "$path" ] || continue
    syntax=$(syntax_of "$path")
    [ -n "$syntax" ] || continue
    if [ "$syntax" = unknown ]; then
        echo "no comment syntax known, so give it an entry in .reuse/dep5: $path" >&2
        continue
    fi
    # Not a pipe: grep -q would stop head early, and pipefail take that for "none".
    if grep -q "$spdx-License-Identifier:" <(head -n 12 "$path"); then
        continue
    fi
    read -r kind open close <<<"$syntax"
    if [ "$kind" = line ]; then
        header=$(printf '%s %s\n%s %s' "$open" "$copyright" "$open" "$license")
    else
        header=$(printf '%s\n%s\n%s\n%s' "$open" "$copyright" "$license" "$close")
    fi
    keep=$(leading_lines "$path")
    temporary=$(mktemp "$path.XXXXXX")
    {
        head -n "$keep" "$path"
        printf '%s\n' "$header"
        tail -n +"$((keep + 1))" "$path"
    } >"$temporary"
    chmod --reference="$path" "$temporary"
    mv "$temporary" "$path"
    echo "header added: $path"
    changed=$((changed + 1))
done < <(git ls-files -z --cached --others --exclude-standard)
echo "$changed files given a header"
