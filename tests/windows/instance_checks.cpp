// The running side of the single-instance hand-over, run under Wine by
// tests/windows/run: claims the instance as the application does (taking over
// from an instance that ends while it waits) and shows a window of the main
// window's class that answers like the main window. In two rounds (minimised,
// then behind another window) it prints "FACT ready <round>" and waits, bounded by
// argv[1] seconds in all, for a second launch of the real executable to ask it to
// the front. Prints PASS/FAIL lines. With "minimise" or "state" it acts on, or
// reports on, the running application's own window instead.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "host/win32/win32_single_instance.hpp"
#include "host/win32/win32_window.hpp"

namespace {

constexpr DWORD kEndingInstanceMs = 400;

int failures = 0;
bool asked = false;

void report(bool ok, const char* name, const std::string& why = {}) {
  if (ok) {
    std::printf("PASS %s\n", name);
  } else {
    ++failures;
    std::printf("FAIL %s: %s\n", name, why.c_str());
  }
  std::fflush(stdout);
}

LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (sanvir::answer_activation_request(hwnd, message)) {
    asked = true;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// "minimise": minimises the running application's window; "state": prints
// whether it is minimised and in the foreground.
int running_window(const char* what) {
  HWND running = FindWindowW(sanvir::kWindowClass, nullptr);
  if (running == nullptr) {
    report(false, "real_window_found");
    return 1;
  }
  if (std::strcmp(what, "minimise") == 0) ShowWindow(running, SW_MINIMIZE);
  std::printf("FACT iconic %d foreground %d\n", IsIconic(running) ? 1 : 0, GetForegroundWindow() == running ? 1 : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "minimise") == 0 || std::strcmp(argv[1], "state") == 0))
    return running_window(argv[1]);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const std::wstring name = sanvir::instance_object_name();
  report(name.rfind(L"Local\\com.sanvir.desktop.instance.S-1-", 0) == 0, "instance_object_is_per_user_in_the_session",
         std::string(name.begin(), name.end()));

  // An instance that ends while a launch waits for its window: a thread claims the
  // instance and ends after a moment (its ownership ends with it), and this thread's
  // launch, finding the instance held and no window, takes its place.
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread ending([held] {
    const bool first = sanvir::claim_instance_or_hand_over(sanvir::kWindowClass) == sanvir::LaunchRole::First;
    report(first, "first_launch_is_the_instance");
    SetEvent(held);
    Sleep(kEndingInstanceMs);
  });
  WaitForSingleObject(held, INFINITE);
  const ULONGLONG started = GetTickCount64();
  const bool took_over = sanvir::claim_instance_or_hand_over(sanvir::kWindowClass) == sanvir::LaunchRole::First;
  const ULONGLONG waited = GetTickCount64() - started;
  ending.join();
  CloseHandle(held);
  report(took_over && waited + 50 >= kEndingInstanceMs && waited < 4000, "launch_takes_over_when_the_running_instance_ends",
         (took_over ? "first" : "second") + std::string(" after ") + std::to_string(waited) + " ms");

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = CreateSolidBrush(RGB(15, 53, 58));
  wc.lpszClassName = sanvir::kWindowClass;
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Instance check", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                              640, 480, nullptr, nullptr, wc.hInstance, nullptr);
  if (hwnd == nullptr) {
    report(false, "instance_window_created");
    return 1;
  }
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
  // Marks the round as ready for a second launch and pumps messages until it asks.
  auto await_second_launch = [&](int round) {
    asked = false;
    std::printf("FACT ready %d\n", round);
    std::fflush(stdout);
    while (!asked && GetTickCount64() < until) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    return asked;
  };

  // Round 1: the running window is minimised.
  ShowWindow(hwnd, SW_MINIMIZE);
  report(IsIconic(hwnd) != FALSE, "instance_window_starts_minimised");
  const bool first_ask = await_second_launch(1);
  report(first_ask, "second_launch_asks_the_running_window_to_the_front");
  report(first_ask && IsIconic(hwnd) == FALSE, "running_window_is_restored_from_minimised");
  report(first_ask && GetForegroundWindow() == hwnd, "restored_window_is_in_the_foreground");

  // Round 2: the running window is open but behind another window, so only
  // bringing it to the foreground (not the restore) puts it in front.
  HWND other = CreateWindowExW(0, L"STATIC", L"Other window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 120, 640, 480,
                               nullptr, nullptr, wc.hInstance, nullptr);
  SetForegroundWindow(other);
  report(GetForegroundWindow() == other && IsIconic(hwnd) == FALSE, "another_window_is_in_front");
  const bool second_ask = await_second_launch(2);
  report(second_ask && GetForegroundWindow() == hwnd, "window_behind_another_comes_to_the_foreground");
  DestroyWindow(other);
  DestroyWindow(hwnd);
  return failures == 0 ? 0 : 1;
}
