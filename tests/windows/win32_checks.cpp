// Checks of the Windows host's own pieces, run under Wine by tests/windows/run.
// Each check prints "PASS <name>" or "FAIL <name>: <why>"; facts the runner
// compares with the X server are printed as "FACT <name> <values>".
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "shell/default_icon.hpp"
#include "host/win32/win32_dpi.hpp"
#include "host/win32/win32_opener.hpp"
#include "opener/page_commands.hpp"
#include "host/win32/win32_webview2_loader.hpp"
#include "host/win32/win32_person_input.hpp"
#include "host/win32/win32_placement.hpp"
#include "support/text_win32.hpp"
#include "host/win32/win32_webview2_api.hpp"
#include "host/win32/win32_shell.hpp"
#include "host/win32/win32_window.hpp"
#include "support/random.hpp"
#include "url/idna.hpp"

namespace {

// Tally for the whole run: report() adds one for each failed check, and main turns a tally above
// zero into exit status 1.
int failures = 0;

// A failure is counted and printed but doesn't stop the run, so later checks still execute. The
// reason is printed only on failure, which lets callers pass a value such as the actual output
// without testing the result first.
void report(bool ok, const char* name, const std::string& why = {}) {
  if (ok) {
    std::printf("PASS %s\n", name);
  } else {
    ++failures;
    std::printf("FAIL %s: %s\n", name, why.c_str());
  }
  // Output to a pipe is buffered in full, so without this flush a crash in a later check would
  // lose the results already reported.
  std::fflush(stdout);
}

void check_icon(const char* dump_path) {
  auto icon = sanvir::load_default_icon();
  if (!icon) return report(false, "default_icon_loads", "no icon from the embedded group");
  const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  // A metric below 1 falls back to 32, so the expected size is never zero or a negative number
  // wrapped into an unsigned one.
  const std::uint32_t want_w = cx < 1 ? 32 : cx, want_h = cy < 1 ? 32 : cy;
  // The pixels must be tightly packed at four bytes each: a 32x32 icon has to hold exactly 4096
  // bytes.
  report(icon->width == want_w && icon->height == want_h && icon->rgba.size() == std::size_t(want_w) * want_h * 4,
         "default_icon_size_is_large_icon_metric",
         std::to_string(icon->width) + "x" + std::to_string(icon->height));
  // Handed to the runner, which compares the pixels with the PNG of that size.
  if (FILE* f = std::fopen(dump_path, "wb")) {
    std::fwrite(icon->rgba.data(), 1, icon->rgba.size(), f);
    std::fclose(f);
  }
  std::printf("FACT icon %u %u\n", icon->width, icon->height);
}

// Prints the placement as facts, then works out the outer size and origin again from the returned
// client size and work area, so that the two calculations have to agree to the pixel.
void check_placement() {
  const auto p = sanvir::place_centred({1280.0, 820.0});
  std::printf("FACT work %d %d %d %d\n", p.work.left, p.work.top, p.work.right, p.work.bottom);
  std::printf("FACT scale %.4f\n", p.scale);
  std::printf("FACT frame %d %d %d %d\n", p.frame.left, p.frame.top, p.frame.right, p.frame.bottom);
  std::printf("FACT client %d %d\n", p.client.width, p.client.height);
  std::printf("FACT outer %d %d\n", p.outer.width, p.outer.height);
  std::printf("FACT origin %d %d\n", p.origin.x, p.origin.y);
  // The rectangle starts as the client area at 0,0 and AdjustWindowRect grows it outwards, so left
  // and top normally become negative. FALSE means there is no menu bar to allow for.
  RECT r{0, 0, p.client.width, p.client.height};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  // The width takes in both side borders, but the height adds only what lies above the client
  // area. If a 1280x820 client became -4,-23,1284,824, the outer size would be 1288x843, without
  // the 4 pixels at the bottom.
  const int outer_w = r.right - r.left, outer_h = p.client.height - r.top;
  // Half the spare room goes on each side, offset by the work area's own corner, which need not be
  // 0,0. With a work area 1920 wide starting at 0 and an outer width of 1288, x is 316.
  const int x = p.work.left + (p.work.right - p.work.left - outer_w) / 2;
  const int y = p.work.top + (p.work.bottom - p.work.top - outer_h) / 2;
  report(p.outer.width == outer_w && p.outer.height == outer_h && p.origin.x == x && p.origin.y == y,
         "centring_uses_adjustwindowrect_and_work_area",
         "outer " + std::to_string(p.outer.width) + "x" + std::to_string(p.outer.height) + " origin " +
             std::to_string(p.origin.x) + "," + std::to_string(p.origin.y));
}

// Both buffers start as zeros, so a source that writes nothing leaves them equal and fails, as
// does one that repeats itself. Two honest 16-byte draws match with a chance of 1 in 2^128.
void check_random() {
  std::uint8_t a[16] = {}, b[16] = {};
  sanvir::fill_random(a);
  sanvir::fill_random(b);
  report(std::memcmp(a, b, sizeof(a)) != 0, "random_source_gives_fresh_bytes");
}

void check_idna() {
  std::string out;
  // The literal is split after \xBC because a hex escape takes in every hex digit that follows,
  // and the "c" of "cher" is one. The two escaped bytes are the UTF-8 form of u with an umlaut.
  const bool ok = sanvir::url::detail::idna_to_ascii("b\xC3\xBC" "cher.example", out);
  report(ok && out == "xn--bcher-kva.example", "idna_to_ascii_converts_a_non_ascii_label", out);
}

// Dismisses the shell's message box for a target with no handler, so that the
// call can return; the shell owns that box, not the program.
void dismiss_shell_boxes(std::atomic<bool>& stop) {
  const DWORD self = GetCurrentProcessId();
  while (!stop) {
    // A callback for EnumWindows must be a plain function pointer, so the lambda captures nothing
    // and gets the process id through its LPARAM. Returning TRUE keeps the enumeration going to
    // the last window.
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
          DWORD pid = 0;
          GetWindowThreadProcessId(hwnd, &pid);
          // Every visible top-level window of this process gets the OK command. Posting, unlike
          // sending, doesn't wait for the thread that owns the window.
          if (pid == static_cast<DWORD>(param) && IsWindowVisible(hwnd)) PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
          return TRUE;
        },
        static_cast<LPARAM>(self));
    // The box may appear at any time during the call, so the search repeats until stop is set. The
    // pause also bounds how long the join can wait after that, to about one pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void check_opener(const char* https_url) {
  sanvir::ShellOpener opener;
  auto handed = opener.open_url(https_url, std::nullopt);
  report(handed.has_value(), "shell_hand_off_of_https_url_succeeds", handed ? "" : handed.error().message);

