# Sourced by tests/windows/run: one instance per user. A running instance
# (instance_checks.exe: the instance claimed as the application claims it, and a
# window of the main window's class, minimised and then behind another window)
# and second launches of the real sanvir.exe, which hand over and end with 0, with
# no window and without the profile; then two launches of sanvir.exe itself, the
# first showing the missing-runtime dialog (Wine has no WebView2 runtime).

profile_state() {
  local d
  for d in "$WINEPREFIX"/drive_c/users/*/AppData/Local/com.sanvir.desktop; do
    [ -d "$d" ] && { stat -c %Y "$d"; return; }
  done
  echo absent
}
visible_errors() { xdotool search --onlyvisible --name "^Error$" 2>/dev/null | wc -l; }

# <name> <out file>: runs sanvir.exe as the second launch and checks how it ends.
second_launch() {
  local name="$1" out="$2" p status
  ( cd "$work" && exec wine "$work/sanvir.exe" </dev/null >"$out" 2>"$out.err" ) &
  p=$!
  if wait_for 30 '! kill -0 $p 2>/dev/null'; then
    wait $p; status=$?
    check "${name}_ends_with_status_0" '[ "$status" -eq 0 ]' "status $status"
    check "${name}_writes_nothing" '[ ! -s "$out.err" ]' "$(head -c 300 "$out.err")"
  else
    failc "${name}_ends"; kill $p 2>/dev/null
  fi
}

before="$(profile_state)"
inst_out="$work/instance.out"
( cd "$work" && exec wine "$build/instance_checks.exe" 60 </dev/null >"$inst_out" 2>"$inst_out.err" ) &
inst=$!
ready() { tr -d '\r' <"$inst_out" 2>/dev/null | grep -qx "FACT ready $1"; }
if wait_for 30 'ready 1'; then
  second_launch second_launch "$work/second.out"
  check second_launch_shows_no_window '[ "$(visible_errors)" = 0 ]'
  check second_launch_leaves_the_profile_alone '[ "$(profile_state)" = "$before" ]' "$before -> $(profile_state)"
  if wait_for 30 'ready 2'; then
    second_launch second_launch_to_a_window_behind "$work/second-behind.out"
  else
    failc instance_checks_second_round_ready
  fi
else
  failc instance_checks_ready "$(head -c 300 "$inst_out.err")"
fi
if wait_for 30 '! kill -0 $inst 2>/dev/null'; then wait $inst; else kill $inst 2>/dev/null; failc instance_checks_finished; fi
while read -r line; do
  case "$line" in PASS*) pass "${line#PASS }" ;; FAIL*) failc "${line#FAIL }" ;; esac
done < <(tr -d '\r' <"$inst_out")

# Two launches of sanvir.exe: the first holds the instance with its dialog up.
( cd "$work" && exec wine "$work/sanvir.exe" </dev/null >"$work/first.out" 2>"$work/first.err" ) &
first=$!
if wait_for 60 '[ "$(visible_errors)" = 1 ]'; then
  second_launch launch_beside_a_starting_instance "$work/beside.out"
  check launch_beside_a_starting_instance_adds_no_window '[ "$(visible_errors)" = 1 ]' "$(visible_errors) dialogs"
  xdotool windowactivate --sync "$(xdotool search --onlyvisible --name "^Error$" | head -n1)" 2>/dev/null; xdotool key Return
else
  failc first_launch_shows_its_dialog
fi
wait_for 30 '! kill -0 $first 2>/dev/null' || kill $first 2>/dev/null
