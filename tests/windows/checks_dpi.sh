# Sourced by tests/windows/run: per-monitor DPI at the prefix's DPI, at 96 (the
# runner's own prefix and screen) and at 144 (a copy of the prefix whose LogPixels
# is 144, set before its wineserver starts, on a 2880x1620 screen: a 1920x1080
# screen at 150 %). dpi_checks.exe places, limits and moves a window with the main
# window's own code and loads the default icon; its facts are compared here with
# the fixed sizes of each DPI and with the X screen.

dpi_prefix="$work/prefix-144"
cp -a "$WINEPREFIX" "$dpi_prefix"
WINEPREFIX="$dpi_prefix" wine reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d 144 /f </dev/null >/dev/null 2>&1
WINEPREFIX="$dpi_prefix" wineserver -k </dev/null >/dev/null 2>&1
wide_display=""
for n in $(seq 199 -1 140); do
  if [ "$n" != "${display#:}" ] && [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then wide_display=":$n"; break; fi
done
Xvfb "$wide_display" -screen 0 2880x1620x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
if wait_for 20 'DISPLAY=$wide_display xdpyinfo >/dev/null 2>&1'; then
  DISPLAY="$wide_display" openbox --sm-disable >/dev/null 2>&1 & pids+=($!)
fi

# <dpi> <prefix> <display> <client> <minimum client> <icon size>
dpi_case() {
  local dpi="$1" prefix="$2" on="$3" want_client="$4" want_min="$5" want_icon="$6"
  local out="$work/dpi-$dpi.out" p
  ( export WINEPREFIX="$prefix" DISPLAY="$on"; cd "$work" && exec wine "$build/dpi_checks.exe" "$out.rgba" </dev/null >"$out" 2>"$out.err" ) &
  p=$!
  if wait_for 60 '! kill -0 $p 2>/dev/null'; then wait $p; else kill $p; failc "dpi_checks_finished_at_$dpi"; fi
  while read -r line; do
    case "$line" in PASS*) pass "${line#PASS }_at_$dpi" ;; FAIL*) failc "${line#FAIL }_at_$dpi" ;; esac
  done < <(tr -d '\r' <"$out")
  dfact() { sed -n "s/^FACT $1 //p" "$out" | tr -d '\r'; }
  echo "INFO awareness declared at $dpi dpi: $(dfact awareness)"
  local sw sh cw ch fl ft fr fb ox oy iw ih
  read -r sw sh < <(DISPLAY="$on" xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
  read -r cw ch < <(dfact window_client); read -r fl ft fr fb < <(dfact frame); read -r ox oy < <(dfact window_origin)
  check "monitor_dpi_is_$dpi" '[ "$(dfact dpi)" = "$dpi" ] && [ "$(dfact window_dpi)" = "$dpi" ]' "$(dfact dpi) / $(dfact window_dpi)"
  check "client_is_${want_client/ /x}_at_$dpi" '[ "$cw $ch" = "$want_client" ]' "$cw x $ch"
  check "centred_on_the_screen_at_$dpi" '[ "$ox" = $(( (sw - (cw + fl + fr)) / 2 )) ] && [ "$oy" = $(( (sh - (ch + ft)) / 2 )) ]' \
    "origin $ox,$oy frame $fl $ft $fr $fb screen $sw x $sh"
  check "minimum_client_is_${want_min/ /x}_at_$dpi" '[ "$(dfact min_client)" = "$want_min" ]' "$(dfact min_client)"
  read -r iw ih < <(dfact icon)
  check "icon_is_${want_icon}px_at_$dpi" '[ "${iw:-}" = "$want_icon" ] && [ "${ih:-}" = "$want_icon" ]' "${iw:-none} x ${ih:-none}"
  if [ "${iw:-}" = "$want_icon" ]; then
    check "icon_pixels_match_the_${want_icon}px_png" "python3 '$root/tests/windows/png_compare.py' '$out.rgba' '$root/icons/png/$iw.png' $iw $ih"
  fi
}
dpi_case 96 "$WINEPREFIX" "$DISPLAY" "1280 820" "400 600" 32
dpi_case 144 "$dpi_prefix" "$wide_display" "1920 1230" "600 900" 48
WINEPREFIX="$dpi_prefix" wineserver -k 2>/dev/null