  // The flag is declared before the thread that holds a reference to it, and the thread is joined
  // before the flag goes out of scope.
  std::atomic<bool> stop{false};
  std::thread dismisser(dismiss_shell_boxes, std::ref(stop));
  auto refused = opener.open_url("sanvir-no-such-scheme:thing", std::nullopt);
  // Stop and join come before the early return below: destroying a std::thread that is still
  // joinable would terminate the program.
  stop = true;
  dismisser.join();
  if (refused) return report(false, "unknown_scheme_fails_with_os_error_text", "the shell accepted it");
  // The system's text with its code, once, as the page's promise gets it.
  const auto& e = refused.error();
  const std::string page_text = sanvir::format_open_error(e);
  // With code 1155, for example, the text must end in " (os error 1155)". The fallback to 0 only
  // allows the suffix to be built when there is no code; that case fails on has_value() below.
  const std::string suffix = " (os error " + std::to_string(e.os_code.value_or(0)) + ")";
  // find() gives the first occurrence, so requiring it at the very start of the suffix proves that
  // the code was appended once and not twice.
  const bool shaped = e.os_code.has_value() && page_text == sanvir::system_message(*e.os_code) + suffix &&
                      page_text.find(" (os error ") == page_text.size() - suffix.size();
  report(shaped, "unknown_scheme_fails_with_os_error_text", page_text);
  std::printf("FACT no_handler_error %s\n", page_text.c_str());

  // An empty list is a success with nothing to do, whereas a list holding one empty string, tried
  // further down, is an error.
  auto empty = opener.reveal_item_in_dir({});
  report(empty.has_value(), "reveal_of_no_paths_succeeds_at_once");
  auto missing = opener.reveal_item_in_dir({"C:\\sanvir-no-such-folder\\file.txt"});
  report(!missing && missing.error().message == "path doesn't exist", "reveal_of_a_missing_path_is_refused",
         missing ? "accepted" : missing.error().message);
  auto blank = opener.reveal_item_in_dir({""});
  report(!blank && blank.error().message == "cannot make an empty path absolute", "reveal_of_an_empty_path_is_refused",
         blank ? "accepted" : blank.error().message);
}

