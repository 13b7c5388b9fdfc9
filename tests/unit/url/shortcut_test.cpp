// The parser's shortcut for common URLs against its full state machine: for
// inputs at the edges of what the shortcut takes (and a little past them) the
// record must be exactly what the state machine builds, and right.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "url/shortcut.hpp"
#include "url/url.hpp"

namespace {

using sanvir::url::HostKind;
using sanvir::url::Url;
using sanvir::url::detail::parse_by_state_machine;

// Empty when both parses agree on everything a reader of the record can see.
std::string difference(const std::optional<Url>& a, const std::optional<Url>& b) {
  if (!a || !b) return a.has_value() == b.has_value() ? "" : (a ? "only the shortcut parses" : "only the state machine parses");
  std::string out;
  auto cmp = [&out](const char* what, std::string_view x, std::string_view y) {
    if (x != y) out += std::string(what) + ": \"" + std::string(x) + "\" vs \"" + std::string(y) + "\"; ";
  };
  cmp("href", a->href(), b->href());
  cmp("protocol", a->protocol(), b->protocol());
  cmp("username", a->username(), b->username());
  cmp("password", a->password(), b->password());
  cmp("host", a->host(), b->host());
  cmp("hostname", a->hostname(), b->hostname());
  cmp("port", a->port(), b->port());
  cmp("pathname", a->pathname(), b->pathname());
  cmp("search", a->search(), b->search());
  cmp("hash", a->hash(), b->hash());
  cmp("origin", a->origin(), b->origin());
  if (a->host_kind() != b->host_kind()) out += "host kind; ";
  if (a->has_opaque_path() != b->has_opaque_path()) out += "opaque path; ";
  return out;
}

struct Case {
  const char* input;
  const char* href;  // nullptr: parsing fails
  const char* hostname = "";
  const char* port = "";
  const char* pathname = "";
  const char* search = "";
  const char* hash = "";
};

const Case kCases[] = {
    // What the shortcut writes itself: case, ports, a missing path.
    {"http://example.com/a/b?c=d#e", "http://example.com/a/b?c=d#e", "example.com", "", "/a/b", "?c=d", "#e"},
    {"HtTpS://ExAmPle.COM/Mixed/Case?Q=V#F", "https://example.com/Mixed/Case?Q=V#F", "example.com", "", "/Mixed/Case", "?Q=V", "#F"},
    {"ws://a", "ws://a/", "a", "", "/"},
    {"wss://a:443", "wss://a/", "a", "", "/"},
    {"ftp://files.example:21/pub", "ftp://files.example/pub", "files.example", "", "/pub"},
    {"http://example.com:/x", "http://example.com/x", "example.com", "", "/x"},
    {"http://example.com:", "http://example.com/", "example.com", "", "/"},
    {"http://example.com:8080", "http://example.com:8080/", "example.com", "8080", "/"},
    {"http://example.com:8080?q", "http://example.com:8080/?q", "example.com", "8080", "/", "?q"},
    {"http://example.com:80#f", "http://example.com/#f", "example.com", "", "/", "", "#f"},
    {"https://example.com?", "https://example.com/?", "example.com", "", "/"},
    {"https://example.com#", "https://example.com/#", "example.com", "", "/"},
    {"https://example.com/?a#b?c#d", "https://example.com/?a#b?c#d", "example.com", "", "/", "?a", "#b?c#d"},
    {"https://example.com/#?x", "https://example.com/#?x", "example.com", "", "/", "", "#?x"},
    {"http://example.com:00080/", "http://example.com/", "example.com", "", "/"},
    {"http://example.com:065535/", "http://example.com:65535/", "example.com", "65535", "/"},
    {"http://example.com:65536/", nullptr},
    {"http://example.com:99999999999/", nullptr},
    {"http://example.com:8o/", nullptr},
    {"https://a.b-c_d~e!$&()*+,;=.example/", "https://a.b-c_d~e!$&()*+,;=.example/", "a.b-c_d~e!$&()*+,;=.example", "", "/"},
    // Names that end in a number are IPv4 addresses or failures.
    {"http://192.168.0.1/", "http://192.168.0.1/", "192.168.0.1", "", "/"},
    {"http://0x7F.1/", "http://127.0.0.1/", "127.0.0.1", "", "/"},
    {"http://example.123/", nullptr},
    {"http://example.0x/", nullptr},
    {"http://123.example./", "http://123.example./", "123.example.", "", "/"},
    {"http://1.2.3.4./", "http://1.2.3.4/", "1.2.3.4", "", "/"},
    {"http://example.com../", "http://example.com../", "example.com..", "", "/"},
    // Dot segments, raw or escaped, are resolved; look-alike segments stay.
    {"http://example.com/a/./b/../c", "http://example.com/a/c", "example.com", "", "/a/c"},
    {"http://example.com/a/%2E/b/%2e%2E/c?x", "http://example.com/a/c?x", "example.com", "", "/a/c", "?x"},
    {"http://example.com/a/..", "http://example.com/", "example.com", "", "/"},
    {"http://example.com/.well-known/x", "http://example.com/.well-known/x", "example.com", "", "/.well-known/x"},
    {"http://example.com/a/...", "http://example.com/a/...", "example.com", "", "/a/..."},
    {"http://example.com/%41%2F/x", "http://example.com/%41%2F/x", "example.com", "", "/%41%2F/x"},
    {"http://example.com/a?/../b", "http://example.com/a?/../b", "example.com", "", "/a", "?/../b"},
    {"http://example.com/a#/./b", "http://example.com/a#/./b", "example.com", "", "/a", "", "#/./b"},
    // A "/" that ends one block of sixteen path bytes and a "." that starts the next.
    {"http://example.com/0123456789abcd/./x", "http://example.com/0123456789abcd/x", "example.com", "", "/0123456789abcd/x"},
    {"http://example.com/0123456789abcd/..", "http://example.com/", "example.com", "", "/"},
    {"ws://a/./b", "ws://a/b", "a", "", "/b"},
    {"ws://A:0/b/%2e.", "ws://a:0/", "a", "0", "/"},
    // What it hands on: encodings, credentials, escapes and odd bytes.
    {"http://example.com/a b", "http://example.com/a%20b", "example.com", "", "/a%20b"},
    {"http://example.com/{x}^`?'\"<>#`", "http://example.com/%7Bx%7D%5E%60?%27%22%3C%3E#%60", "example.com", "",
     "/%7Bx%7D%5E%60", "?%27%22%3C%3E", "#%60"},
    {"http://example.com/\xC3\xA9", "http://example.com/%C3%A9", "example.com", "", "/%C3%A9"},
    {" http://example.com/\t", "http://example.com/", "example.com", "", "/"},
    {"http://exa\nmple.com/", "http://example.com/", "example.com", "", "/"},
    {"http:\\\\example.com\\a", "http://example.com/a", "example.com", "", "/a"},
    {"http:example.com/a", "http://example.com/a", "example.com", "", "/a"},
    {"http:///example.com/", "http://example.com/", "example.com", "", "/"},
    {"http://user:pass@example.com/", "http://user:pass@example.com/", "example.com", "", "/"},
    {"http://ex%41mple.com/", "http://example.com/", "example.com", "", "/"},
    {"http://[::1]:8080/", "http://[::1]:8080/", "[::1]", "8080", "/"},
    {"http://exa|mple.com/", nullptr},
    {"http://example.com]/", nullptr},
    {"http:///", nullptr},
    {"http://:80/", nullptr},
    {"file://host/share", "file://host/share", "host", "", "/share"},
    {"httpx://Host/p", "httpx://Host/p", "Host", "", "/p"},
    {"xhttp://Host", "xhttp://Host", "Host", "", ""},
    {"ws:", nullptr},
};

TEST(UrlShortcut, TableMatchesStateMachineAndExpectations) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    const auto fast = Url::parse(c.input);
    const auto slow = parse_by_state_machine(c.input);
    EXPECT_EQ(difference(fast, slow), "");
    if (!c.href) {
      EXPECT_FALSE(fast.has_value()) << fast->href();
      continue;
    }
    ASSERT_TRUE(fast.has_value());
    EXPECT_EQ(fast->href(), c.href);
    EXPECT_EQ(fast->hostname(), c.hostname);
    EXPECT_EQ(fast->port(), c.port);
    EXPECT_EQ(fast->pathname(), c.pathname);
    EXPECT_EQ(fast->search(), c.search);
    EXPECT_EQ(fast->hash(), c.hash);
  }
}

