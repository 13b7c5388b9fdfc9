// Answers requests for the application's local origin from the asset table.
// Every request is answered on its own (no state, no cache), so hosts may call
// resolve() from any thread, several at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_store.hpp"

namespace sanvir {

struct AssetResponse {
  std::uint16_t status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// `request_uri` is the full URI the engine asked for; `local_origin` is the origin
// as the web view presents it to pages, scheme "://" host with no trailing "/"
// ("sanvr://localhost" under WebKitGTK, "http://sanvr.localhost" under WebView2).
// Method, headers and body of the request play no part.
AssetResponse resolve(const AssetStore& store, std::string_view local_origin, std::string_view request_uri);

// The table key of a path text: "/" + its segments joined by "/", where the text
// is split at "/" and "\" and empty and "." segments are dropped. ".." stays as
// it is: keys are only ever compared, never opened as files.
std::string asset_key(std::string_view text);

// Percent-decodes `text` ("%" + two hex digits; any other "%" stays as it is) and
// replaces byte sequences that are not valid UTF-8 with U+FFFD.
std::string percent_decode_lossy(std::string_view text);

// The content type of an answer: from the content's first bytes when they name
// the format, else from the extension of `path`, else of `key`.
std::string content_type_for(std::span<const std::uint8_t> content, std::string_view path, std::string_view key);

}  // namespace sanvir
