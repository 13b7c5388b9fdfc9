/*
 * Follows a request address to its response, first through the helpers that tidy the path, decode
 * escapes and choose a content type, then through resolve as a whole. The shipped table shows that
 * unknown paths still get the loading page, and the ResolveTable fixture shows which key is tried
 * when. A table with a damaged entry brings out the error response, and a last test calls resolve
 * from several threads at once. Expected bodies come from the front-end file on disk or from
 * stored streams with known text.
 */
#include "assets/resolve.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets_test_support.hpp"

namespace sanvir {
namespace {

using testing::brotli_stored;
using testing::text_of;
using Bytes = std::vector<std::uint8_t>;

// Has no final slash, so tests can append a path directly, and the empty path gives the bare
// origin.
constexpr std::string_view kOrigin = "sanvr://localhost";

// Gives nullopt for an absent header. A repeated header is reported as a failure, and the last
// value is returned.
std::optional<std::string> header(const AssetResponse& response, std::string_view name) {
  std::optional<std::string> found;
  for (const auto& [n, v] : response.headers) {
    if (n == name) {
      EXPECT_FALSE(found) << "header " << name << " sent twice";
      found = v;
    }
  }
  return found;
}

// Read from disk and not from the table, so the comparison does not rest on the store under test.
// An unreadable file gives no bytes.
Bytes loading_page_file() { return testing::read_file(std::filesystem::path(SANVIR_FRONTEND_DIR) / "index.html"); }

TEST(AssetKey, SplitsAtBothSlashesAndDropsOnlyEmptyAndDotSegments) {
  struct Case {
    std::string_view text, key;
  };
  // The result starts with one "/" and has none at the end, except for the root itself. "a//b\\c/"
  // splits into a, empty, b, empty, c, empty, which leaves "/a/b/c". Only a segment that is
  // exactly "." is dropped: "..", "..." and ".a" are kept as ordinary names.
  const Case cases[] = {
      {"", "/"},
      {"/", "/"},
      {"\\", "/"},
      {".", "/"},
      {"index.html", "/index.html"},
      {"/index.html", "/index.html"},
      {"a/b/c", "/a/b/c"},
      {"a\\b\\c", "/a/b/c"},
      {"a//b\\\\c/", "/a/b/c"},
      {"./a/./b/.", "/a/b"},
      {"..", "/.."},
      {"../a", "/../a"},
      {"a/../b", "/a/../b"},
      {"a\\..\\..\\b", "/a/../../b"},
      {"...", "/..."},
      {".a/b.", "/.a/b."},
      {"a b/%41", "/a b/%41"},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_key(c.text), c.key) << c.text;
}

TEST(PercentDecode, DecodesValidEscapesAndRepairsUtf8) {
  struct Case {
    std::string_view in, out;
  };
  // Replacement goes by the longest valid start of a sequence. E2 82 could still become a
  // character, so the pair gives one mark. C0 can start nothing, and A0 may not follow ED, so
  // those bytes are replaced one by one. In C3 28 the second byte is a plain "(" and survives. A
  // "%" without two hex digits stays as written.
  const Case cases[] = {
      {"%69ndex.html", "index.html"},
      {"%2F%5c", "/\\"},
      {"%2541", "%41"},  // decoded once, not twice
      {"%", "%"},
      {"%4", "%4"},
      {"%zz%4g%g4", "%zz%4g%g4"},
      {"a%", "a%"},
      {"%d8%b3%d9%86", "سن"},
      {"%F0%9F%93%96", "\xF0\x9F\x93\x96"},
      {"%ff", "\uFFFD"},
      {"x%c3", "x\uFFFD"},
      {"%c3%28", "\uFFFD("},
      {"%e2%82", "\uFFFD"},                      // one truncated sequence, one replacement
      {"%e2%82x", "\uFFFDx"},
      {"%c0%af", "\uFFFD\uFFFD"},                // overlong
      {"%ed%a0%80", "\uFFFD\uFFFD\uFFFD"},       // surrogate
      {"%f4%90%80%80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xd8", "\uFFFD"},                        // raw bytes are repaired too
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode_lossy(c.in), c.out) << c.in;
}

TEST(ContentType, ContentFirstThenRequestPathThenKey) {
  struct Case {
    std::string_view content, path, key, type;
  };
  using namespace std::string_view_literals;
  // Rows run in order of precedence. Recognised leading bytes win over any extension, as in the
  // PNG served for a.css. Then the path's extension counts: notes.txt stays text/plain although
  // the key is /index.html. The key's extension comes last, which makes "about" HTML through
  // /about.html. The sv suffix on the RIFF row keeps its zero bytes, which would otherwise end the
  // text early.
  const Case cases[] = {
      {"<!doctype html><p>", "styles/app.css", "/index.html", "text/html"},
      {"<!DOCTYPE HTML>", "x.png", "/x.png", "text/html"},
      {" \t\r\n\f<html lang=ar>", "a", "/a", "text/html"},
      {"\xEF\xBB\xBF<!doctype html>", "a.js", "/a.js", "text/html"},
      {"<!-- note -->", "a", "/a", "text/html"},
      {"<P>hi", "a.txt", "/a.txt", "text/html"},
      {"<pre>x</pre>", "a.txt", "/a.txt", "text/plain"},  // "<p" must end the tag name
      {"<html", "a.css", "/a.css", "text/css"},           // nothing after the tag name: not enough to tell
      {"\x89PNG\r\n\x1A\n....", "a.css", "/a.css", "image/png"},
      {"GIF89a..", "a", "/a", "image/gif"},
      {"%PDF-1.7", "a", "/a", "application/pdf"},
      {"RIFF\x10\0\0\0WEBPVP8 "sv, "a", "/a", "image/webp"},
      {"wOF2....", "a", "/a", "font/woff2"},
      {"body {}", "styles/app.css", "/styles/app.css", "text/css"},
      {"x", "APP.JS", "/APP.JS", "text/javascript"},
      {"{}", "d/data.json", "/d/data.json", "application/json"},
      {"<svg/>", "i.svg", "/i.svg", "image/svg+xml"},
      {"about us", "about", "/about.html", "text/html"},
      {"plain", "notes.txt", "/index.html", "text/plain"},
      {"\x01\x02", "blob", "/blob", "application/octet-stream"},
      {"\x01\x02", "a.b/c", "/a.b/c", "application/octet-stream"},  // a dot in a folder is no extension
  };
  for (const Case& c : cases) {
    const Bytes content(c.content.begin(), c.content.end());
    EXPECT_EQ(content_type_for(content, c.path, c.key), c.type) << c.content << " | " << c.path;
  }
}

// With the shipped table every path on the local origin is the loading page.
TEST(ResolveBuiltin, EveryPathOnTheOriginIsTheLoadingPage) {
  const Bytes page = loading_page_file();
  // An empty page would mean the file could not be read, so the test stops here instead of
  // reporting a mismatch for each path.
  ASSERT_FALSE(page.empty());
  const std::string_view paths[] = {
      "",  "/", "/index.html", "/index", "/about/", "/a/b/c", "/styles/app.css", "/x?y#z", "/?q", "/#top",
      "/%69ndex.html", "/%", "/%zz", "/%e2%82", "/%ff.html", "/\\index.html", "/a\\b\\c", "//index.html",
      "///a//b//", "/./index.html", "/././", "/../index.html", "/../../etc/passwd", "/a/../../..",
      "/logo.png", "/app.js",
  };
  const AssetStore& store = AssetStore::builtin();
  for (std::string_view path : paths) {
    const std::string uri = std::string(kOrigin) + std::string(path);
    const AssetResponse r = resolve(store, kOrigin, uri);
    EXPECT_EQ(r.status, 200) << uri;
    // Holds for "/styles/app.css" and "/logo.png" too, because the type follows the page's own
    // doctype before the requested extension.
    EXPECT_EQ(header(r, "Content-Type"), "text/html") << uri;
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), std::string(kOrigin)) << uri;
    // Together with the two lookups above, this rules out any further header.
    EXPECT_EQ(r.headers.size(), 2u) << uri;
    EXPECT_EQ(r.body, page) << uri;
  }
}

