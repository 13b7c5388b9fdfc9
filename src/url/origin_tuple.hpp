// Scheme, host and port of two URLs compared: their origin, also for schemes
// whose Standard origin is opaque (the application's local scheme is one).
#pragma once

#include <string_view>

#include "url/url.hpp"

namespace sanvir::url {

inline bool same_origin_tuple(std::string_view a, std::string_view b) {
  const auto x = Url::parse(a);
  const auto y = Url::parse(b);
  return x && y && x->has_host() && y->has_host() && x->scheme() == y->scheme() && x->hostname() == y->hostname() &&
         x->port() == y->port();
}

}  // namespace sanvir::url
