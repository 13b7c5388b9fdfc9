// Joining texts without a formatting library (the toolchains we build with have no
// std::format yet).
#pragma once

#include <string>
#include <string_view>

namespace sanvir {

template <class... Parts>
std::string cat(const Parts&... parts) {
  std::string out;
  out.reserve((std::string_view(parts).size() + ... + 0));
  (out.append(std::string_view(parts)), ...);
  return out;
}

}  // namespace sanvir
