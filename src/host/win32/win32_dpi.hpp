// Per-monitor DPI on Windows: the process's awareness, declared before any window
// exists, the DPI of a monitor or window, the frame and system metrics at a DPI,
// and the DPI-dependent answers of a window. Every call newer than Windows 7 is
// looked up at run time, so the executable starts on systems that lack it.
#pragma once

#include <windows.h>

#include <functional>

#include "shell/main_window_spec.hpp"
#include "window/placement.hpp"

namespace sanvir {

// How far the awareness declaration got.
enum class DpiAwareness {
  PerMonitorV2,  // SetProcessDpiAwarenessContext(PER_MONITOR_AWARE_V2)
  PerMonitor,    // SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE)
  System,        // SetProcessDPIAware
  AlreadySet,    // the awareness was fixed before (manifest, compatibility setting): kept
  Unaware,       // nothing could be declared
};

const char* dpi_awareness_name(DpiAwareness awareness);

// The three system calls of the declaration, each empty where the system lacks it.
struct DpiAwarenessCalls {
  // SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2):
  // ERROR_SUCCESS, or the call's last error.
  std::function<DWORD()> per_monitor_v2;
  // SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE) (shcore.dll, Windows 8.1).
  std::function<HRESULT()> per_monitor;
  // SetProcessDPIAware (Vista).
  std::function<BOOL()> system;
};

// The calls as this system has them.
DpiAwarenessCalls system_dpi_awareness_calls();

// Declares per-monitor v2 awareness, else per-monitor, else system awareness. A
// call that is missing or refuses the value (older systems, Wine) leads to the
// next; a call that reports the awareness as already set ends the declaration.
// Must run before the process makes its first window.
DpiAwareness declare_dpi_awareness(const DpiAwarenessCalls& calls);
DpiAwareness declare_dpi_awareness();

// Effective DPI of a monitor; the system DPI where the monitor gives none.
unsigned monitor_dpi(HMONITOR monitor);
// The DPI a window is shown at: GetDpiForWindow where present, else its monitor's.
unsigned window_dpi(HWND window);

// The frame of a standard overlapped window without a menu around `client` at
// `dpi` (AdjustWindowRectExForDpi, or AdjustWindowRect where that is missing).
FrameInsets overlapped_frame(PixelSize client, unsigned dpi);

// GetSystemMetricsForDpi where present, else GetSystemMetrics (the system DPI's).
int system_metric_for_dpi(int index, unsigned dpi);

// The DPI of the monitor a new window is centred on.
unsigned primary_monitor_dpi();

// Windows' Text size setting (Settings, Accessibility, Text size) as a factor of
// 1.0 to 2.25. Windows keeps it as a percentage (100 to 225) in the DWORD
// HKCU\Software\Microsoft\Accessibility\TextScaleFactor, absent until the user
// changes it; a value outside that range is held to it.
double text_scale_factor();

// The engine's rasterization scale for a window at `dpi`: the monitor's scale
// times the text scale, since the page has no zoom of its own to enlarge text.
double rasterization_scale(unsigned dpi, double text_scale);

// The part of a window's messages that depends on its DPI. The DPI is the one the
// window was created at until the system reports another.
class WindowDpi {
 public:
  WindowDpi(unsigned dpi, LogicalSize min_content) : dpi_(dpi), min_content_(min_content) {}

  unsigned dpi() const { return dpi_; }

  // WM_GETMINMAXINFO: the minimum client size at the window's DPI plus the frame
  // at that DPI; the maximum stays the system's.
  void limit(MINMAXINFO& limits) const;

  // WM_DPICHANGED: takes the new DPI (before anything asks for the limits again)
  // and moves the window to the rectangle the system suggests.
  void change(HWND window, WPARAM wparam, LPARAM lparam);

 private:
  unsigned dpi_;
  LogicalSize min_content_;
};

}  // namespace sanvir