TEST(ResolveBuiltin, WindowsOriginAndUrisOffTheOrigin) {
  const Bytes page = loading_page_file();
  const std::string_view windows = "http://sanvr.localhost";
  for (std::string_view uri : {"http://sanvr.localhost/", "http://sanvr.localhost/a/b?c", "sanvr://localhost/x",
                               "https://sanvir.com/index.html", "", "?x"}) {
    const AssetResponse r = resolve(AssetStore::builtin(), windows, uri);
    EXPECT_EQ(r.status, 200) << uri;
    // The header repeats the configured origin, not the one in the requested address.
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), std::string(windows)) << uri;
    EXPECT_EQ(r.body, page) << uri;
  }
}

// A table of several files shows which key each path reaches.
class ResolveTable : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so the packed bytes must stay above
  // entries_, and entries_ above store_.
  const Bytes home_ = brotli_stored("<!doctype html><title>home</title>");
  const Bytes about_ = brotli_stored("about page");
  const Bytes docs_ = brotli_stored("<!doctype html>docs");
  const Bytes css_ = brotli_stored("body { margin: 0 }");
  const Bytes dotdot_ = brotli_stored("dot-dot key");
  const Bytes notes_ = brotli_stored("plain notes");
  const AssetEntry entries_[6] = {{"/index.html", home_}, {"/about.html", about_},
                                  {"/docs/index.html", docs_}, {"/styles/app.css", css_},
                                  {"/a/../b", dotdot_},  {"/notes.txt", notes_}};
  // Built from the fixture's own table, and so separate from the built-in one.
  const AssetStore store_{entries_};

  // Sends a path through the whole of resolve and checks the body, which shows the key that was
  // reached. Failures are not fatal and name the path, so one test can run many paths.
  void expect(std::string_view path, std::string_view body, std::string_view type) {
    const AssetResponse r = resolve(store_, kOrigin, std::string(kOrigin) + std::string(path));
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_EQ(text_of(r.body), body) << path;
    EXPECT_EQ(header(r, "Content-Type"), std::string(type)) << path;
  }
};

