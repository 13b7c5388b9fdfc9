// The built-in front-end files by key, kept Brotli-compressed and decompressed
// afresh on every lookup. Immutable once made, so any number of threads may read
// one store at the same time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/asset_table.hpp"

namespace sanvir {

class AssetStore {
 public:
  // Views `entries`; their keys and bytes must outlive the store (the generated
  // table lives in static storage). A repeated key keeps its first entry.
  explicit AssetStore(std::span<const AssetEntry> entries);

  // The table generated from the front-end folder; one instance for the process.
  static const AssetStore& builtin();

  // The decompressed file for exactly this key, or nothing when the key is absent
  // or its bytes are not a whole, valid Brotli stream.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

  std::size_t size() const { return entries_.size(); }

 private:
  std::map<std::string_view, std::span<const std::uint8_t>, std::less<>> entries_;
};

// Decompresses one complete Brotli stream. The output buffer starts at the
// compressed size and grows as the decoder asks for room.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace sanvir
