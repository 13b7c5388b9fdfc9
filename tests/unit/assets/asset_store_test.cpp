/*
 * Checks the path from packed bytes to served content: the Brotli decoder first, then lookups in
 * small hand-made tables, then the table built into the program. The hand-made streams come from
 * brotli_stored, whose known byte layout lets a test damage one exact spot. The built-in table is
 * compared with the front-end folder on disk, so a table that no longer matches the folder fails
 * here.
 */
#include "assets/asset_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets_test_support.hpp"

namespace sanvir {
namespace {

using testing::brotli_stored;
using testing::text_of;
using Bytes = std::vector<std::uint8_t>;

// The shared reader returns no bytes for a missing file, just as for an empty one; the check tells
// the two apart.
Bytes read_file(const std::filesystem::path& path) {
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  return testing::read_file(path);
}

TEST(BrotliDecompress, StoredStreamsDecode) {
  // The empty text takes the one-byte stream, while "x" is the shortest stored block, with a
  // length field of 0.
  for (std::string_view text : {std::string_view(""), std::string_view("x"), std::string_view("hello, table")}) {
    const Bytes packed = brotli_stored(text);
    const auto out = brotli_decompress(packed);
    ASSERT_TRUE(out) << text;
    EXPECT_EQ(text_of(*out), text);
  }
  const std::string big(40000, 'z');  // far beyond the starting buffer
  const auto out = brotli_decompress(brotli_stored(big));
  ASSERT_TRUE(out);
  EXPECT_EQ(text_of(*out), big);
}

TEST(BrotliDecompress, BrokenStreamsAreAbsent) {
  const Bytes good = brotli_stored("some asset text");
  // Removes the closing block and the last two text bytes, so the header promises more text than
  // follows.
  const Bytes truncated(good.begin(), good.end() - 3);
  Bytes trailing = good;
  trailing.push_back(0x00);
  Bytes bad_padding = good;
  // Byte 2 holds header bits 16 to 23: four length bits, the uncompressed flag at bit 20, then
  // three padding bits. 0x80 sets the last of these.
  bad_padding[2] |= 0x80;  // the padding bits after the header must be zero
  const Bytes reserved_window = {0x11};  // window bits 0b0010001: a reserved value
  for (const Bytes& bytes : {Bytes{}, truncated, trailing, bad_padding, reserved_window}) {
    EXPECT_FALSE(brotli_decompress(bytes)) << bytes.size() << " bytes";
  }
}

TEST(AssetStore, KeysMatchByteForByte) {
  const Bytes page = brotli_stored("page");
  const AssetEntry entries[] = {{"/index.html", page}};
  const AssetStore store(entries);
  ASSERT_TRUE(store.get("/index.html"));
  EXPECT_EQ(text_of(*store.get("/index.html")), "page");
  for (std::string_view key : {"index.html", "/Index.html", "/index.html/", "//index.html", "/index.htm", ""}) {
    EXPECT_FALSE(store.get(key)) << key;
  }
  // The key is 11 characters, so length 12 takes in the zero byte. Without the explicit length the
  // text would end before it and match.
  EXPECT_FALSE(store.get(std::string_view("/index.html\0", 12)));
}

TEST(AssetStore, EveryLookupIsAFreshCopy) {
  const Bytes page = brotli_stored("page");
  const AssetEntry entries[] = {{"/a", page}};
  const AssetStore store(entries);
  auto first = store.get("/a");
  ASSERT_TRUE(first);
  (*first)[0] = 'X';
  EXPECT_EQ(text_of(*store.get("/a")), "page");
}

TEST(AssetStore, CorruptEntryIsAbsentAndLeavesOthersAlone) {
  const Bytes good = brotli_stored("fine");
  const Bytes corrupt = {0xDE, 0xAD, 0xBE, 0xEF};
  // Three entries but two distinct keys, hence size 2. The later sound "/bad" does not stand in
  // for the corrupt first one.
  const AssetEntry entries[] = {{"/bad", corrupt}, {"/good", good}, {"/bad", good}};
  const AssetStore store(entries);
  EXPECT_EQ(store.size(), 2u);
  EXPECT_FALSE(store.get("/bad"));  // the first of a repeated key wins
  ASSERT_TRUE(store.get("/good"));
  EXPECT_EQ(text_of(*store.get("/good")), "fine");
}

// The generated table holds exactly the front-end folder, each file unchanged.
TEST(BuiltinAssets, RoundTripEveryFrontendFile) {
  const std::filesystem::path dir = SANVIR_FRONTEND_DIR;
  const AssetStore& store = AssetStore::builtin();
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::string key = "/";
    // generic_string writes forward slashes on each platform, so a file a/b.css in the folder
    // gives the key "/a/b.css".
    key += entry.path().lexically_relative(dir).generic_string();
    const auto content = store.get(key);
    ASSERT_TRUE(content) << key;
    EXPECT_EQ(*content, read_file(entry.path())) << key;
  }
  EXPECT_GT(files, 0u);
  // The loop finds files missing from the table; only this count finds table entries that have no
  // file.
  EXPECT_EQ(store.size(), files);
}

TEST(BuiltinAssets, EntriesAreCompressed) {
  for (const AssetEntry& entry : builtin_asset_entries()) {
    const auto content = AssetStore::builtin().get(entry.key);
    ASSERT_TRUE(content) << entry.key;
    // Very small files may not shrink, because the stream's own overhead can outweigh the saving.
    if (content->size() > 256) {
      EXPECT_LT(entry.content.size(), content->size()) << entry.key;
    }
  }
}

}  // namespace
}  // namespace sanvir