// The profile folder is made with its parents, and a failure carries Windows' own
// code and text (not a C runtime errno read as one).
void check_profile_folder() {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  // GetTempPathW ends its result with a backslash, so the name is appended directly. The process
  // id keeps runs that overlap from sharing a folder.
  const std::wstring base = std::wstring(temp) + L"sanvir-folder-check-" + std::to_wstring(GetCurrentProcessId());
  // Four levels are new here, and the last has a non-ASCII name, so the path has to stay wide all
  // the way to the system call.
  const std::wstring deep = base + L"\\com.sanvir.desktop\\nested\\\u0645\u0646\u0635\u0629";
  auto made = sanvir::create_folder_with_parents(deep);
  const DWORD attributes = GetFileAttributesW(deep.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone would also look set for a
  // path that doesn't exist. It has to be ruled out first.
  report(made.has_value() && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY),
         "profile_folder_is_created_with_its_parents", made ? "" : made.error().message);
  auto again = sanvir::create_folder_with_parents(deep);
  report(again.has_value(), "existing_profile_folder_is_kept", again ? "" : again.error().message);

  // This relies on the base folder made above. Only the file's existence matters, so its handle is
  // closed at once.
  const std::wstring file = base + L"\\in-the-way";
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  auto blocked = sanvir::create_folder_with_parents(file + L"\\sub\\profile");
  // The file stands where a folder is needed: Windows says so with ERROR_ALREADY_EXISTS.
  const std::string want = sanvir::os_error_text(ERROR_ALREADY_EXISTS);
  report(!blocked && blocked.error().message == want, "profile_folder_failure_has_the_windows_error_text",
         blocked ? "created" : blocked.error().message + " (wanted " + want + ")");
}

// A NavigationStarting event's arguments with a given target; records the cancel.
class FakeNavigationArgs final : public sanvir::wv2::ICoreWebView2NavigationStartingEventArgs {
 public:
  // A null target stands for an event whose address can't be read: get_Uri then fails. The pointer
  // is kept and not copied, so the string must outlive the object.
  explicit FakeNavigationArgs(const wchar_t* uri) : uri_(uri) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the object lives on the caller's stack: its scope ends its
  // life, and Release must never delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    if (uri_ == nullptr) return E_FAIL;
    // The length includes the terminating null. The buffer comes from the COM task allocator
    // because a caller of such a getter frees the string with CoTaskMemFree.
    const std::size_t n = wcslen(uri_) + 1;
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(n * sizeof(wchar_t)));
    std::memcpy(*out, uri_, n * sizeof(wchar_t));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsRedirected() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Cancel() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancelled = cancel != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId() override { return E_NOTIMPL; }
  // Starts false, so a navigation counts as going ahead unless the code under test calls
  // put_Cancel with a true value.
  bool cancelled = false;

 private:
  const wchar_t* uri_;
};

// Runs the decision against fake event arguments. It has to fail closed: a target that can't be
// read or parsed, or a missing policy, ends in a cancel just as an outside host does.
void check_navigation_starting() {
  const sanvir::NavigationPolicy policy(sanvir::NavigationSettings{"sanvir.com", {}, "sanvir"}, nullptr);
  struct Case {
    const char* name;
    const wchar_t* uri;
    bool cancel;
  };
  const Case cases[] = {
      {"navigation_to_the_platform_goes_ahead", L"https://sanvir.com/lessons", false},
      {"navigation_to_an_outside_host_is_cancelled", L"https://outside.example/", true},
      {"navigation_to_an_unparsable_target_is_cancelled", L"https://[::1/", true},
      {"navigation_whose_target_cannot_be_read_is_cancelled", nullptr, true},
  };
  for (const Case& c : cases) {
    // Fresh arguments for each case, so a cancel from one can't carry over into the next.
    FakeNavigationArgs args(c.uri);
    sanvir::decide_navigation_starting(&policy, args);
    report(args.cancelled == c.cancel, c.name, args.cancelled ? "cancelled" : "went ahead");
  }
  FakeNavigationArgs unhooked(L"https://sanvir.com/");
  sanvir::decide_navigation_starting(nullptr, unhooked);
  report(unhooked.cancelled, "navigation_without_a_policy_is_cancelled");
}

