// The operating system's cryptographic random source (getrandom on Linux,
// ProcessPrng on Windows). It does not fail: on a system where it would, the
// process aborts rather than hand out predictable bytes.
#pragma once

#include <cstdint>
#include <span>

namespace sanvir {

void fill_random(std::span<std::uint8_t> out);

}  // namespace sanvir
