// The basic URL parser as one pass over the input. Components are gathered in
// per-thread scratch strings (their capacity is kept, so a parse allocates
// nothing there once warm) and then written once into the record's buffer.
// Runs of bytes inside a component are scanned and copied in bulk; only the
// delimiters take the state machine's individual steps.
#include "url/url.hpp"

#include <charconv>
#include <cstring>

#include "support/ascii.hpp"
#include "url/host.hpp"
#include "url/percent.hpp"
#include "url/scan.hpp"
#include "url/shortcut.hpp"
#include "url/utf8.hpp"

namespace sanvir::url {

using namespace detail;

namespace {

enum class Scheme : std::uint8_t { Other, Http, Https, Ws, Wss, Ftp, File };

Scheme classify(std::string_view s) {
  auto is = [s](std::string_view name) { return std::memcmp(s.data(), name.data(), name.size()) == 0; };
  switch (s.size()) {
    case 2: return is("ws") ? Scheme::Ws : Scheme::Other;
    case 3: return is("wss") ? Scheme::Wss : is("ftp") ? Scheme::Ftp : Scheme::Other;
    case 4: return is("http") ? Scheme::Http : is("file") ? Scheme::File : Scheme::Other;
    case 5: return is("https") ? Scheme::Https : Scheme::Other;
    default: return Scheme::Other;
  }
}

int default_port(Scheme s) {
  switch (s) {
    case Scheme::Http:
    case Scheme::Ws: return 80;
    case Scheme::Https:
    case Scheme::Wss: return 443;
    case Scheme::Ftp: return 21;
    default: return -1;
  }
}

// The states of the basic URL parser, each named after its section of the URL
// Standard (https://url.spec.whatwg.org/#concept-basic-url-parser); the case that
// runs a state below links that section.
enum class State : std::uint8_t {
  SchemeStart,                    // with the scheme state, which it runs in the same step
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,                           // the host state and the hostname state
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
  Done,                           // not the Standard's: the input is used up and the record complete
};


constexpr ByteSet make_scheme_chars() {
  ByteSet s{};
  for (int c = 0; c < 256; ++c)
    s[c] = is_ascii_alpha(static_cast<char>(c)) || is_ascii_digit(static_cast<char>(c)) || c == '+' ||
           c == '-' || c == '.';
  return s;
}
constexpr ByteSet kSchemeChars = make_scheme_chars();

// Bytes that end a bulk scan: the delimiters of the current state (with "\\"
// only for special schemes), plus whatever else that state must look at.
constexpr ByteSet make_stops(std::string_view chars, bool special, ByteSet also = {}) {
  ByteSet s = with(also, chars);
  if (special) s['\\'] = true;
  return s;
}
constexpr ByteSet kAuthorityStops[2] = {make_stops("/?#@:[", false), make_stops("/?#@:[", true)};
// A special URL's authority is scanned once: the stops end the runs, and the
// other bytes' domain classes are gathered on the way, so a plain host needs
// no second look.
constexpr std::uint8_t kAuthorityStop = 0x80;
constexpr std::array<std::uint8_t, 256> make_authority_classes() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = kAuthorityStops[1][c] ? kAuthorityStop : kDomainByte[c];
  return t;
}
constexpr std::array<std::uint8_t, 256> kAuthorityClasses = make_authority_classes();
constexpr ByteSet kHostStops[2] = {make_stops("/?#:[", false), make_stops("/?#:[", true)};
constexpr ByteSet kPathStops[2] = {make_stops("/?#", false, kPathSet), make_stops("/?#", true, kPathSet)};
constexpr ByteSet kQueryStops[2] = {make_stops("#", false, kQuerySet), make_stops("#", false, kSpecialQuerySet)};

// Scans 8 bytes at a time for anything the clean-up step has to handle.
struct InputTraits {
  bool non_ascii = false, tab_or_newline = false;
};
InputTraits scan_input(std::string_view in) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  std::uint64_t high = 0, low = 0;
  std::size_t i = 0;
  for (; i + 8 <= in.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, in.data() + i, 8);
    high |= w;
    low |= (w - kOnes * 0x0E) & ~w;  // high bit set where a byte is below 0x0E
  }
  InputTraits t;
  t.non_ascii = (high & kHigh) != 0;
  bool maybe_tab = (low & kHigh) != 0;
  if (i < in.size() && in.size() >= 8) {
    // The last, partial word: re-read the final 8 bytes instead.
    std::uint64_t w;
    std::memcpy(&w, in.data() + in.size() - 8, 8);
    t.non_ascii |= (w & kHigh) != 0;
    maybe_tab |= (((w - kOnes * 0x0E) & ~w) & kHigh) != 0;
  } else {
    for (; i < in.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(in[i]);
      t.non_ascii |= c >= 0x80;
      maybe_tab |= c < 0x0E;
    }
  }
  if (maybe_tab)
    for (char c : in) t.tab_or_newline |= c == '\t' || c == '\n' || c == '\r';
  return t;
}

