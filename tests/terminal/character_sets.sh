#!/usr/bin/env bash
# Code page 437 letters on the terminal: a sum that overflows gives
# "Überlauf" (0x9A in the program), shown in UTF-8 where the locale names it
# and spelled in ASCII where not ("Ueberlauf", "druecken"). A terminal that cannot place
# the cursor (TERM=dumb) gets the plain lines of a redirected output, in its
# character set, and no key prompt.
source "$(dirname "$0")/lib.sh"

message="berlauf in Zeile Keine Zeilennummer in Modul KORVANEX an Adresse XXXX:XXXX"
overflowing_run() {
  new_run "$1"
  printf '3E38\r\n3E38\r\n' >"$run/work/KORVANEX.WRT"
  rm "$run/work/KORVANEX.DAT"
}
# What standard error says of the overflow, as the 80 columns wrap it. On a
# screen the program draws it is shown under the message line, before the
# key prompt; a terminal that gets plain lines shows it where it comes.
said="korvanex: KORVANEX.WRT:2: the sum of the values is beyond the range of a single-"
said_rest="precision number"
expected_screen() {  # first letter of the message, prompt line or none, "said" or none
  printf '%s\n' "Korvanex - Einen Mittelwert bestimmen." \
    "Geschrieben von den Korvanex-Entwicklern, Version 1.04 vom 19. Juli 2007." \
    "Siehe auch https://korvanex.example/" "Gesamtwerte: 0"
  local used=6
  if [ -n "${3:-}" ]; then printf '%s\n' "$said" "$said_rest"; used=8; fi
  printf '%s\n' "" "$1$message"
  if [ -n "$2" ]; then printf '%s\n%s\n\n%s\n' "$said" "$said_rest" "$2"; used=10; fi
  local i; for i in $(seq $((used + 1)) 25); do echo; done
}

for setting in "LANG=C.UTF-8:Ü:drücken" "LANG=C:Ue:druecken" "LANG=de_DE.utf8:Ü:drücken"; do
  IFS=: read -r pane_env letter word <<<"$setting"
  overflowing_run "console_${pane_env#LANG=}"
  start_run 80 25
  wait_for_screen "Beliebige Taste zum Fortsetzen" || continue
  expected_screen "$letter" "Beliebige Taste zum Fortsetzen $word" >"$run/expected"
  expect_screen "$run/expected"
  wait_for_end
  expect_status 6
done

for locale in C.UTF-8:Ü C:Ue; do
  pane_env="TERM=dumb LANG=${locale%:*}"
  overflowing_run "dumb_${locale%:*}"
  start_run 80 25
  wait_for_file "$run/status" || fail "TERM=dumb: the run waited"
  expected_screen "${locale#*:}" "" said >"$run/expected"
  expect_screen "$run/expected"
  expect_status 6
done
finish
