// libFuzzer target for the local origin's request handler. Input: a request URI.
// Against the shipped table, every request must be answered 200 with the content
// of an entry of the table (never anything else), with well-formed headers: names
// that are HTTP tokens, values without CR, LF or NUL, one Content-Type, one
// Access-Control-Allow-Origin naming the local origin. Query and fragment play no
// part. Against a table whose fallback entry is corrupt, a miss is a 500 whose
// body is "asset not found: " and valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_store.hpp"
#include "assets/resolve.hpp"
#include "fuzz_support.hpp"

namespace {

using sanvir::AssetEntry;
using sanvir::AssetResponse;
using sanvir::AssetStore;
using sanvir::fuzz::require;

constexpr std::string_view kOrigins[] = {"sanvr://localhost", "http://sanvr.localhost"};

bool is_token(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

std::string_view text(const std::vector<std::uint8_t>& b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

void check_headers(const AssetResponse& r, std::string_view origin, std::string_view uri) {
  int types = 0, origins = 0;
  for (const auto& [name, value] : r.headers) {
    require(is_token(name), "header name is not a token", {uri, name});
    require(value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
            "header value with CR, LF or NUL", {uri, name, value});
    if (name == "Content-Type") {
      ++types;
      require(value.find('/') != std::string::npos, "content type without a subtype", {uri, value});
    }
    if (name == "Access-Control-Allow-Origin") {
      ++origins;
      require(value == origin, "allowed origin is not the local origin", {uri, value});
    }
  }
  require(types == 1 && origins == 1, "not exactly one Content-Type and one Access-Control-Allow-Origin", {uri});
}

bool same(const AssetResponse& a, const AssetResponse& b) {
  return a.status == b.status && a.headers == b.headers && a.body == b.body;
}

struct Tables {
  std::vector<std::vector<std::uint8_t>> shipped_bodies;
  std::vector<std::uint8_t> spare_body;
  std::vector<AssetEntry> broken_entries;
  AssetStore broken{{}};

  Tables() {
    const auto entries = sanvir::builtin_asset_entries();
    for (const AssetEntry& e : entries) shipped_bodies.push_back(*AssetStore::builtin().get(e.key));
    // The fallback key holds bytes that are no Brotli stream; one other key is fine.
    static const std::uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0x00, 0x13};
    broken_entries.push_back({"/index.html", garbage});
    broken_entries.push_back({"/spare/page.html", entries.front().content});
    spare_body = shipped_bodies.front();
    broken = AssetStore(broken_entries);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Tables tables;
  const std::string_view uri = sanvir::fuzz::as_text(data, size);

  // The Windows presentation of the local origin for URIs written with it.
  const std::string_view origin = uri.starts_with("http") ? kOrigins[1] : kOrigins[0];
  const std::string request(uri);

  const AssetResponse r = sanvir::resolve(AssetStore::builtin(), origin, request);
  require(r.status == 200, "the shipped table answers every request", {request});
  bool known = false;
  for (const auto& body : tables.shipped_bodies) known = known || body == r.body;
  require(known, "the body is no entry of the table", {request});
  check_headers(r, origin, request);
  // Every request decompresses its asset, so this second one is asked of a
  // quarter of the inputs only, to keep the target quick.
  if (size % 4 == 0 && request.find_first_of("?#") == std::string::npos) {
    require(same(r, sanvir::resolve(AssetStore::builtin(), origin, request + "?q=%00#/../x")),
            "a query or fragment changed the answer", {request});
  }

  const AssetResponse b = sanvir::resolve(tables.broken, origin, request);
  check_headers(b, origin, request);
  if (b.status == 200) {
    require(b.body == tables.spare_body, "the body is no entry of the table", {request});
  } else {
    require(b.status == 500, "status neither 200 nor 500", {request});
    const std::string_view body = text(b.body);
    require(body.starts_with("asset not found: "), "a miss without its text", {request, body});
    require(sanvir::fuzz::valid_utf8(body), "a miss text that is not UTF-8", {request, body});
    bool plain = false;
    for (const auto& [n, v] : b.headers) plain = plain || (n == "Content-Type" && v == "text/plain");
    require(plain, "a miss that is not text/plain", {request});
  }
  return 0;
}
