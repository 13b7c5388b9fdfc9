/*
 * Looks up front-end files in a map of compressed bytes and unpacks them for the caller. The map
 * holds views only, so the one buffer a lookup fills is the decompressed output, which the caller
 * owns. An absent key and a damaged stream give the same empty result.
 */
#include "assets/asset_store.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace sanvir {

AssetStore::AssetStore(std::span<const AssetEntry> entries) {
  for (const AssetEntry& entry : entries) entries_.try_emplace(entry.key, entry.content);
}

const AssetStore& AssetStore::builtin() {
  static const AssetStore store(builtin_asset_entries());
  return store;
}

std::optional<std::vector<std::uint8_t>> AssetStore::get(std::string_view key) const {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return brotli_decompress(it->second);
}

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed) {
  struct Destroy {
    void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
  };
  const std::unique_ptr<BrotliDecoderState, Destroy> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::vector<std::uint8_t> out(compressed.size());
  std::size_t produced = 0;
  const std::uint8_t* next_in = compressed.data();
  std::size_t available_in = compressed.size();
  for (;;) {
    // Worked out again on each pass, because a resize may move the buffer and leave the previous
    // output pointer dangling.
    std::uint8_t* next_out = out.data() + produced;
    std::size_t available_out = out.size() - produced;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                                     &available_out, &next_out, nullptr);
    produced = static_cast<std::size_t>(next_out - out.data());
    switch (result) {
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // Doubling keeps regrowths few, and the floor of 64 helps tiny inputs: a 10-byte buffer
        // grows to 64, then 128, while a 100-byte one grows to 200, then 400.
        out.resize(std::max<std::size_t>(out.size() * 2, 64));
        continue;
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean this is not one Brotli file.
        if (available_in != 0) return std::nullopt;
        out.resize(produced);
        return out;
      // The whole input was offered at once, so a request for more cannot be met. Empty input ends
      // here too.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace sanvir
