// libFuzzer target for the invoke key's Z85 coding. The input is taken both as
// bytes to encode and as text to decode:
//   - encoding succeeds exactly for sizes that are a multiple of 4, gives five
//     alphabet characters per four bytes, and decodes back to the same bytes;
//   - decoding succeeds exactly for text made of whole groups of five alphabet
//     characters whose value fits in 32 bits, and then encodes back to the text.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "bridge/invoke_key.hpp"
#include "fuzz_support.hpp"

namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Whether `text` is a Z85 text, judged group by group without the decoder.
bool decodable(std::string_view text) {
  if (text.size() % 5 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 5) {
    unsigned long long value = 0;
    for (std::size_t j = 0; j < 5; ++j) {
      const std::size_t digit = kAlphabet.find(text[i + j]);
      if (digit == std::string_view::npos) return false;
      value = value * 85 + digit;
    }
    if (value > 0xFFFFFFFFull) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sanvir::fuzz;
  const std::string_view text = as_text(data, size);

  const auto encoded = sanvir::z85_encode(std::span(data, size));
  require(encoded.has_value() == (size % 4 == 0), "encoding succeeds exactly for whole 4-byte words", {text});
  if (encoded) {
    require(encoded->size() == size / 4 * 5, "five characters per word", {*encoded});
    require(encoded->find_first_not_of(kAlphabet) == std::string::npos, "only alphabet characters", {*encoded});
    const auto back = sanvir::z85_decode(*encoded);
    require(back && std::equal(back->begin(), back->end(), data, data + size) && back->size() == size,
            "decode(encode(bytes)) gives the bytes back", {text, *encoded});
  }

  const auto decoded = sanvir::z85_decode(text);
  require(decoded.has_value() == decodable(text), decoded ? "decodes a text that is not Z85" : "refuses a Z85 text",
          {text});
  if (decoded) {
    const auto again = sanvir::z85_encode(*decoded);
    require(again && *again == text, "encode(decode(text)) gives the text back", {text});
  }
  return 0;
}
