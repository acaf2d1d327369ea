#!/bin/sh
# Stands in for a player, viewer or printer in the verb table: writes each
# argument it was given into the file named by its first argument, each
# followed by a zero byte, then the folder it runs in.
out="$1"
shift
: > "$out.part"
for a in "$@"; do
    printf '%s\0' "$a" >> "$out.part"
done
printf 'cwd=%s\0' "$(pwd)" >> "$out.part"
mv "$out.part" "$out"
