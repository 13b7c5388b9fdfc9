// Starting the WebView2 engine: through WebView2Loader.dll when it sits beside the
// exe, otherwise through our own loader that finds the runtime as Microsoft's
// loader does (its documented overrides and policies included) and calls the
// runtime's entry point, so that the exe needs nothing beside it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "host/win32/win32_webview2_api.hpp"

namespace sanvir {

// A runtime's version, a.b.c.d; compared part by part.
using RuntimeVersion = std::array<unsigned, 4>;

// The oldest installed runtime that is taken: Microsoft's loader passes over any
// older one (they lack interfaces every host needs).
inline constexpr RuntimeVersion kMinimumRuntimeVersion{86, 0, 616, 0};

// "131.0.2903.112" -> {131, 0, 2903, 112}; nothing for any other form.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

class WebView2Loader {
 public:
  // Looks for a runtime once; the answer holds for the process.
  static WebView2Loader& instance();

  // The version of the runtime that would be used, or nothing when there is none.
  const std::optional<std::wstring>& available_version() const { return version_; }

  // Starts environment creation; `handler` is called on this thread's message loop.
  HRESULT create_environment(const std::wstring& user_data_folder, wv2::ICoreWebView2EnvironmentOptions* options,
                             wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const;

 private:
  WebView2Loader();
  void probe_loader_dll();
  void probe_runtime();

  // WebView2Loader.dll
  wv2::CreateEnvironmentWithOptionsFn loader_create_ = nullptr;
  // The runtime's own entry point
  wv2::CreateWebViewEnvironmentWithOptionsInternalFn runtime_create_ = nullptr;
  int runtime_type_ = 0;  // 0: installed runtime, 1: a fixed-version folder
  // A browser folder that names a browser installation, not a runtime.
  HRESULT refusal_ = S_OK;
  std::optional<std::wstring> version_;
};

}  // namespace sanvir
