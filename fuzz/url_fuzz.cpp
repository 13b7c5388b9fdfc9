// libFuzzer target for the URL parser. The bytes before the first NUL are the
// input; the bytes after it, when there is a NUL, are a base URL.
//
// Besides not crashing, every URL that parses must serialise to text that
// parses back to the very same serialisation, and its getters must agree with
// that serialisation. The parser's shortcut for common URLs must give the
// record its state machine gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "url/shortcut.hpp"
#include "url/url.hpp"

using sanvir::url::Url;

namespace {

[[noreturn]] void fail(const char* what, std::string_view a, std::string_view b) {
  std::fprintf(stderr, "%s\n  first:  %.*s\n  second: %.*s\n", what, static_cast<int>(a.size()), a.data(),
               static_cast<int>(b.size()), b.data());
  std::abort();
}

void check(const Url& url) {
  const std::string_view href = url.href();
  const auto again = Url::parse(href);
  if (!again) fail("serialisation does not parse", href, "");
  if (again->href() != href) fail("re-parse changes the serialisation", href, again->href());
  if (href.substr(0, url.protocol().size()) != url.protocol()) fail("protocol is not the start of href", href, url.protocol());
  if (url.has_host() && href.find(url.host()) == std::string_view::npos) fail("host not in href", href, url.host());
  if (href.find(url.pathname()) == std::string_view::npos) fail("pathname not in href", href, url.pathname());
  if (!url.search().empty() && url.search()[0] != '?') fail("search without ?", href, url.search());
  if (!url.hash().empty() && url.hash()[0] != '#') fail("hash without #", href, url.hash());
  (void)url.origin();
  (void)url.username();
  (void)url.password();
  (void)url.port();
}

// Both ways of parsing agree on success and on every getter.
void compare(std::string_view input, const Url* base) {
  const auto a = Url::parse(input, base);
  const auto b = sanvir::url::detail::parse_by_state_machine(input, base);
  if (a.has_value() != b.has_value()) fail("shortcut and state machine disagree on failure", input, a ? a->href() : b->href());
  if (!a) return;
  const std::string_view pairs[][2] = {
      {a->href(), b->href()},         {a->protocol(), b->protocol()}, {a->username(), b->username()},
      {a->password(), b->password()}, {a->host(), b->host()},         {a->hostname(), b->hostname()},
      {a->port(), b->port()},         {a->pathname(), b->pathname()}, {a->search(), b->search()},
      {a->hash(), b->hash()}};
  for (const auto& p : pairs)
    if (p[0] != p[1]) fail("shortcut and state machine disagree", p[0], p[1]);
  if (a->host_kind() != b->host_kind() || a->has_opaque_path() != b->has_opaque_path())
    fail("shortcut and state machine disagree on the host kind or path", a->href(), b->href());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = all.find('\0');
  const std::string_view input = all.substr(0, nul);
  if (const auto url = Url::parse(input)) check(*url);
  compare(input, nullptr);
  if (nul != std::string_view::npos) {
    if (const auto base = Url::parse(all.substr(nul + 1))) {
      check(*base);
      if (const auto url = Url::parse(input, &*base)) check(*url);
      compare(input, &*base);
    }
  }
  return 0;
}