TEST_F(ResolveTable, FallbacksInOrder) {
  expect("", "<!doctype html><title>home</title>", "text/html");
  expect("/about", "about page", "text/html");  // reached through "/about.html"
  expect("/about/", "about page", "text/html");
  expect("/about.html", "about page", "text/html");
  // "/docs" and "/docs.html" are not in the table, so "/docs/index.html" answers. In "/docs/index"
  // below, adding ".html" is already enough.
  expect("/docs", "<!doctype html>docs", "text/html");
  expect("/docs/", "<!doctype html>docs", "text/html");
  expect("/docs/index", "<!doctype html>docs", "text/html");
  expect("/styles/app.css", "body { margin: 0 }", "text/css");
  expect("/notes.txt", "plain notes", "text/plain");
  // The last resort is the home page, and its doctype makes the type text/html despite the .css in
  // the path.
  expect("/missing.css", "<!doctype html><title>home</title>", "text/html");
  expect("/About", "<!doctype html><title>home</title>", "text/html");  // keys are case-sensitive
}

TEST_F(ResolveTable, UntidyPathsReachTheTidyKey) {
  // Escapes are decoded before the path is split, so "%2F" and "%5C" separate segments just like
  // plain slashes. The query and fragment are cut off first and never reach the key.
  for (std::string_view path : {"/styles\\app.css", "//styles//app.css", "/./styles/./app.css", "/styles/app.css/",
                                "/%73tyles%2Fapp.css", "/styles%5Capp.css", "/styles/app.css?v=2#x"}) {
    expect(path, "body { margin: 0 }", "text/css");
  }
}