bool iequals(std::string_view a, std::string_view lower_b) {
  if (a.size() != lower_b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != lower_b[i]) return false;
  return true;
}

bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  switch (s.size()) {
    case 2: return s == "..";
    case 4: return iequals(s, ".%2e") || iequals(s, "%2e.");
    case 6: return iequals(s, "%2e%2e");
    default: return false;
  }
}

bool is_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
// [p, e) starts with a Windows drive letter followed by nothing or a delimiter.
bool starts_with_drive_letter(const char* p, const char* e) {
  if (e - p < 2 || !is_drive_letter({p, 2})) return false;
  if (e - p == 2) return true;
  const char c = p[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

}  // namespace

// Writes the record in place: components are appended to the buffer in the
// order they are serialised, which is also the order the parser meets them
// (a base URL's parts are copied in that order too). Path edits only ever touch
// the buffer's tail.
struct UrlBuilder {
  Url r;
  std::string& h = r.href_;
  Scheme kind = Scheme::Other;
  bool path_started = false;

  bool special() const { return kind != Scheme::Other; }
  std::uint32_t at() const { return static_cast<std::uint32_t>(h.size()); }

  void set_scheme(std::string_view scheme) {
    h.assign(scheme);
    r.scheme_end_ = at();
    h.push_back(':');
    kind = classify(scheme);
  }
  // "//" then nothing: credentials and a host follow.
  void begin_authority() {
    if (h.size() != r.scheme_end_ + 1) h.resize(r.scheme_end_ + 1);
    h.append("//");
    r.user_begin_ = r.user_end_ = r.pass_begin_ = r.pass_end_ = r.host_begin_ = r.host_end_ = at();
    r.host_kind_ = HostKind::Empty;
    r.port_ = -1;
  }
  // The host state's end: [b, e) is the host text, followed by a port or not.
  bool take_host(const char* b, const char* e, bool port_follows) {
    if (b == e && (port_follows || special())) return false;
    HostKind k;
    if (!parse_host(std::string_view(b, static_cast<std::size_t>(e - b)), special(), h, k)) return false;
    r.host_end_ = at();
    r.host_kind_ = k;
    return true;
  }
  // The base's "//" credentials host and port, which serialise identically here.
  void copy_authority(const Url& base) {
    if (base.host_kind_ == HostKind::None) return;
    h.resize(r.scheme_end_ + 1);
    const std::uint32_t from = base.scheme_end_ + 1;
    const std::int64_t shift = static_cast<std::int64_t>(at()) - from;
    h.append(base.href_, from, base.path_begin_ - from);
    auto moved = [shift](std::uint32_t v) { return static_cast<std::uint32_t>(v + shift); };
    r.user_begin_ = moved(base.user_begin_);
    r.user_end_ = moved(base.user_end_);
    r.pass_begin_ = moved(base.pass_begin_);
    r.pass_end_ = moved(base.pass_end_);
    r.host_begin_ = moved(base.host_begin_);
    r.host_end_ = moved(base.host_end_);
    r.host_kind_ = base.host_kind_;
    r.port_ = base.port_;
  }
  void begin_path() {
    if (path_started) return;
    path_started = true;
    r.path_begin_ = at();
  }
  void copy_path(const Url& base) {
    begin_path();
    h.append(base.pathname());
  }
  void copy_query(const Url& base) {
    if (const auto q = base.query_value()) {
      r.query_begin_ = at();
      h.push_back('?');
      h.append(*q);
    }
  }
  void begin_query() {
    begin_path();
    r.query_begin_ = at();
    h.push_back('?');
  }
  void begin_fragment() {
    begin_path();
    r.fragment_begin_ = at();
    h.push_back('#');
  }
  std::string_view path() const { return std::string_view(h).substr(r.path_begin_); }
  // Removes the path's last segment, except a file URL's lone drive letter.
  void shorten_path() {
    const std::string_view p = path();
    if (p.empty()) return;
    const std::size_t last = p.rfind('/');
    if (kind == Scheme::File && last == 0 && is_normalized_drive_letter(p.substr(1))) return;
    h.resize(r.path_begin_ + last);
  }

  // Where a path or query stops: the input's end, or the "?" or "#" at p, which
  // opens the next component.
  State after_component(const char*& p, const char* e) {
    if (p == e) return State::Done;
    if (*p == '?') {
      begin_query();
      ++p;
      return State::Query;
    }
    begin_fragment();
    ++p;
    return State::Fragment;
  }

  std::optional<Url> finish() {
    begin_path();
    r.path_end_ = r.query_begin_ != Url::npos ? r.query_begin_
                  : r.fragment_begin_ != Url::npos ? r.fragment_begin_
                                                   : at();
    if (r.host_kind_ == HostKind::None) {
      r.user_begin_ = r.user_end_ = r.pass_begin_ = r.pass_end_ = r.host_begin_ = r.host_end_ =
          r.scheme_end_ + 1;
      // Without this, a path starting with an empty segment would read back as a host.
      const std::string_view p = std::string_view(h).substr(r.path_begin_, r.path_end_ - r.path_begin_);
      if (!r.opaque_path_ && p.size() > 1 && p[0] == '/' && p[1] == '/') {
        h.insert(r.path_begin_, "/.");
        r.path_begin_ += 2;
        r.path_end_ += 2;
        if (r.query_begin_ != Url::npos) r.query_begin_ += 2;
        if (r.fragment_begin_ != Url::npos) r.fragment_begin_ += 2;
      }
    }
    return std::move(r);
  }

  bool try_fast(std::string_view input);
  std::optional<Url> run(std::string_view input, const Url* base);
  static std::optional<Url> parse(std::string_view input, const Url* base) {
    UrlBuilder b;
    if (b.try_fast(input)) return std::move(b.r);
    return b.run(input, base);
  }
  static std::optional<Url> parse_slowly(std::string_view input, const Url* base) {
    UrlBuilder b;
    return b.run(input, base);
  }
};

namespace {
// A path segment in [p, e) that the path state would resolve away.
bool has_dot_segment(const char* p, const char* e) {
  while (p < e) {
    ++p;  // the "/"
    const char* q = p;
    while (q < e && *q != '/') ++q;
    const std::string_view seg(p, static_cast<std::size_t>(q - p));
    if (seg.size() <= 6 && (is_single_dot(seg) || is_double_dot(seg))) return true;
    p = q;
  }
  return false;
}
}  // namespace

// The common shape, "scheme://host[:port][/path][?query][#fragment]" with a
// special scheme other than file, a plain ASCII name for a host, nothing to
// percent-encode and no dot segment, serialises as the input itself with the
// scheme and host lower-cased, a default or empty port dropped and "/" for an
// empty path. Whatever else the input holds is left to the state machine
// (false, with the builder untouched), which also decides every failure.
bool UrlBuilder::try_fast(std::string_view input) {
  const char* const b = input.data();
  const char* const e = b + input.size();
  // "ws://a" is the shortest candidate; anything to strip, remove or
  // encode anywhere rules the input out.
  if (input.size() < 6 || !all_plain_bytes(b, e)) return false;

  // The special schemes are two to five letters; |0x20 lower-cases a
  // letter and turns no other byte into one.
  char name[5];
  std::size_t n = 0;
  while (n < 5 && b[n] != ':') {
    name[n] = static_cast<char>(b[n] | 0x20);
    ++n;
  }
  if (b[n] != ':') return false;
  const Scheme k = classify(std::string_view(name, n));
  if (k == Scheme::Other || k == Scheme::File) return false;
  if (input.size() < n + 4 || b[n + 1] != '/' || b[n + 2] != '/' || b[n + 3] == '/') return false;
  const char* const hb = b + n + 3;

  const HostScan hs = scan_host(hb, b, e);
  const char* const he = hs.end;
  if (he == hb || hs.other) return false;
  // A name ending in a number is an IPv4 address (or a failure).
  {
    const char* le = he[-1] == '.' ? he - 1 : he;
    const char* ls = le;
    while (ls > hb && ls[-1] != '.') --ls;
    if (ls < le && is_ascii_digit(*ls)) return false;
  }

  const char* q = he;
  std::int32_t port = -1;
  bool drop = false;  // ":" and the port's digits are not serialised
  if (q < e && *q == ':') {
    const char* const digits = ++q;
    std::uint32_t v = 0;
    while (q < e && is_ascii_digit(*q)) {
      v = v * 10 + static_cast<std::uint32_t>(*q - '0');
      if (v > 65535) return false;
      ++q;
    }
    if (q < e && *q != '/' && *q != '?' && *q != '#') return false;
    if (q == digits || static_cast<int>(v) == default_port(k)) {
      drop = true;
    } else {
      if (*digits == '0') return false;  // leading zeros are not serialised
      port = static_cast<std::int32_t>(v);
    }
  }
  const char* const port_end = q;

  const bool add_slash = q == e || *q != '/';
  const char* path_end = q;
  if (!add_slash) {
    const PathScan ps = scan_path(q, b, e);
    if (ps.suspect && has_dot_segment(q, ps.end)) return false;
    path_end = ps.end;
  }
  const char* query = nullptr;
  const char* fragment = nullptr;
  if (path_end < e) {
    if (*path_end == '?') {
      query = path_end;
      fragment = static_cast<const char*>(std::memchr(query + 1, '#', static_cast<std::size_t>(e - query - 1)));
    } else {
      fragment = path_end;
    }
  }

  // Input offsets from port_end on move by what was dropped and added.
  const std::size_t dropped = drop ? static_cast<std::size_t>(port_end - he) : 0;
  const std::size_t added = add_slash ? 1 : 0;
  if (!dropped && !added) {
    h = std::string(b, input.size());  // leaner than assign() into the empty string
  } else {
    h.reserve(input.size() - dropped + added);
    h.append(b, static_cast<std::size_t>(port_end - b) - dropped);
    if (add_slash) h.push_back('/');
    h.append(port_end, static_cast<std::size_t>(e - port_end));
  }
  char* const out = h.data();
  for (std::size_t i = 0; i < n; ++i) out[i] = name[i];
  const std::size_t host_begin = n + 3, host_end = static_cast<std::size_t>(he - b);
  if (hs.upper)
    for (std::size_t i = host_begin; i < host_end; ++i) out[i] = ascii_lower(out[i]);

  auto moved = [&](const char* at) {
    return static_cast<std::uint32_t>(static_cast<std::size_t>(at - b) - dropped + added);
  };
  r.scheme_end_ = static_cast<std::uint32_t>(n);
  r.user_begin_ = r.user_end_ = r.pass_begin_ = r.pass_end_ = r.host_begin_ =
      static_cast<std::uint32_t>(host_begin);
  r.host_end_ = static_cast<std::uint32_t>(host_end);
  r.path_begin_ = static_cast<std::uint32_t>(static_cast<std::size_t>(port_end - b) - dropped);
  r.path_end_ = moved(path_end);
  r.query_begin_ = query ? moved(query) : Url::npos;
  r.fragment_begin_ = fragment ? moved(fragment) : Url::npos;
  r.port_ = port;
  r.host_kind_ = HostKind::Domain;
  r.opaque_path_ = false;
  kind = k;
  return true;
}

std::optional<Url> UrlBuilder::run(std::string_view input, const Url* base) {
  thread_local std::string cleaned, scratch;

  // Clean-up: malformed UTF-8 to U+FFFD, leading and trailing C0 controls and
  // spaces dropped, tabs and newlines removed anywhere.
  const InputTraits traits = scan_input(input);
  if (traits.non_ascii && !valid_utf8(input)) {
    replace_invalid_utf8(input, scratch);
    cleaned.swap(scratch);
    input = cleaned;
  }
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  if (traits.tab_or_newline) {
    scratch.clear();
    for (char c : input)
      if (c != '\t' && c != '\n' && c != '\r') scratch.push_back(c);
    cleaned.swap(scratch);
    input = cleaned;
  }
  h.reserve(input.size() + 16);

  const char* p = input.data();
  const char* const e = p + input.size();
  State state = State::SchemeStart;
  std::string_view pending_segment;  // a drive letter the file host state hands to the path
  const bool base_is_file = base && classify(base->scheme()) == Scheme::File;

  auto delim = [this](char c) {
    return c == '/' || c == '?' || c == '#' || (c == '\\' && special());
  };

  while (state != State::Done) {
    const int c = p < e ? static_cast<unsigned char>(*p) : -1;
    switch (state) {
      case State::SchemeStart: {  // https://url.spec.whatwg.org/#scheme-start-state
        state = State::NoScheme;
        if (c == -1 || !is_ascii_alpha(static_cast<char>(c))) break;
        const char* q = p + 1;
        while (q < e && kSchemeChars[static_cast<unsigned char>(*q)]) ++q;
        if (q == e || *q != ':') break;
        const std::size_t n = static_cast<std::size_t>(q - p);
        h.append(p, n);  // h is empty here
        for (char* d = h.data(); d != h.data() + n; ++d) *d = ascii_lower(*d);
        r.scheme_end_ = at();
        kind = classify(h);
        h.push_back(':');
        p = q + 1;
        if (kind == Scheme::File) {
          state = State::File;
        } else if (special() && base && base->scheme() == std::string_view(h).substr(0, r.scheme_end_)) {
          state = State::SpecialRelativeOrAuthority;
        } else if (special()) {
          state = State::SpecialAuthoritySlashes;
        } else if (p < e && *p == '/') {
          state = State::PathOrAuthority;
          ++p;
        } else {
          r.opaque_path_ = true;
          state = State::OpaquePath;
        }
        break;
      }

      case State::NoScheme:  // https://url.spec.whatwg.org/#no-scheme-state
        if (!base || (base->opaque_path_ && c != '#')) return std::nullopt;
        set_scheme(base->scheme());
        if (base->opaque_path_) {
          r.opaque_path_ = true;
          copy_path(*base);
          copy_query(*base);
          begin_fragment();
          ++p;
          state = State::Fragment;
        } else {
          state = kind == Scheme::File ? State::File : State::Relative;
        }
        break;

      case State::SpecialRelativeOrAuthority:  // https://url.spec.whatwg.org/#special-relative-or-authority-state
        if (c == '/' && e - p >= 2 && p[1] == '/') {
          p += 2;
          state = State::SpecialAuthorityIgnoreSlashes;
        } else {
          state = State::Relative;
        }
        break;

      case State::PathOrAuthority:  // https://url.spec.whatwg.org/#path-or-authority-state
        if (c == '/') {
          ++p;
          state = State::Authority;
        } else {
          state = State::Path;
        }
        break;

      case State::Relative:  // https://url.spec.whatwg.org/#relative-state
        if (c == '/' || (c == '\\' && special())) {
          ++p;
          state = State::RelativeSlash;
          break;
        }
        copy_authority(*base);
        copy_path(*base);
        if (c == '?') {
          begin_query();
          ++p;
          state = State::Query;
        } else if (c == '#') {
          copy_query(*base);
          begin_fragment();
          ++p;
          state = State::Fragment;
        } else if (c != -1) {
          shorten_path();
          state = State::Path;
        } else {
          copy_query(*base);
          state = State::Done;
        }
        break;

      case State::RelativeSlash:  // https://url.spec.whatwg.org/#relative-slash-state
        if (special() && (c == '/' || c == '\\')) {
          ++p;
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          ++p;
          state = State::Authority;
        } else {
          copy_authority(*base);
          state = State::Path;
        }
        break;

      case State::SpecialAuthoritySlashes:  // https://url.spec.whatwg.org/#special-authority-slashes-state
        if (c == '/' && e - p >= 2 && p[1] == '/') p += 2;
        state = State::SpecialAuthorityIgnoreSlashes;
        break;

      case State::SpecialAuthorityIgnoreSlashes:  // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
        while (p < e && (*p == '/' || *p == '\\')) ++p;
        state = State::Authority;
        break;

      case State::Authority: {  // https://url.spec.whatwg.org/#authority-state
        begin_authority();
        // One scan finds the credentials' end (the last "@") and, unless the
        // host is an IPv6 address, where the host ends and the port starts.
        const ByteSet& stops = kAuthorityStops[special()];
        const char* end = p;
        const char* last_at = nullptr;
        const char* colon = nullptr;  // the first ":" after last_at
        bool bracket = false;
        std::uint8_t classes = 0, host_classes = 0;
        for (;;) {
          if (special()) {
            std::uint8_t k;
            while (end < e && !((k = kAuthorityClasses[static_cast<unsigned char>(*end)]) & kAuthorityStop)) {
              classes |= k;
              ++end;
            }
          } else {
            end = find_stop(end, e, stops);
          }
          if (end == e) break;
          if (*end == '@') {
            last_at = end;
            colon = nullptr;
            bracket = false;
            classes = 0;
          } else if (*end == ':') {
            if (!colon) {
              colon = end;
              host_classes = classes;
            }
          } else if (*end == '[') {
            bracket = true;
          } else {
            break;
          }
          ++end;
        }
        if (!colon) host_classes = classes;
        if (last_at) {
          const char* sep = static_cast<const char*>(std::memchr(p, ':', static_cast<std::size_t>(last_at - p)));
          append_encoded(h, p, sep ? sep : last_at, kUserinfoSet);
          r.user_end_ = r.pass_begin_ = r.pass_end_ = at();
          if (sep && sep + 1 < last_at) {
            h.push_back(':');
            r.pass_begin_ = at();
            append_encoded(h, sep + 1, last_at, kUserinfoSet);
            r.pass_end_ = at();
          }
          if (at() > r.user_begin_) h.push_back('@');
          r.host_begin_ = r.host_end_ = at();
          if (last_at + 1 == end) return std::nullopt;
          p = last_at + 1;
        }
        if (bracket) {
          state = State::Host;
          break;
        }
        const char* host_end = colon ? colon : end;
        if (special() && host_classes == 0 && host_end != p) {
          HostKind k;
          if (!parse_plain_domain(std::string_view(p, static_cast<std::size_t>(host_end - p)), h, k))
            return std::nullopt;
          r.host_end_ = at();
          r.host_kind_ = k;
        } else if (!take_host(p, host_end, colon != nullptr)) {
          return std::nullopt;
        }
        p = colon ? colon + 1 : end;
        state = colon ? State::Port : State::PathStart;
        break;
      }

      case State::Host: {  // https://url.spec.whatwg.org/#host-state
        const ByteSet& stops = kHostStops[special()];
        const char* q = p;
        for (;;) {
          q = find_stop(q, e, stops);
          if (q == e || *q != '[') break;
          // Inside brackets a ":" belongs to the IPv6 address.
          while (q < e && *q != ']' && !delim(*q)) ++q;
        }
        const bool to_port = q < e && *q == ':';
        if (!take_host(p, q, to_port)) return std::nullopt;
        p = to_port ? q + 1 : q;
        state = to_port ? State::Port : State::PathStart;
        break;
      }

      case State::Port: {  // https://url.spec.whatwg.org/#port-state
        const char* q = p;
        long value = 0;
        while (q < e && is_ascii_digit(*q)) {
          value = value * 10 + (*q - '0');
          if (value > 65535) return std::nullopt;
          ++q;
        }
        if (q < e && !delim(*q)) return std::nullopt;
        if (q > p && value != default_port(kind)) {
          r.port_ = static_cast<int>(value);
          char digits[8];
          const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
          h.push_back(':');
          h.append(digits, end);
        }
        p = q;
        state = State::PathStart;
        break;
      }

      case State::File:  // https://url.spec.whatwg.org/#file-state
        if (h.empty()) set_scheme("file");
        begin_authority();
        if (c == '/' || c == '\\') {
          ++p;
          state = State::FileSlash;
        } else if (base_is_file) {
          copy_authority(*base);
          copy_path(*base);
          if (c == '?') {
            begin_query();
            ++p;
            state = State::Query;
          } else if (c == '#') {
            copy_query(*base);
            begin_fragment();
            ++p;
            state = State::Fragment;
          } else if (c != -1) {
            if (!starts_with_drive_letter(p, e))
              shorten_path();
            else
              h.resize(r.path_begin_);
            state = State::Path;
          } else {
            copy_query(*base);
            state = State::Done;
          }
        } else {
          state = State::Path;
        }
        break;

      case State::FileSlash:  // https://url.spec.whatwg.org/#file-slash-state
        if (c == '/' || c == '\\') {
          ++p;
          state = State::FileHost;
          break;
        }
        if (base_is_file) {
          copy_authority(*base);
          begin_path();
          if (!starts_with_drive_letter(p, e)) {
            const std::string_view bp = base->pathname();
            if (bp.size() >= 3 && bp[0] == '/' && is_normalized_drive_letter(bp.substr(1, 2)) &&
                (bp.size() == 3 || bp[3] == '/'))
              h.append(bp.substr(0, 3));
          }
        }
        state = State::Path;
        break;

      case State::FileHost: {  // https://url.spec.whatwg.org/#file-host-state
        const char* q = p;
        while (q < e && *q != '/' && *q != '\\' && *q != '?' && *q != '#') ++q;
        const std::string_view text(p, static_cast<std::size_t>(q - p));
        p = q;
        if (is_drive_letter(text)) {
          // "file://C|/x": the would-be host is the path's drive letter.
          pending_segment = text;
          state = State::Path;
          break;
        }
        if (!text.empty()) {
          if (!take_host(text.data(), text.data() + text.size(), false)) return std::nullopt;
          if (std::string_view(h).substr(r.host_begin_) == "localhost") {
            h.resize(r.host_begin_);
            r.host_end_ = r.host_begin_;
            r.host_kind_ = HostKind::Empty;
          }
        }
        state = State::PathStart;
        break;
      }

      case State::PathStart:  // https://url.spec.whatwg.org/#path-start-state
        begin_path();
        if (special()) {
          if (c == '/' || c == '\\') ++p;
          state = State::Path;
        } else if (c == '?') {
          begin_query();
          ++p;
          state = State::Query;
        } else if (c == '#') {
          begin_fragment();
          ++p;
          state = State::Fragment;
        } else if (c != -1) {
          if (c == '/') ++p;
          state = State::Path;
        } else {
          state = State::Done;
        }
        break;

      case State::Path: {  // https://url.spec.whatwg.org/#path-state
        begin_path();
        const ByteSet& stops = kPathStops[special()];
        for (;;) {
          const std::size_t mark = h.size();
          h.push_back('/');
          if (!pending_segment.empty()) {
            h.append(pending_segment);
            pending_segment = {};
          }
          for (;;) {
            const char* run = p;
            p = find_stop(p, e, stops);
            h.append(run, static_cast<std::size_t>(p - run));
            if (p == e || delim(*p)) break;
            append_percent_byte(h, static_cast<unsigned char>(*p++));
          }
          const bool slash = p < e && (*p == '/' || *p == '\\');
          const std::string_view seg = std::string_view(h).substr(mark + 1);
          if (seg.size() <= 6 && is_double_dot(seg)) {
            h.resize(mark);
            shorten_path();
            if (!slash) h.push_back('/');
          } else if (seg.size() <= 3 && is_single_dot(seg)) {
            h.resize(mark);
            if (!slash) h.push_back('/');
          } else if (kind == Scheme::File && mark == r.path_begin_ && is_drive_letter(seg)) {
            h[mark + 2] = ':';
          }
          if (!slash) break;
          ++p;
        }
        state = after_component(p, e);
        break;
      }

      case State::OpaquePath: {  // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
        begin_path();
        const char* q = p;
        while (q < e && *q != '?' && *q != '#') ++q;
        // A space right before "?" or "#" is escaped so that it survives
        // re-parsing, where trailing spaces of the input would be stripped.
        if (q < e && q > p && q[-1] == ' ') {
          append_encoded(h, p, q - 1, kC0ControlSet);
          h.append("%20");
        } else {
          append_encoded(h, p, q, kC0ControlSet);
        }
        p = q;
        state = after_component(p, e);
        break;
      }

      case State::Query: {  // https://url.spec.whatwg.org/#query-state
        const ByteSet& stops = kQueryStops[special()];
        for (;;) {
          const char* run = p;
          p = find_stop(p, e, stops);
          h.append(run, static_cast<std::size_t>(p - run));
          if (p == e || *p == '#') break;
          append_percent_byte(h, static_cast<unsigned char>(*p++));
        }
        state = after_component(p, e);  // a query ends at "#" or the end
        break;
      }

      case State::Fragment:  // https://url.spec.whatwg.org/#fragment-state
        append_encoded(h, p, e, kFragmentSet);
        p = e;
        state = State::Done;
        break;

      case State::Done:
        break;
    }
  }
  return finish();
}

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  return UrlBuilder::parse(input, base);
}

