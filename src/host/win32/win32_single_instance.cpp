#include "host/win32/win32_single_instance.hpp"

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "product/identity.hpp"

namespace sanvir {
namespace {

// How long a second launch waits for the window of an instance that is still starting.
constexpr ULONGLONG kWindowWaitMs = 5000;
// How long the running window may take to answer the activation request.
constexpr UINT kAnswerWaitMs = 5000;

std::wstring identifier() { return std::wstring(kIdentifier.begin(), kIdentifier.end()); }

// The user's SID as text, empty when the token cannot be read.
std::wstring user_sid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  std::wstring sid;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  LPWSTR text = nullptr;
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    sid = text;
    LocalFree(text);
  }
  CloseHandle(token);
  return sid;
}

void hand_over(HWND running) {
  DWORD process = 0;
  GetWindowThreadProcessId(running, &process);
  // This process was just started by the user and may take the foreground; it
  // passes that right on, so the running instance's own SetForegroundWindow works.
  if (process != 0) AllowSetForegroundWindow(process);
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(running, activation_message(), 0, 0, SMTO_ABORTIFHUNG, kAnswerWaitMs, &answer);
}

}  // namespace

std::wstring instance_object_name() {
  std::wstring name = L"Local\\" + identifier() + L".instance";
  if (const std::wstring sid = user_sid(); !sid.empty()) name += L"." + sid;
  return name;
}

UINT activation_message() {
  static const UINT message = RegisterWindowMessageW((identifier() + L".activate").c_str());
  return message;
}

LaunchRole claim_instance_or_hand_over(const wchar_t* window_class) {
  // Owned by this thread from creation when it is new; ownership ends with the
  // process, which lets a waiting launch in.
  HANDLE instance = CreateMutexW(nullptr, TRUE, instance_object_name().c_str());
  if (instance == nullptr) return LaunchRole::First;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return LaunchRole::First;

  const ULONGLONG until = GetTickCount64() + kWindowWaitMs;
  for (;;) {
    if (HWND running = FindWindowW(window_class, nullptr)) {
      hand_over(running);
      CloseHandle(instance);
      return LaunchRole::Second;
    }
    // The running instance ended (its window closed) before its window was found.
    const DWORD waited = WaitForSingleObject(instance, 50);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return LaunchRole::First;
    if (GetTickCount64() >= until) {
      // An instance without a window (one showing a start-up error, say): it
      // speaks for itself.
      CloseHandle(instance);
      return LaunchRole::Second;
    }
  }
}

bool answer_activation_request(HWND window, UINT message) {
  const UINT activate = activation_message();
  if (activate == 0 || message != activate) return false;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  return true;
}

}  // namespace sanvir