TEST_F(ResolveTable, DotDotIsComparedNeverResolved) {
  // The table holds this key literally, so the ".." segment simply matches itself. The last
  // segment "b" has no extension and the text has no telling start, hence the octet-stream type.
  expect("/a/../b", "dot-dot key", "application/octet-stream");
  expect("/a/%2e%2e/b", "dot-dot key", "application/octet-stream");
  expect("/b", "<!doctype html><title>home</title>", "text/html");
  // Resolving the ".." would have reached the about page; getting the home page shows that it was
  // not.
  expect("/docs/../about.html", "<!doctype html><title>home</title>", "text/html");
}

// With nothing that decompresses every answer is the error, naming the path as
// it stood after decoding.
TEST(ResolveCorrupt, EveryAnswerIsAssetNotFound) {
  const Bytes good = brotli_stored("<!doctype html>");
  // Drops the closing empty block, so the text is all there but the stream never ends, and the
  // decoder rejects it.
  const Bytes corrupt(good.begin(), good.end() - 1);
  const AssetEntry entries[] = {{"/index.html", corrupt}};
  const AssetStore store(entries);
  struct Case {
    std::string_view uri, path;
  };
  // The named path is what is left after the origin, query and one slash at each end are removed,
  // with escapes decoded. For "/a//" that is "a/". If nothing is left, or the address is off the
  // origin, the name is "index.html". It is not the tidied key: "a\b" keeps its backslash.
  const Case cases[] = {
      {"sanvr://localhost", "index.html"},
      {"sanvr://localhost/", "index.html"},
      {"sanvr://localhost/index.html", "index.html"},
      {"sanvr://localhost/about/", "about"},
      {"sanvr://localhost/a/b/c", "a/b/c"},
      {"sanvr://localhost/x?y#z", "x"},
      {"sanvr://localhost/%69ndex.html", "index.html"},
      {"sanvr://localhost/%zz", "%zz"},
      {"sanvr://localhost/%ff", "\uFFFD"},
      {"sanvr://localhost/a\\b", "a\\b"},
      {"sanvr://localhost//x", "/x"},  // only one leading "/" goes
      {"sanvr://localhost/a//", "a/"},  // only one trailing "/" goes
      {"sanvr://localhost/../x", "../x"},
      {"sanvr://localhostx", "x"},
      {"https://sanvir.com/a", "index.html"},
  };
  for (const Case& c : cases) {
    const AssetResponse r = resolve(store, kOrigin, c.uri);
    EXPECT_EQ(r.status, 500) << c.uri;
    EXPECT_EQ(header(r, "Content-Type"), "text/plain") << c.uri;
    // The error carries the same origin header as a good answer.
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "sanvr://localhost") << c.uri;
    EXPECT_EQ(r.headers.size(), 2u) << c.uri;
    EXPECT_EQ(text_of(r.body), "asset not found: " + std::string(c.path)) << c.uri;
  }
}

TEST(ResolveBuiltin, ConcurrentRequestsEachGetTheWholePage) {
  const Bytes page = loading_page_file();
  const AssetStore& store = AssetStore::builtin();
  constexpr int kThreads = 8, kRequests = 200;
  // One slot per thread, so the counts need no lock; separate int elements may be written at the
  // same time.
  std::vector<int> good(kThreads, 0);
  {
    // The threads join when this vector is destroyed at the end of the block, so the counts are
    // final before they are read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // t is captured by value because the loop goes on changing it; the rest is shared by
      // reference and outlives the threads.
      threads.emplace_back([&, t] {
        for (int i = 0; i < kRequests; ++i) {
          // Alternates the root with a path that has to fall back to the home page, so both routes
          // overlap.
          const AssetResponse r = resolve(store, kOrigin, i % 2 ? "sanvr://localhost/" : "sanvr://localhost/a/b");
          if (r.status == 200 && r.body == page) ++good[t];
        }
      });
    }
  }
  // Checked after the join, with a full count of 200 required from each thread; one wrong status
  // or body lowers it.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(good[t], kRequests) << "thread " << t;
}

}  // namespace
}  // namespace sanvir
