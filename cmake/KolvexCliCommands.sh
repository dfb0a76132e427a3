#!/bin/sh
# Writes a help2man include file for kolvex-cli: the --help text of every command, so its man
# page holds all of them, the exit statuses (from the program's --help, so the two agree), the
# files it reads and writes, and related pages. $1: the kolvex-cli program, $2: the file to
# write.
set -eu
program="$1"
# Backslashes and lines starting with a dot or a quote mean something to roff.
roff_text() {
  sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}
{
  echo "[COMMANDS IN DETAIL]"
  "$program" --help | sed -n '/^commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }' |
    while read -r command; do
      echo ".SS $command"
      echo ".nf"
      "$program" "$command" --help | roff_text
      echo ".fi"
    done
  echo "[EXIT STATUS]"
  # The lines "  N  text" after the heading, each continued by the deeper indented ones.
  "$program" --help | sed -n '/^exit status/,/^$/p' | sed '1d' | roff_text |
    awk '/^  [0-9]/ { sub(/^  /, ""); n = $1; sub(/^[0-9]+ +/, ""); print ".TP"; print n; print; next }
         NF { sub(/^ +/, ""); print }'
  echo ".PP"
  echo "Each command's own statuses are listed with it under COMMANDS IN DETAIL."
  cat <<'PAGE'
[FILES]
.TP
.I FILE
A parameter file (get, send, diff, check, replay and stats \-\-params): INI text with CR LF line ends,
as the window's SEND to FILE writes it; its FILE TYPE and SCOPE VERSION must match unless
\-\-force is given, and an item missing or out of range rejects it unless
\-\-accept\-defaults is given.
.TP
.I RECORD
A record file (record, replay, stats): tab-separated text, the window's recorder format.
.TP
.I /etc/kolvex/INSTANCE.conf
The sensor link, broker and options of one watcher run by the systemd unit
kolvex\-watch@INSTANCE.service.
.TP
.I /usr/share/doc/kolvex\-dodid/line1\-s7.conf
An example of such a file.
[SEE ALSO]
.BR kolvex\-dodid (1),
.BR kolvex\-sim (1),
.BR mosquitto_sub (1),
.BR systemctl (1)
PAGE
} >"$2"
