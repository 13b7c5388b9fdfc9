/*
 * Turns a request URI into a file from the asset store, with a status, headers and body. The URI
 * is cut down to a decoded path, the path is expanded into a short list of table keys, and the
 * first key the store can deliver wins. The content type is then settled from the bytes first and
 * from names second. Since the front page is the last key tried, an unknown path is answered with
 * it and status 200, and the error answer is left for a store that cannot deliver even that.
 */
#include "assets/resolve.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "support/ascii.hpp"
#include "url/percent.hpp"
#include "url/utf8.hpp"

namespace sanvir {

namespace {

bool starts_with_bytes(std::span<const std::uint8_t> data, std::string_view prefix) {
  return data.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), data.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// HTML is recognised the way browsers sniff an unlabelled resource: after white
// space, one of the usual opening tags, case-insensitive, closed by a space or ">".
bool looks_like_html(std::span<const std::uint8_t> data) {
  // Tags are written in lower case because only the content's byte is lowered in the comparison
  // below. "<b" does not swallow "<body": the byte after the tag has to be a space or ">", so each
  // longer name needs its own entry.
  static constexpr std::array<std::string_view, 17> kTags = {
      "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div", "<font", "<table",
      "<a",             "<style", "<title", "<b",    "<body",   "<br", "<p",  "<!--"};
  if (starts_with_bytes(data, "\xEF\xBB\xBF")) data = data.subspan(3);
  std::size_t i = 0;
  while (i < data.size() && (data[i] == 0x09 || data[i] == 0x0A || data[i] == 0x0C || data[i] == 0x0D ||
                             data[i] == 0x20)) {
    ++i;
  }
  data = data.subspan(i);
  for (std::string_view tag : kTags) {
    // A tag that ends exactly at the end of the data has no closing byte to check, and the read of
    // data[tag.size()] below would run past the end.
    if (data.size() <= tag.size()) continue;
    const bool same = std::equal(tag.begin(), tag.end(), data.begin(), [](char t, std::uint8_t b) {
      return t == ascii_lower(static_cast<char>(b));
    });
    const std::uint8_t next = data[tag.size()];
    if (same && (next == 0x20 || next == 0x3E)) return true;
  }
  return false;
}

std::optional<std::string_view> sniff(std::span<const std::uint8_t> data) {
  struct Signature {
    std::string_view magic;
    std::string_view type;
  };
  // The two signatures with zero bytes give their length, since a view made from a plain literal
  // would stop at the first zero. "\x00" and "asm" are separate literals because the "a" would
  // otherwise be read as another hex digit.
  static constexpr std::array<Signature, 10> kSignatures = {{
      {"\x89PNG\r\n\x1A\n", "image/png"},
      {"GIF87a", "image/gif"},
      {"GIF89a", "image/gif"},
      {"\xFF\xD8\xFF", "image/jpeg"},
      {std::string_view("\x00\x00\x01\x00", 4), "image/x-icon"},
      {"%PDF-", "application/pdf"},
      {"wOFF", "font/woff"},
      {"wOF2", "font/woff2"},
      {std::string_view("\x00" "asm", 4), "application/wasm"},
      {"<?xml", "text/xml"},
  }};
  if (looks_like_html(data)) return "text/html";
  for (const Signature& s : kSignatures) {
    if (starts_with_bytes(data, s.magic)) return s.type;
  }
  // A WebP file has four size bytes between "RIFF" and "WEBPVP", so the two parts are compared at
  // offsets 0 and 8, and 14 bytes is the least that holds both.
  if (data.size() >= 14 && starts_with_bytes(data, "RIFF") && starts_with_bytes(data.subspan(8), "WEBPVP")) {
    return "image/webp";
  }
  return std::nullopt;
}

std::optional<std::string_view> type_for_extension(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes = {{
      {"html", "text/html"},           {"htm", "text/html"},        {"css", "text/css"},
      {"js", "text/javascript"},       {"mjs", "text/javascript"},  {"json", "application/json"},
      {"map", "application/json"},     {"txt", "text/plain"},       {"xml", "text/xml"},
      {"svg", "image/svg+xml"},        {"png", "image/png"},        {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},          {"gif", "image/gif"},        {"webp", "image/webp"},
      {"ico", "image/x-icon"},         {"woff", "font/woff"},       {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},             {"otf", "font/otf"},         {"wasm", "application/wasm"},
      {"pdf", "application/pdf"},
  }};
  // Only the last segment is searched for a dot, so "v1.2/readme" has no extension, while
  // "lib/app.min.JS" gives "js".
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), ascii_lower);
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return std::nullopt;
}

}  // namespace

std::string asset_key(std::string_view text) {
  std::string key;
  std::size_t start = 0;
  // The bound includes text.size() so that an empty text still makes one pass; the last segment
  // sets start to size + 1, which ends the loop. "a//b/./c" becomes "/a/b/c", and "" becomes "/".
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view segment = text.substr(start, end - start);
    if (!segment.empty() && segment != ".") {
      key += '/';
      key += segment;
    }
    start = end + 1;
  }
  return key.empty() ? std::string("/") : key;
}

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  // Decoding comes before the UTF-8 repair because one character may span several escapes:
  // "%C3%A9" is valid only once both bytes stand side by side.
  url::detail::percent_decode(text, bytes);
  std::string out;
  url::detail::replace_invalid_utf8(bytes, out);
  return out;
}

std::string content_type_for(std::span<const std::uint8_t> content, std::string_view path, std::string_view key) {
  if (auto type = sniff(content)) return std::string(*type);
  if (auto type = type_for_extension(path)) return std::string(*type);
  // The key helps when the request named no extension: "about" answered by "/about.html" gets its
  // type here if the bytes did not tell.
  if (auto type = type_for_extension(key)) return std::string(*type);
  return "application/octet-stream";
}

AssetResponse resolve(const AssetStore& store, std::string_view local_origin, std::string_view request_uri) {
  const std::string_view uri = request_uri.substr(0, request_uri.find_first_of("?#"));

  std::string_view raw_path;
  // A URI that is just the origin, or does not start with it, leaves the raw path empty and so
  // asks for "index.html".
  if (uri.size() > local_origin.size() && uri.starts_with(local_origin)) raw_path = uri.substr(local_origin.size());

  AssetResponse response;
  response.status = 200;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(local_origin));

  if (raw_path.ends_with('/')) raw_path.remove_suffix(1);
  std::string path = percent_decode_lossy(raw_path);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  // Order decides which file wins: "docs" tries "/docs", "/docs.html", "/docs/index.html" and then
  // "/index.html".
  const std::array<std::string, 4> candidates = {asset_key(path), asset_key(path + ".html"),
                                                 asset_key(path + "/index.html"), asset_key("index.html")};
  for (const std::string& key : candidates) {
    auto content = store.get(key);
    if (!content) continue;
    // HTML goes out byte for byte: no content-security policy is ever injected.
    response.headers.emplace_back("Content-Type", content_type_for(*content, path, key));
    response.body = std::move(*content);
    return response;
  }

  response.status = 500;
  // Assigning the whole list replaces the header added above, so the origin header is not sent
  // twice.
  response.headers = {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", std::string(local_origin)}};
  const std::string text = "asset not found: " + path;
  response.body.assign(text.begin(), text.end());
  return response;
}

}  // namespace sanvir
