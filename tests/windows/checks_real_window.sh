# Sourced by tests/windows/run after runtime_double_checks: the real sanvir.exe
# with the WebView2 runtime double at 144 DPI (the prefix of checks_dpi.sh, with
# the double registered there too). The double records the web view's bounds, so
# the main window's own client area shows: created at 1920x1230, and still the
# whole client area after a move to a 96 DPI monitor (WM_DPICHANGED sent by
# dpi_checks.exe). A second launch then hands over to that window, minimised
# first, which comes back restored and in front.

wine_144() { WINEPREFIX="$dpi_prefix" DISPLAY="$wide_display" "$@"; }
wine_144 wine regedit /S "$(winpath "$dw/runtime.reg")" </dev/null >/dev/null 2>&1
mkdir -p "$dw/apps/dpi144" && cp "$build/sanvir.exe" "$dw/apps/dpi144/"
# The double's waits give the window ten seconds before the script closes it.
printf 'mark start\nwait mark never-one\nwait mark never-two\nclose\n' >"$dw/dpi144.script"
( export WINEPREFIX="$dpi_prefix" DISPLAY="$wide_display"
  run_double dpi144 "$dw/apps/dpi144" SANVIR_DOUBLE_SCRIPT="$(winpath "$dw/dpi144.script")" ) &
real=$!
if wait_for 30 'has dpi144 "mark start"'; then
  check real_window_bounds_are_1920x1230_at_144 'has dpi144 "call put_Bounds 0 0 1920 1230 client=1"' \
    "$(grep "put_Bounds" "$dw/dpi144.log" | tr '\n' ';')"

  wine_144 wine "$build/dpi_checks.exe" dpi-change 96 </dev/null 2>/dev/null | tr -d '\r' >"$dw/dpi-change.out"
  while read -r line; do
    case "$line" in PASS*) pass "${line#PASS }" ;; FAIL*) failc "${line#FAIL }" ;; esac
  done <"$dw/dpi-change.out"
  read -r nw nh < <(sed -n 's/^FACT client //p' "$dw/dpi-change.out")
  check web_view_keeps_the_whole_client_area_after_a_dpi_change \
    "wait_for 5 'has dpi144 \"call put_Bounds 0 0 ${nw:-x} ${nh:-x} client=1\"'" "$(grep "put_Bounds" "$dw/dpi144.log" | tr '\n' ';')"

  wine_144 wine "$build/instance_checks.exe" minimise </dev/null 2>/dev/null | tr -d '\r' >"$dw/minimised.out"
  check real_window_minimised_before_the_second_launch 'grep -q "^FACT iconic 1" "$dw/minimised.out"' "$(cat "$dw/minimised.out")"
  ( export WINEPREFIX="$dpi_prefix" DISPLAY="$wide_display"; cd "$work" && exec timeout 30 wine "$work/sanvir.exe" </dev/null >"$dw/second.out" 2>"$dw/second.err" )
  status=$?
  check second_launch_beside_the_real_window_ends_with_status_0 '[ "$status" -eq 0 ] && [ ! -s "$dw/second.err" ]' "status $status $(head -c 200 "$dw/second.err")"
  wine_144 wine "$build/instance_checks.exe" state </dev/null 2>/dev/null | tr -d '\r' >"$dw/state.out"
  check real_window_restored_and_in_front_after_the_second_launch 'grep -q "^FACT iconic 0 foreground 1" "$dw/state.out"' "$(cat "$dw/state.out")"
else
  failc real_window_started_at_144 "$(head -c 300 "$dw/dpi144.err" 2>/dev/null)"
fi
wait $real
check real_window_run_ends_with_status_0 '[ "$(status_of dpi144)" = 0 ]' "status $(status_of dpi144)"
check second_launch_made_no_web_view '[ "$(count dpi144 "call CreateCoreWebView2Controller")" = 1 ]'
wine_144 wineserver -k 2>/dev/null