// Zeroed apart from the type and the button flags, so passing 0 gives a record of a plain move.
RAWINPUT mouse_input(USHORT buttons) {
  RAWINPUT input{};
  input.header.dwType = RIM_TYPEMOUSE;
  input.data.mouse.usButtonFlags = buttons;
  return input;
}

RAWINPUT key_input(USHORT scan, USHORT flags, USHORT vkey = 0) {
  RAWINPUT input{};
  input.header.dwType = RIM_TYPEKEYBOARD;
  input.data.keyboard.MakeCode = scan;
  input.data.keyboard.Flags = flags;
  input.data.keyboard.VKey = vkey;
  return input;
}

// Which raw input records start a person's action, in order through one
// counter: a press does, a move, wheel, release or auto-repeat does not, and a
// press meant for another program does not either.
void check_person_input() {
  struct Step {
    const char* what;
    RAWINPUT input;
    bool in_window;
    bool action;
  };
  // The order matters, since one input object sees all the steps and remembers which keys are
  // held. Keypad Enter counts while the main Enter is down because the E0 flag makes it a
  // different key. The key pressed in another program isn't counted but is still remembered as
  // held, so its repeat in this window isn't taken for a new press. The counter ends at 6.
  const Step steps[] = {
      {"mouse move", mouse_input(0), true, false},
      {"left button down", mouse_input(RI_MOUSE_LEFT_BUTTON_DOWN), true, true},
      {"left button up", mouse_input(RI_MOUSE_LEFT_BUTTON_UP), true, false},
      {"wheel", mouse_input(RI_MOUSE_WHEEL), true, false},
      {"middle button down", mouse_input(RI_MOUSE_MIDDLE_BUTTON_DOWN), true, true},
      {"right button down in another program", mouse_input(RI_MOUSE_RIGHT_BUTTON_DOWN), false, false},
      {"Enter pressed", key_input(0x1c, RI_KEY_MAKE), true, true},
      {"Enter repeated while held", key_input(0x1c, RI_KEY_MAKE), true, false},
      {"keypad Enter (extended) pressed", key_input(0x1c, RI_KEY_E0), true, true},
      {"Enter released", key_input(0x1c, RI_KEY_BREAK), true, false},
      {"Enter pressed again", key_input(0x1c, RI_KEY_MAKE), true, true},
      {"injected Shift without a scan code", key_input(0, RI_KEY_MAKE, VK_SHIFT), true, true},
      {"injected Shift repeated", key_input(0, RI_KEY_MAKE, VK_SHIFT), true, false},
      {"key pressed in another program", key_input(0x1e, RI_KEY_MAKE), false, false},
      {"that key repeated once this window is active", key_input(0x1e, RI_KEY_MAKE), true, false},
  };
  sanvir::Win32PersonInput input;
  sanvir::PersonAction want = 0;
  std::string wrong;
  for (const Step& step : steps) {
    input.take(step.input, step.in_window);
    if (step.action) ++want;
    if (input.latest() != want) {
      wrong += std::string(step.what) + " gave " + std::to_string(input.latest()) + "; ";
      // Takes over the actual value after a mismatch, so that one wrong step is reported once and
      // doesn't make all the later ones look wrong.
      want = input.latest();
    }
  }
  report(wrong.empty(), "raw_input_presses_are_actions_moves_releases_repeats_are_not", wrong);
  // The operands run left to right: a refused claim gives 0 and leaves the latest action in place,
  // and claiming twice gives the same number because a claim doesn't use it up.
  report(input.claim(false) == 0 && input.claim(true) == want && input.claim(true) == want,
         "a_claim_takes_the_latest_action_only_when_the_runtime_says_user_initiated");
}

