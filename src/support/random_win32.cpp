// The system's cryptographic random source on Windows. ProcessPrng is the
// primitive every other Windows RNG ends up in (Windows 10 and later); it is not
// in the SDK's import libraries, so it is looked up at run time. Where it is
// missing (older systems, Wine 8) BCryptGenRandom with the system-preferred RNG
// gives bytes from the same kind of source.
#include <windows.h>
#include <bcrypt.h>

#include <cstdlib>

#include "support/random.hpp"

namespace sanvir {
namespace {

using ProcessPrngFn = BOOL(WINAPI*)(PBYTE data, SIZE_T size);

ProcessPrngFn process_prng() {
  static const ProcessPrngFn fn = [] {
    HMODULE module = LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return ProcessPrngFn{nullptr};
    // The module stays loaded for the process's life: the pointer is kept.
    return reinterpret_cast<ProcessPrngFn>(reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")));
  }();
  return fn;
}

}  // namespace

void fill_random(std::span<std::uint8_t> out) {
  if (out.empty()) return;
  if (ProcessPrngFn prng = process_prng()) {
    // Documented to always return TRUE; it never fails once loaded.
    prng(out.data(), out.size());
    return;
  }
  std::size_t done = 0;
  while (done < out.size()) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 0x7FFFFFFF));
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out.data() + done, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      // Predictable bytes would make the page bridge's key guessable.
      std::abort();
    }
    done += chunk;
  }
}

}  // namespace sanvir
