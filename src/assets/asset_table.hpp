// One entry of a built-in asset table: a key and its Brotli-compressed bytes.
// The generated table (tools/assetgen) is an array of these in static storage.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sanvir {

struct AssetEntry {
  std::string_view key;                  // "/" + path in the front-end folder
  std::span<const std::uint8_t> content;  // Brotli stream
};

// The table generated from the front-end folder at build time.
std::span<const AssetEntry> builtin_asset_entries();

}  // namespace sanvir