// The own loader's reading of a runtime's version, which the floor and the
// choice between runtimes compare.
void check_runtime_versions() {
  struct Row {
    const wchar_t* text;
    bool valid;
    sanvir::RuntimeVersion value;
  };
  // Exactly four numbers, with no blanks, signs or empty parts. 65535 is the largest first part
  // accepted. The row with leading zeros is refused although its value would be 131, so the length
  // of a part is limited as well as its value.
  const Row rows[] = {
      {L"131.0.2903.112", true, {131, 0, 2903, 112}}, {L"86.0.616.0", true, {86, 0, 616, 0}},
      {L"0.0.0.0", true, {0, 0, 0, 0}},              {L"65535.0.0.1", true, {65535, 0, 0, 1}},
      {L"65536.0.0.1", false, {}},                   {L"131.0.2903", false, {}},
      {L"131.0.2903.112.1", false, {}},              {L"131..2903.112", false, {}},
      {L" 131.0.2903.112", false, {}},               {L"131.0.2903.112 ", false, {}},
      {L"131.0.-1.112", false, {}},                  {L"", false, {}},
      {L"0000000000131.0.0.0", false, {}},
  };
  std::string wrong;
  for (const Row& row : rows) {
    const auto got = sanvir::parse_runtime_version(row.text);
    // The value is compared only when parsing succeeded, so the empty value in the invalid rows is
    // never used.
    if (got.has_value() != row.valid || (got && *got != row.value)) wrong += sanvir::narrow(row.text) + "; ";
  }
  report(wrong.empty(), "runtime_versions_read_as_four_numbers", wrong);
  const auto floor = sanvir::kMinimumRuntimeVersion;
  report(*sanvir::parse_runtime_version(L"86.0.615.0") < floor && !(*sanvir::parse_runtime_version(L"86.0.616.0") < floor) &&
             *sanvir::parse_runtime_version(L"85.0.9999.0") < floor && !(*sanvir::parse_runtime_version(L"100.0.0.0") < floor),
         "runtime_floor_is_86_0_616_0_compared_part_by_part");
}

// The page's scale: the monitor's times Windows' Text size, held to what Windows writes.
void check_text_scale() {
  // Works on the current user's real setting, so the old value is read first and put back at the
  // end.
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE,
                  nullptr, &key, nullptr);
  DWORD saved = 0, size = sizeof(saved);
  const bool had = RegQueryValueExW(key, L"TextScaleFactor", nullptr, nullptr, reinterpret_cast<BYTE*>(&saved), &size) ==
                   ERROR_SUCCESS;
  std::string wrong;
  // Percentages outside the range are clamped: 250 gives 2.25 and 50 gives 1.0. The expected
  // factors are exact in binary, so comparing doubles with != is sound here.
  for (const auto& [percent, want] : {std::pair<DWORD, double>{100, 1.0}, {150, 1.5}, {225, 2.25}, {250, 2.25}, {50, 1.0}}) {
    RegSetValueExW(key, L"TextScaleFactor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&percent), sizeof(percent));
    if (sanvir::text_scale_factor() != want) wrong += std::to_string(percent) + "; ";
  }
  // With the value gone the factor must be 1.0. This also leaves the registry as it was when there
  // was no value to begin with; otherwise the saved one is written back below.
  RegDeleteValueW(key, L"TextScaleFactor");
  if (sanvir::text_scale_factor() != 1.0) wrong += "absent; ";
  if (had) RegSetValueExW(key, L"TextScaleFactor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&saved), sizeof(saved));
  RegCloseKey(key);
  report(wrong.empty(), "text_scale_read_from_the_registry_within_100_to_225_percent", wrong);
  // 144 dpi is 1.5 times the standard 96, and times a text scale of 1.5 that gives 2.25. A dpi of
  // 0 counts as 96, leaving the text scale alone.
  report(sanvir::rasterization_scale(144, 1.5) == 2.25 && sanvir::rasterization_scale(96, 1.0) == 1.0 &&
             sanvir::rasterization_scale(0, 1.25) == 1.25,
         "rasterization_scale_is_monitor_scale_times_text_scale");
}

}  // namespace

// Takes the path for the icon's pixels and the https address to hand off, both optional. The exit
// status only says whether anything failed; the printed lines say what.
int main(int argc, char** argv) {
  const char* icon_dump = argc > 1 ? argv[1] : "icon.rgba";
  const char* url = argc > 2 ? argv[2] : "https://sanvir.com/handoff-check?x=1";
  check_random();
  check_idna();
  check_icon(icon_dump);
  check_placement();
  check_opener(url);
  check_profile_folder();
  check_navigation_starting();
  check_person_input();
  check_runtime_versions();
  check_text_scale();
  return failures == 0 ? 0 : 1;
}