// A base never changes what an absolute "scheme://" URL means, shortcut or not.
TEST(UrlShortcut, BaseDoesNotMatterForAbsoluteUrls) {
  const auto base = Url::parse("https://base.example/dir/file?q#f");
  ASSERT_TRUE(base.has_value());
  for (const char* input : {"https://example.com/a", "http://example.com", "HTTPS://X.Y:443/p?q#f"}) {
    SCOPED_TRACE(input);
    EXPECT_EQ(difference(Url::parse(input, &*base), parse_by_state_machine(input, &*base)), "");
    EXPECT_EQ(difference(Url::parse(input, &*base), Url::parse(input)), "");
  }
}

std::optional<std::string> read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every line of the URL corpus: real-world shapes the table cannot foresee.
TEST(UrlShortcut, CorpusMatchesStateMachine) {
  const auto text = read(std::string(SANVIR_SHARED_DIR) + "/corpus/kasztp.txt");
  if (!text) GTEST_SKIP() << "no corpus/kasztp.txt under " SANVIR_SHARED_DIR "; skipped";
  std::vector<std::string> mismatches;
  std::size_t lines = 0;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    ++lines;
    const std::string d = difference(Url::parse(line), parse_by_state_machine(line));
    if (!d.empty() && mismatches.size() < 20) mismatches.push_back(line + "  " + d);
  }
  EXPECT_GT(lines, 1000u);
  std::string all;
  for (const auto& m : mismatches) all += m + "\n";
  EXPECT_TRUE(mismatches.empty()) << all;
}

}  // namespace
