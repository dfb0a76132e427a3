#!/bin/sh
# Writes a help2man include file with the --help text of every command of kolvex-cli, so its
# man page holds all of them. $1: the kolvex-cli program, $2: the file to write.
set -eu
program="$1"
{
  echo "[COMMANDS IN DETAIL]"
  "$program" --help | sed -n '/^commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }' |
    while read -r command; do
      echo ".SS $command"
      echo ".nf"
      # Backslashes and lines starting with a dot or a quote mean something to roff.
      "$program" "$command" --help | sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
      echo ".fi"
    done
} >"$2"
