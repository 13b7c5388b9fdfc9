// Our WebView2 declarations (src/host/win32/win32_webview2_api.hpp) against
// Microsoft's SDK header: every interface identifier, the vtable slot of every
// method we declare (placeholders included, which carry Microsoft's names), and,
// at compile time, the enumeration values and record layouts we pass by value.
// Prints "PASS <name>" or "FAIL <name>: <why>" lines for tests/windows/run.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "WebView2.h"
#include "host/win32/win32_webview2_api.hpp"

namespace ours = sanvir::wv2;

// The two sides are unrelated enumeration types, so each check casts both to an integer. These
// values cross the COM boundary as bare numbers, and a wrong one would otherwise compile without
// complaint; here it stops the build.
static_assert(static_cast<int>(ours::WebResourceContext::All) == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
static_assert(static_cast<int>(ours::WebResourceContext::Ping) == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING);
// This value is a set of flag bits, so it is compared as unsigned rather than int.
static_assert(static_cast<unsigned>(ours::WebResourceRequestSourceKinds::All) ==
              static_cast<unsigned>(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL));
static_assert(static_cast<int>(ours::MoveFocusReason::Programmatic) == COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
static_assert(static_cast<int>(ours::PreferredColorScheme::Auto) == COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO);
static_assert(static_cast<int>(ours::PreferredColorScheme::Light) == COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT);
static_assert(static_cast<int>(ours::PreferredColorScheme::Dark) == COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK);
static_assert(static_cast<int>(ours::FrameKind::Unknown) == COREWEBVIEW2_FRAME_KIND_UNKNOWN);
static_assert(static_cast<int>(ours::FrameKind::MainFrame) == COREWEBVIEW2_FRAME_KIND_MAIN_FRAME);
static_assert(static_cast<int>(ours::FrameKind::IFrame) == COREWEBVIEW2_FRAME_KIND_IFRAME);
static_assert(static_cast<int>(ours::ProcessFailedKind::BrowserProcessExited) == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
static_assert(static_cast<int>(ours::ProcessFailedKind::RenderProcessExited) == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
static_assert(static_cast<int>(ours::ProcessFailedKind::RenderProcessUnresponsive) == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
static_assert(static_cast<int>(ours::ProcessFailedKind::FrameRenderProcessExited) == COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED);
static_assert(static_cast<int>(ours::ProcessFailedKind::UtilityProcessExited) == COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED);
static_assert(static_cast<int>(ours::ProcessFailedKind::SandboxHelperProcessExited) == COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED);
static_assert(static_cast<int>(ours::ProcessFailedKind::GpuProcessExited) == COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED);
static_assert(static_cast<int>(ours::ProcessFailedKind::PpapiPluginProcessExited) == COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED);
static_assert(static_cast<int>(ours::ProcessFailedKind::PpapiBrokerProcessExited) == COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED);
static_assert(static_cast<int>(ours::ProcessFailedKind::UnknownProcessExited) == COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED);
static_assert(static_cast<int>(ours::ProcessFailedReason::Unexpected) == COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED);
static_assert(static_cast<int>(ours::ProcessFailedReason::Unresponsive) == COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE);
static_assert(static_cast<int>(ours::ProcessFailedReason::Terminated) == COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED);
static_assert(static_cast<int>(ours::ProcessFailedReason::Crashed) == COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
static_assert(static_cast<int>(ours::ProcessFailedReason::LaunchFailed) == COREWEBVIEW2_PROCESS_FAILED_REASON_LAUNCH_FAILED);
static_assert(static_cast<int>(ours::ProcessFailedReason::OutOfMemory) == COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY);
// Equal values do not prove equal width. A getter such as get_ProcessFailedKind writes its result
// through a pointer, so a narrower type on our side would let the write run past the variable.
static_assert(sizeof(ours::ProcessFailedKind) == sizeof(COREWEBVIEW2_PROCESS_FAILED_KIND));
static_assert(sizeof(ours::WebResourceContext) == sizeof(COREWEBVIEW2_WEB_RESOURCE_CONTEXT));
// Size alone would not notice two swapped channels, so the offset of each channel is compared too.
static_assert(sizeof(ours::Color) == sizeof(COREWEBVIEW2_COLOR) && offsetof(ours::Color, A) == offsetof(COREWEBVIEW2_COLOR, A) &&
              offsetof(ours::Color, R) == offsetof(COREWEBVIEW2_COLOR, R) &&
              offsetof(ours::Color, G) == offsetof(COREWEBVIEW2_COLOR, G) &&
              offsetof(ours::Color, B) == offsetof(COREWEBVIEW2_COLOR, B));
// The leading :: picks the global type that WebView2.h uses, not ours. Event registration writes a
// token through the caller's pointer, so the sizes must agree.
static_assert(sizeof(ours::EventRegistrationToken) == sizeof(::EventRegistrationToken));

namespace {

// The vtable slot a virtual member function occupies (Itanium C++ ABI, as
// mingw-w64's g++ uses: a pointer to a virtual member holds 1 + its byte offset).
template <class F>
long slot_of(F member) {
  // The two words of a member pointer under this ABI. Only ptr is read below; adj, the adjustment
  // to the object pointer, plays no part in the slot number.
  struct Raw {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } raw;
  // Stops the build on an ABI whose member pointers have another size, where the copy below would
  // misread them.
  static_assert(sizeof(F) == sizeof(Raw));
  // Copying the bytes reads the representation without an invalid cast between a member pointer
  // and a struct.
  std::memcpy(&raw, &member, sizeof(raw));
  // An odd ptr marks a virtual member. With 8-byte pointers, ptr 25 gives (25 - 1) / 8 = slot 3. A
  // non-virtual member gives -1, which main rejects.
  return (raw.ptr & 1) ? static_cast<long>((raw.ptr - 1) / sizeof(void*)) : -1;
}

struct Slot {
  const char* name;
  long ours, microsofts;
};
struct Iid {
  const char* name;
  GUID ours, microsofts;
};

// The table is included twice, and each time one macro yields an initialiser and the other
// nothing. The same type and method names are looked up in both headers, so a name absent from
// either fails to compile.
#define SLOT(type, method) Slot{#type "::" #method, slot_of(&ours::type::method), slot_of(&::type::method)},
#define IID(type)
const Slot kSlots[] = {
#include "webview2_contract_table.inc"
};
#undef SLOT
#undef IID
#define SLOT(type, method)
// Ours is the identifier attached to our declaration; Microsoft's is the IID_ constant named after
// the same interface.
#define IID(type) Iid{#type, __uuidof(ours::type), IID_##type},
const Iid kIids[] = {
#include "webview2_contract_table.inc"
};
#undef SLOT
#undef IID

}  // namespace

// Both checks run to the end and gather every mismatch, so one run reports them all; either kind
// makes the exit code 1.
int main() {
  std::string wrong;
  // Slots 0 to 2 belong to IUnknown, so a listed method below 3 is wrong even when both sides
  // agree. This also catches -1 on both sides.
  for (const Slot& s : kSlots)
    if (s.ours != s.microsofts || s.ours < 3)
      wrong += std::string(s.name) + " at " + std::to_string(s.ours) + ", Microsoft's " + std::to_string(s.microsofts) + "; ";
  std::printf("%s webview2_declared_slots_match_microsofts_header (%zu methods)%s%s\n", wrong.empty() ? "PASS" : "FAIL",
              sizeof(kSlots) / sizeof(kSlots[0]), wrong.empty() ? "" : ": ", wrong.c_str());
  std::string bad;
  for (const Iid& i : kIids)
    if (!IsEqualGUID(i.ours, i.microsofts)) bad += std::string(i.name) + "; ";
  std::printf("%s webview2_interface_ids_match_microsofts_header (%zu ids)%s%s\n", bad.empty() ? "PASS" : "FAIL",
              sizeof(kIids) / sizeof(kIids[0]), bad.empty() ? "" : ": ", bad.c_str());
  return wrong.empty() && bad.empty() ? 0 : 1;
}
