#include "host/win32/win32_webview2_loader.hpp"

#include <windows.h>
#include <objbase.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace sanvir {
namespace {

// EdgeUpdate client identifiers of the runtime and of the browser channels that
// can serve as one, in the default order of preference (Microsoft's documentation
// of runtime detection and of WEBVIEW2_RELEASE_CHANNEL_PREFERENCE).
constexpr std::array<const wchar_t*, 4> kChannels = {
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",  // WebView2 Runtime (stable)
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",  // Beta
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",  // Dev
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",  // Canary
};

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

bool file_exists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring join(std::wstring base, const wchar_t* tail) {
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base.push_back(L'\\');
  return base + tail;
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

struct Found {
  std::wstring dll;
  std::wstring version;
};

std::optional<Found> find_channel(const wchar_t* guid) {
  struct Root {
    HKEY key;
    const wchar_t* prefix;
  };
  // Per machine (32-bit view first, where the installer writes), then per user.
  const std::array<Root, 3> roots = {Root{HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\"},
                                     Root{HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\EdgeUpdate\\"},
                                     Root{HKEY_CURRENT_USER, L"Software\\Microsoft\\EdgeUpdate\\"}};
  for (const Root& root : roots) {
    const std::wstring clients = std::wstring(root.prefix) + L"Clients\\" + guid;
    auto version = registry_string(root.key, clients, L"pv");
    if (!version || version->empty() || *version == L"0.0.0.0") continue;
    std::vector<std::wstring> folders;
    if (auto state = registry_string(root.key, std::wstring(root.prefix) + L"ClientState\\" + guid, L"EBWebView"))
      folders.push_back(*state);
    if (auto location = registry_string(root.key, clients, L"location"))
      folders.push_back(join(*location, version->c_str()));
    for (const std::wstring& folder : folders) {
      std::wstring dll = client_dll(folder);
      if (file_exists(dll)) return Found{dll, *version};
    }
  }
  return std::nullopt;
}

}  // namespace

WebView2Loader& WebView2Loader::instance() {
  static WebView2Loader loader;
  return loader;
}

WebView2Loader::WebView2Loader() {
  probe_loader_dll();
  if (!version_) probe_installed_runtime();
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

void WebView2Loader::probe_installed_runtime() {
  std::optional<Found> found;
  if (auto fixed = environment(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"); fixed && !fixed->empty()) {
    const std::wstring dll = client_dll(*fixed);
    if (file_exists(dll)) found = Found{dll, L"fixed"};
    runtime_type_ = 1;
  } else {
    std::vector<const wchar_t*> order(kChannels.begin(), kChannels.end());
    // 1 asks for the least stable channel first.
    if (auto preference = environment(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"); preference && *preference == L"1")
      order.assign(kChannels.rbegin(), kChannels.rend());
    for (const wchar_t* guid : order)
      if ((found = find_channel(guid))) break;
    runtime_type_ = 0;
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
  if (runtime_create_ == nullptr) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // The loader's documented overrides, which the runtime's entry point does not read itself.
  std::optional<std::wstring> override_folder = environment(L"WEBVIEW2_USER_DATA_FOLDER");
  if (override_folder && !override_folder->empty()) folder = override_folder->c_str();
  if (auto arguments = environment(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"); arguments && options != nullptr)
    options->put_AdditionalBrowserArguments(arguments->c_str());
  return runtime_create_(true, runtime_type_, folder, options, handler);
}

}  // namespace sanvir
