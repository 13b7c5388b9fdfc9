#include "host/win32/win32_opener.hpp"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/text_win32.hpp"
#include "opener/page_commands.hpp"

namespace sanvir {
namespace {

static_assert(sizeof(SHELLEXECUTEINFOW) == 112, "the shell request record is 112 bytes on 64-bit Windows");

// The system's text and its code apart: the page command joins them once
// ("<text> (os error N)", see format_open_error).
OpenError os_error(DWORD code) { return OpenError{system_message(code), static_cast<std::uint32_t>(code)}; }

// The calling thread in a single-threaded apartment, as ShellExecuteExW and the
// shell's folder views require (a handler may be a COM object). A thread already
// in another apartment fails to enter; the shell calls that follow still work
// there, so the failure is not one of ours.
struct ComApartment {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ~ComApartment() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

OpenResult shell_execute(HWND owner, const wchar_t* verb, const std::wstring& file, const std::wstring* parameters,
                         const wchar_t* klass) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // No mask bits: in particular no SEE_MASK_CLASSNAME, so the shell reads lpClass
  // only as the record carries it, and no SEE_MASK_FLAG_NO_UI, so a target with no
  // handler gets the shell's own explanation (under Wine a message box).
  info.fMask = 0;
  info.hwnd = owner;
  info.lpVerb = verb;
  info.lpFile = file.c_str();
  info.lpParameters = parameters != nullptr ? parameters->c_str() : nullptr;
  info.nShow = SW_SHOWNORMAL;
  info.lpClass = klass;
  if (ShellExecuteExW(&info)) return {};
  DWORD code = GetLastError();
  // The shell reports some refusals only through hInstApp (an SE_ERR_ value);
  // every SE_ERR_ value below 32 is also a Windows error code with the same meaning.
  if (code == ERROR_SUCCESS) code = static_cast<DWORD>(reinterpret_cast<INT_PTR>(info.hInstApp));
  return std::unexpected(os_error(code));
}

struct ItemList {
  PIDLIST_ABSOLUTE pidl = nullptr;
  explicit ItemList(const std::wstring& path) : pidl(ILCreateFromPathW(path.c_str())) {}
  ItemList(ItemList&& other) noexcept : pidl(other.pidl) { other.pidl = nullptr; }
  ItemList(const ItemList&) = delete;
  ~ItemList() {
    if (pidl != nullptr) ILFree(pidl);
  }
};

std::optional<std::wstring> full_path(const std::wstring& path) {
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::nullopt;
  std::wstring out(n, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
  if (written == 0 || written >= n) return std::nullopt;
  out.resize(written);
  return out;
}

bool is_existing_folder(const std::wstring& path) {
  // GetFileAttributesW follows links: a link to a folder counts as a folder.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool show_folder(const std::wstring& target) {
  auto absolute = full_path(target);
  if (!absolute) return false;
  ComApartment com;
  ItemList item(*absolute);
  if (item.pidl == nullptr) return false;
  PCUITEMID_CHILD child = item.pidl;
  return SUCCEEDED(SHOpenFolderAndSelectItems(item.pidl, 1, &child, 0));
}

// A path made absolute for reveal_item_in_dir, with the texts a page receives.
std::expected<std::wstring, OpenError> absolute_existing(const std::string& path) {
  if (auto refused = check_reveal_path_text(path)) return std::unexpected(std::move(*refused));
  const std::wstring wide = widen(path);
  std::wstring absolute;
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  if (wide.starts_with(kLongPrefix)) {
    absolute = wide;
    // "\\?\C:\dir\file" is valid without its prefix when it is a plain drive path
    // short enough for the classic APIs; the shell handles that form better.
    const std::wstring rest = wide.substr(kLongPrefix.size());
    if (rest.size() >= 3 && rest[1] == L':' && rest[2] == L'\\' && rest.size() < MAX_PATH &&
        rest.find(L"\\.\\") == std::wstring::npos && rest.find(L"\\..\\") == std::wstring::npos &&
        !rest.ends_with(L"\\.") && !rest.ends_with(L"\\..") && rest.find(L'/') == std::wstring::npos)
      absolute = rest;
  } else {
    auto full = full_path(wide);
    if (!full) return std::unexpected(os_error(GetLastError()));
    absolute = *full;
  }
  if (GetFileAttributesW(absolute.c_str()) == INVALID_FILE_ATTRIBUTES)
    return std::unexpected(OpenError{std::string(reveal_text::kMissing), std::nullopt});
  return absolute;
}

std::optional<std::wstring> parent_of(const std::wstring& path) {
  std::wstring trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == L'\\' || trimmed.back() == L'/')) trimmed.pop_back();
  const std::size_t slash = trimmed.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::nullopt;
  std::wstring parent = trimmed.substr(0, slash);
  // "C:\file" has the parent "C:\", not "C:" (the current folder of drive C).
  if (parent.size() == 2 && parent[1] == L':') parent.push_back(L'\\');
  if (parent.empty() || parent == trimmed) return std::nullopt;
  if (parent.ends_with(L"\\\\?") || parent == L"\\\\?" || parent == L"\\") return std::nullopt;
  return parent;
}

}  // namespace