std::optional<Url> detail::parse_by_state_machine(std::string_view input, const Url* base) {
  return UrlBuilder::parse_slowly(input, base);
}

std::string_view Url::href() const { return href_; }
std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }
std::string_view Url::protocol() const {
  return std::string_view(href_).substr(0, href_.empty() ? 0 : scheme_end_ + 1);
}
std::string_view Url::username() const {
  return std::string_view(href_).substr(user_begin_, user_end_ - user_begin_);
}
std::string_view Url::password() const {
  return std::string_view(href_).substr(pass_begin_, pass_end_ - pass_begin_);
}
HostKind Url::host_kind() const { return host_kind_; }
bool Url::has_host() const { return host_kind_ != HostKind::None; }
std::string_view Url::hostname() const {
  return std::string_view(href_).substr(host_begin_, host_end_ - host_begin_);
}
std::string_view Url::host() const {
  if (port_ < 0) return hostname();
  return std::string_view(href_).substr(host_begin_, path_begin_ - host_begin_);
}
std::string_view Url::port() const {
  if (port_ < 0) return {};
  return std::string_view(href_).substr(host_end_ + 1, path_begin_ - host_end_ - 1);
}
std::string_view Url::pathname() const {
  return std::string_view(href_).substr(path_begin_, path_end_ - path_begin_);
}

