#include "host/win32/win32_webview2_loader.hpp"

#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace sanvir {
namespace {

// EdgeUpdate client identifiers of the runtime and of the browser channels that
// can serve as one, most stable first; the index is the channel's number in
// WEBVIEW2_RELEASE_CHANNELS (0 stable, 1 beta, 2 dev, 3 canary).
constexpr std::array<const wchar_t*, 4> kChannels = {
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",  // WebView2 Runtime (stable)
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",  // Beta
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",  // Dev
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",  // Canary
};

constexpr const wchar_t* kPolicyKey = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";

std::optional<std::wstring> environment(const wchar_t* name) {
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring value(n, L'\0');
  const DWORD written = GetEnvironmentVariableW(name, value.data(), n);
  if (written == 0 || written >= n) return std::nullopt;
  value.resize(written);
  return value;
}

std::optional<std::wstring> registry_string(HKEY root, const std::wstring& key, const wchar_t* value) {
  DWORD size = 0;
  if (RegGetValueW(root, key.c_str(), value, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
    return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(root, key.c_str(), value, RRF_RT_REG_SZ, nullptr, text.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

std::wstring exe_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring folder_of(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring file_name_of(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// One of the loader's overrides: the environment variable WEBVIEW2_<name> wins;
// else the group policy value under HKLM, then HKCU, for this process's
// application user model id, its exe's file name, then "*" (which the user
// data folder may not use).
std::optional<std::wstring> override_value(const wchar_t* variable, const wchar_t* policy, bool wildcard_allowed) {
  if (auto value = environment(variable)) return value;
  std::vector<std::wstring> app_ids;
  PWSTR aumid = nullptr;
  if (SUCCEEDED(GetCurrentProcessExplicitAppUserModelID(&aumid)) && aumid != nullptr) app_ids.emplace_back(aumid);
  if (aumid != nullptr) CoTaskMemFree(aumid);
  app_ids.push_back(file_name_of(exe_path()));
  if (wildcard_allowed) app_ids.emplace_back(L"*");
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    for (const std::wstring& id : app_ids)
      if (auto value = registry_string(root, std::wstring(kPolicyKey) + policy, id.c_str())) return value;
  return std::nullopt;
}

bool file_exists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring join(std::wstring base, const wchar_t* tail) {
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base.push_back(L'\\');
  return base + tail;
}

bool is_relative(const std::wstring& path) {
  const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  const bool unc = path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
  return !drive && !unc;
}

// A browser installation's folder (…\Edge\Application\…) is not a runtime: the
// loader refuses it rather than run the user's browser as one.
bool names_browser_installation(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  for (wchar_t& c : path) c = static_cast<wchar_t>(towlower(c));
  path.push_back(L'\\');
  return path.find(L"\\edge\\application\\") != std::wstring::npos;
}

// The runtime's client library inside a version folder (…\Application\<version>)
// or inside its EBWebView folder.
std::wstring client_dll(const std::wstring& folder) {
  std::wstring ebwebview = folder;
  while (!ebwebview.empty() && (ebwebview.back() == L'\\' || ebwebview.back() == L'/')) ebwebview.pop_back();
  const std::wstring tail = L"EBWebView";
  const bool is_ebwebview = ebwebview.size() >= tail.size() &&
                            _wcsicmp(ebwebview.c_str() + ebwebview.size() - tail.size(), tail.c_str()) == 0;
  if (!is_ebwebview) ebwebview = join(ebwebview, L"EBWebView");
  return join(ebwebview, L"x64\\EmbeddedBrowserWebView.dll");
}

// "a.b.c.d" from the library's version resource, as the loader reports it.
std::optional<std::wstring> file_version(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr) return std::nullopt;
  return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) + L"." +
         std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionLS));
}

struct Found {
  std::wstring dll;
  std::wstring version;
  RuntimeVersion number;
};

std::optional<Found> candidate(const std::wstring& folder, const std::optional<std::wstring>& registered) {
  std::wstring dll = client_dll(folder);
  if (!file_exists(dll)) return std::nullopt;
  // A version the registry does not name is the library's own.
  std::optional<std::wstring> version = registered ? registered : file_version(dll);
  if (!version) return std::nullopt;
  auto number = parse_runtime_version(*version);
  if (!number || *number < kMinimumRuntimeVersion) return std::nullopt;
  return Found{std::move(dll), std::move(*version), *number};
}

// The newest usable installation of one channel, per machine or per user: each
// place the runtime's installer registers one is weighed before one is taken, so
// an old per-machine runtime does not hide a current per-user one.
std::optional<Found> find_channel(const wchar_t* guid) {
  struct Root {
    HKEY key;
    const wchar_t* prefix;
  };
  // Per machine (the 32-bit view, where the installer writes, and the 64-bit one), per user.
  const std::array<Root, 3> roots = {Root{HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\"},
                                     Root{HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\EdgeUpdate\\"},
                                     Root{HKEY_CURRENT_USER, L"Software\\Microsoft\\EdgeUpdate\\"}};
  std::optional<Found> best;
  auto weigh = [&best](std::optional<Found> found) {
    if (found && (!best || best->number < found->number)) best = std::move(found);
  };
  for (const Root& root : roots) {
    // The runtime's own record of its folder: present even where the update
    // service's client entry is missing.
    if (auto state = registry_string(root.key, std::wstring(root.prefix) + L"ClientState\\" + guid, L"EBWebView"))
      weigh(candidate(*state, std::nullopt));
    const std::wstring clients = std::wstring(root.prefix) + L"Clients\\" + guid;
    auto version = registry_string(root.key, clients, L"pv");
    if (!version || version->empty()) continue;
    if (auto location = registry_string(root.key, clients, L"location"))
      weigh(candidate(join(*location, version->c_str()), version));
  }
  return best;
}

// The channels to search, in order: all four most stable first, or the set named
// by "0,2"-style text (an entry that is not a number counts as the runtime),
// reversed when the search kind asks for the least stable first.
std::vector<std::size_t> channel_order(const std::optional<std::wstring>& channels, bool least_stable_first) {
  std::vector<bool> wanted(kChannels.size(), channels == std::nullopt);
  if (channels) {
    std::size_t start = 0;
    while (start <= channels->size()) {
      std::size_t end = channels->find(L',', start);
      if (end == std::wstring::npos) end = channels->size();
      std::wstring entry = channels->substr(start, end - start);
      entry.erase(0, entry.find_first_not_of(L" \t"));
      entry.erase(entry.find_last_not_of(L" \t") + 1);
      const std::size_t index = entry.size() == 1 && entry[0] >= L'0' && entry[0] <= L'3' ? entry[0] - L'0' : 0;
      wanted[index] = true;
      start = end + 1;
    }
  }
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < kChannels.size(); ++i)
    if (wanted[i]) order.push_back(i);
  if (least_stable_first) std::reverse(order.begin(), order.end());
  return order;
}

}  // namespace

std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
  RuntimeVersion version{};
  std::size_t part = 0, at = 0;
  while (part < version.size()) {
    const std::size_t start = at;
    unsigned long value = 0;
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9' && at - start < 9)
      value = value * 10 + static_cast<unsigned long>(text[at++] - L'0');
    if (at == start || value > 0xFFFF) return std::nullopt;
    version[part++] = static_cast<unsigned>(value);
    if (part == version.size()) break;
    if (at >= text.size() || text[at] != L'.') return std::nullopt;
    ++at;
  }
  if (at != text.size()) return std::nullopt;
  return version;
}

WebView2Loader& WebView2Loader::instance() {
  static WebView2Loader loader;
  return loader;
}

WebView2Loader::WebView2Loader() {
  probe_loader_dll();
  if (!version_) probe_runtime();
}

void WebView2Loader::probe_loader_dll() {
  // Only beside the exe or in System32: a DLL planted in the current folder is not taken.
  HMODULE module = LoadLibraryExW(L"WebView2Loader.dll", nullptr,
                                  LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return;
  auto create = reinterpret_cast<wv2::CreateEnvironmentWithOptionsFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  auto version = reinterpret_cast<wv2::GetAvailableBrowserVersionStringFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
  if (create == nullptr || version == nullptr) return;
  LPWSTR text = nullptr;
  if (SUCCEEDED(version(nullptr, &text)) && text != nullptr) {
    version_ = std::wstring(text);
    loader_create_ = create;
  }
  if (text != nullptr) CoTaskMemFree(text);
}

void WebView2Loader::probe_runtime() {
  std::optional<Found> found;
  auto fixed = override_value(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"BrowserExecutableFolder", true);
  if (fixed && !fixed->empty()) {
    runtime_type_ = 1;
    std::wstring folder = *fixed;
    if (is_relative(folder)) folder = join(folder_of(exe_path()), folder.c_str());
    if (names_browser_installation(folder)) {
      // There is something there, but it may not be used: creation fails with
      // the documented code instead of the missing-runtime dialog.
      refusal_ = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
      version_ = L"";
      return;
    }
    // A fixed folder is the application's own choice: its version is not
    // held to the floor of the installed runtimes.
    const std::wstring dll = client_dll(folder);
    if (file_exists(dll))
      if (auto version = file_version(dll)) found = Found{dll, *version, {}};
  } else {
    runtime_type_ = 0;
    auto kind = override_value(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"ChannelSearchKind", true);
    // The older name of the same switch.
    if (!kind) kind = override_value(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"ReleaseChannelPreference", true);
    const auto channels = override_value(L"WEBVIEW2_RELEASE_CHANNELS", L"ReleaseChannels", true);
    for (std::size_t index : channel_order(channels, kind && *kind == L"1"))
      if ((found = find_channel(kChannels[index]))) break;
  }
  if (!found) return;
  HMODULE module = LoadLibraryExW(found->dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return;
  runtime_create_ = reinterpret_cast<wv2::CreateWebViewEnvironmentWithOptionsInternalFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateWebViewEnvironmentWithOptionsInternal")));
  if (runtime_create_ != nullptr) version_ = found->version;
}

HRESULT WebView2Loader::create_environment(
    const std::wstring& user_data_folder, wv2::ICoreWebView2EnvironmentOptions* options,
    wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const {
  const wchar_t* folder = user_data_folder.empty() ? nullptr : user_data_folder.c_str();
  if (loader_create_ != nullptr) return loader_create_(nullptr, folder, options, handler);
  if (FAILED(refusal_)) return refusal_;
  if (runtime_create_ == nullptr) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // The loader's documented overrides, which the runtime's entry point does not
  // read itself: a user data folder replaces ours, arguments are added to ours.
  const auto override_folder = override_value(L"WEBVIEW2_USER_DATA_FOLDER", L"UserDataFolder", false);
  if (override_folder && !override_folder->empty()) folder = override_folder->c_str();
  const auto extra = override_value(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"AdditionalBrowserArguments", true);
  if (extra && !extra->empty() && options != nullptr) {
    LPWSTR ours = nullptr;
    std::wstring arguments;
    if (SUCCEEDED(options->get_AdditionalBrowserArguments(&ours)) && ours != nullptr) arguments = ours;
    if (ours != nullptr) CoTaskMemFree(ours);
    if (!arguments.empty()) arguments.push_back(L' ');
    arguments += *extra;
    options->put_AdditionalBrowserArguments(arguments.c_str());
  }
  return runtime_create_(true, runtime_type_, folder, options, handler);
}

}  // namespace sanvir