OpenResult ShellOpener::open_url(std::string_view target, std::optional<std::string_view> program) {
  const std::wstring wide_target = widen(target);
  if (program) return shell_execute(owner_, nullptr, widen(*program), &wide_target, nullptr);
  if (is_existing_folder(wide_target)) {
    if (show_folder(wide_target)) return {};
    return shell_execute(owner_, L"explore", wide_target, nullptr, L"folder");
  }
  return shell_execute(owner_, nullptr, wide_target, nullptr, nullptr);
}

void ShellOpener::open_url_detached(std::string_view target) {
  // The shell may wait (a handler that starts slowly) or show a modal dialog;
  // neither may hold the UI thread. The opener outlives the thread with it.
  auto self = weak_from_this().lock();
  if (!self) {
    (void)open_url(target, std::nullopt);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++running_;
  }
  std::thread([self, target = std::string(target)] {
    (void)self->open_url(target, std::nullopt);
    std::lock_guard<std::mutex> lock(self->mutex_);
    if (--self->running_ == 0) self->settled_.notify_all();
  }).detach();
}

bool ShellOpener::wait_for_hand_offs(DWORD limit_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return settled_.wait_for(lock, std::chrono::milliseconds(limit_ms), [this] { return running_ == 0; });
}

OpenResult ShellOpener::reveal_item_in_dir(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::vector<std::pair<std::string, std::string>> parent_and_path;
  for (const std::string& path : paths) {
    auto absolute = absolute_existing(path);
    if (!absolute) return std::unexpected(absolute.error());
    auto parent = parent_of(*absolute);
    if (!parent) return std::unexpected(OpenError{reveal_text::no_parent(path), std::nullopt});
    parent_and_path.emplace_back(narrow(*parent), narrow(*absolute));
  }
  for (const RevealGroup& group : group_by_parent(parent_and_path)) {
    ComApartment com;
    ItemList folder(widen(group.parent));
    if (folder.pidl == nullptr) return std::unexpected(OpenError{reveal_text::not_convertible(group.parent), std::nullopt});
    std::vector<ItemList> lists;
    lists.reserve(group.paths.size());
    for (const std::string& item : group.paths) {
      lists.emplace_back(widen(item));
      if (lists.back().pidl == nullptr) return std::unexpected(OpenError{reveal_text::not_convertible(item), std::nullopt});
    }
    std::vector<PCUITEMID_CHILD> selection;
    selection.reserve(lists.size());
    for (const ItemList& list : lists) selection.push_back(reinterpret_cast<PCUITEMID_CHILD>(list.pidl));
    // A group the shell cannot show does not stop the next one.
    (void)SHOpenFolderAndSelectItems(folder.pidl, static_cast<UINT>(selection.size()), selection.data(), 0);
  }
  return {};
}

}  // namespace sanvir