std::optional<std::string_view> Url::query_value() const {
  if (query_begin_ == npos) return std::nullopt;
  const std::uint32_t end = fragment_begin_ == npos ? static_cast<std::uint32_t>(href_.size()) : fragment_begin_;
  return std::string_view(href_).substr(query_begin_ + 1, end - query_begin_ - 1);
}
std::optional<std::string_view> Url::fragment_value() const {
  if (fragment_begin_ == npos) return std::nullopt;
  return std::string_view(href_).substr(fragment_begin_ + 1);
}
std::string_view Url::search() const {
  const auto q = query_value();
  return q && !q->empty() ? std::string_view(href_).substr(query_begin_, q->size() + 1) : std::string_view{};
}
std::string_view Url::hash() const {
  const auto f = fragment_value();
  return f && !f->empty() ? std::string_view(href_).substr(fragment_begin_) : std::string_view{};
}
bool Url::has_opaque_path() const { return opaque_path_; }

std::string Url::origin() const {
  const Scheme kind = classify(scheme());
  if (scheme() == "blob") {
    // A blob URL's origin is that of the http(s) URL its path names.
    const auto inner = Url::parse(pathname());
    if (inner) {
      const Scheme k = classify(inner->scheme());
      if (k == Scheme::Http || k == Scheme::Https) return inner->origin();
    }
    return "null";
  }
  if (kind == Scheme::Other || kind == Scheme::File) return "null";
  std::string out(protocol());
  out.append("//");
  out.append(host());
  return out;
}

}  // namespace sanvir::url
