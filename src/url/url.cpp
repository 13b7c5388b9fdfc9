// The basic URL parser as one pass over the input. Components are gathered in
// per-thread scratch strings (their capacity is kept, so a parse allocates
// nothing there once warm) and then written once into the record's buffer.
// Runs of bytes inside a component are scanned and copied in bulk; only the
// delimiters take the state machine's individual steps.
#include "url/url.hpp"

#include <charconv>
#include <cstring>

#include "url/host.hpp"
#include "url/percent.hpp"
#include "url/utf8.hpp"

namespace sanvir::url {

using namespace detail;

namespace {

enum class Scheme : std::uint8_t { Other, Http, Https, Ws, Wss, Ftp, File };

Scheme classify(std::string_view s) {
  switch (s.size()) {
    case 2:
      if (s == "ws") return Scheme::Ws;
      break;
    case 3:
      if (s == "wss") return Scheme::Wss;
      if (s == "ftp") return Scheme::Ftp;
      break;
    case 4:
      if (s == "http") return Scheme::Http;
      if (s == "file") return Scheme::File;
      break;
    case 5:
      if (s == "https") return Scheme::Https;
      break;
  }
  return Scheme::Other;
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

enum class State : std::uint8_t {
  SchemeStart, NoScheme, SpecialRelativeOrAuthority, PathOrAuthority, Relative, RelativeSlash,
  SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, Authority, Host, Port, File, FileSlash,
  FileHost, PathStart, Path, OpaquePath, Query, Fragment, Done
};

constexpr bool is_alpha(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

constexpr ByteSet make_scheme_chars() {
  ByteSet s{};
  for (int c = 0; c < 256; ++c)
    s[c] = is_alpha(static_cast<char>(c)) || is_digit(static_cast<char>(c)) || c == '+' ||
           c == '-' || c == '.';
  return s;
}
constexpr ByteSet kSchemeChars = make_scheme_chars();

bool iequals(std::string_view a, std::string_view lower_b) {
  if (a.size() != lower_b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower_b[i]) return false;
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
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}
// [p, e) starts with a Windows drive letter followed by nothing or a delimiter.
bool starts_with_drive_letter(const char* p, const char* e) {
  if (e - p < 2 || !is_drive_letter({p, 2})) return false;
  if (e - p == 2) return true;
  const char c = p[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

struct Parts {
  std::string input;  // the input after clean-up, when clean-up changed it
  std::string scheme, username, password, host, path, query, fragment, segment;
  Scheme kind = Scheme::Other;
  HostKind host_kind = HostKind::None;
  int port = -1;
  bool opaque = false, has_query = false, has_fragment = false;

  void reset() {
    scheme.clear();
    username.clear();
    password.clear();
    host.clear();
    path.clear();
    query.clear();
    fragment.clear();
    kind = Scheme::Other;
    host_kind = HostKind::None;
    port = -1;
    opaque = has_query = has_fragment = false;
  }
  bool special() const { return kind != Scheme::Other; }

  // Removes the path's last segment, except a file URL's lone drive letter.
  void shorten_path() {
    if (path.empty()) return;
    const std::size_t last = path.rfind('/');
    if (kind == Scheme::File && last == 0 && is_normalized_drive_letter(std::string_view(path).substr(1)))
      return;
    path.resize(last);
  }
};

}  // namespace

struct UrlBuilder {
  static void copy_authority(Parts& u, const Url& base) {
    u.username.assign(base.username());
    u.password.assign(base.password());
    u.host.assign(base.hostname());
    u.host_kind = base.host_kind_;
    u.port = base.port_;
  }
  static void copy_query(Parts& u, const Url& base) {
    const auto q = base.query_value();
    u.has_query = q.has_value();
    u.query.assign(q.value_or(std::string_view{}));
  }

  static Url build(const Parts& u) {
    Url r;
    std::string& h = r.href_;
    char port_text[8];
    std::size_t port_len = 0;
    if (u.port >= 0)
      port_len = static_cast<std::size_t>(std::to_chars(port_text, port_text + 8, u.port).ptr - port_text);
    h.reserve(u.scheme.size() + u.username.size() + u.password.size() + u.host.size() +
              u.path.size() + u.query.size() + u.fragment.size() + port_len + 9);
    h.append(u.scheme);
    r.scheme_end_ = static_cast<std::uint32_t>(h.size());
    h.push_back(':');
    auto at = [&h] { return static_cast<std::uint32_t>(h.size()); };
    if (u.host_kind != HostKind::None) {
      h.append("//");
      r.user_begin_ = at();
      h.append(u.username);
      r.user_end_ = r.pass_begin_ = r.pass_end_ = at();
      if (!u.password.empty()) {
        h.push_back(':');
        r.pass_begin_ = at();
        h.append(u.password);
        r.pass_end_ = at();
      }
      if (!u.username.empty() || !u.password.empty()) h.push_back('@');
      r.host_begin_ = at();
      h.append(u.host);
      r.host_end_ = at();
      if (u.port >= 0) {
        h.push_back(':');
        h.append(port_text, port_len);
      }
    } else {
      r.user_begin_ = r.user_end_ = r.pass_begin_ = r.pass_end_ = r.host_begin_ = r.host_end_ = at();
      // Without this, a path starting with an empty segment would read back as a host.
      if (!u.opaque && u.path.size() > 1 && u.path[0] == '/' && u.path[1] == '/') h.append("/.");
    }
    r.path_begin_ = at();
    h.append(u.path);
    r.path_end_ = at();
    if (u.has_query) {
      r.query_begin_ = at();
      h.push_back('?');
      h.append(u.query);
    }
    if (u.has_fragment) {
      r.fragment_begin_ = at();
      h.push_back('#');
      h.append(u.fragment);
    }
    r.port_ = u.port;
    r.host_kind_ = u.host_kind;
    r.opaque_path_ = u.opaque;
    return r;
  }

  static std::optional<Url> parse(std::string_view input, const Url* base);
};

std::optional<Url> UrlBuilder::parse(std::string_view input, const Url* base) {
  thread_local Parts parts;
  Parts& u = parts;
  u.reset();

  // Clean-up: malformed UTF-8 to U+FFFD, leading and trailing C0 controls and
  // spaces dropped, tabs and newlines removed anywhere.
  bool non_ascii = false, tab_or_newline = false;
  for (char ch : input) {
    const unsigned char c = static_cast<unsigned char>(ch);
    non_ascii |= c >= 0x80;
    tab_or_newline |= c == '\t' || c == '\n' || c == '\r';
  }
  if (non_ascii && !valid_utf8(input)) {
    replace_invalid_utf8(input, u.segment);
    u.input.swap(u.segment);
    input = u.input;
  }
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  if (tab_or_newline) {
    u.segment.clear();
    for (char c : input)
      if (c != '\t' && c != '\n' && c != '\r') u.segment.push_back(c);
    u.input.swap(u.segment);
    input = u.input;
  }

  const char* p = input.data();
  const char* const e = p + input.size();
  State state = State::SchemeStart;
  std::string_view pending_segment;  // a drive letter the file host state hands to the path
  const bool base_is_file = base && classify(base->scheme()) == Scheme::File;

  auto delim = [&u](char c) {
    return c == '/' || c == '?' || c == '#' || (c == '\\' && u.special());
  };

  while (state != State::Done) {
    const int c = p < e ? static_cast<unsigned char>(*p) : -1;
    switch (state) {
      case State::SchemeStart: {
        state = State::NoScheme;
        if (c == -1 || !is_alpha(static_cast<char>(c))) break;
        const char* q = p + 1;
        while (q < e && kSchemeChars[static_cast<unsigned char>(*q)]) ++q;
        if (q == e || *q != ':') break;
        u.scheme.resize(static_cast<std::size_t>(q - p));
        for (std::size_t i = 0; i < u.scheme.size(); ++i) u.scheme[i] = lower(p[i]);
        u.kind = classify(u.scheme);
        p = q + 1;
        if (u.kind == Scheme::File) {
          state = State::File;
        } else if (u.special() && base && base->scheme() == u.scheme) {
          state = State::SpecialRelativeOrAuthority;
        } else if (u.special()) {
          state = State::SpecialAuthoritySlashes;
        } else if (p < e && *p == '/') {
          state = State::PathOrAuthority;
          ++p;
        } else {
          u.opaque = true;
          state = State::OpaquePath;
        }
        break;
      }

      case State::NoScheme:
        if (!base || (base->opaque_path_ && c != '#')) return std::nullopt;
        u.scheme.assign(base->scheme());
        u.kind = classify(u.scheme);
        if (base->opaque_path_) {
          u.path.assign(base->pathname());
          u.opaque = true;
          copy_query(u, *base);
          u.has_fragment = true;
          ++p;
          state = State::Fragment;
        } else {
          state = u.kind == Scheme::File ? State::File : State::Relative;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && e - p >= 2 && p[1] == '/') {
          p += 2;
          state = State::SpecialAuthorityIgnoreSlashes;
        } else {
          state = State::Relative;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          ++p;
          state = State::Authority;
        } else {
          state = State::Path;
        }
        break;

      case State::Relative:
        u.scheme.assign(base->scheme());
        u.kind = classify(u.scheme);
        if (c == '/' || (c == '\\' && u.special())) {
          ++p;
          state = State::RelativeSlash;
          break;
        }
        copy_authority(u, *base);
        u.path.assign(base->pathname());
        copy_query(u, *base);
        if (c == '?') {
          u.has_query = true;
          u.query.clear();
          ++p;
          state = State::Query;
        } else if (c == '#') {
          u.has_fragment = true;
          ++p;
          state = State::Fragment;
        } else if (c != -1) {
          u.has_query = false;
          u.query.clear();
          u.shorten_path();
          state = State::Path;
        } else {
          state = State::Done;
        }
        break;

      case State::RelativeSlash:
        if (u.special() && (c == '/' || c == '\\')) {
          ++p;
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          ++p;
          state = State::Authority;
        } else {
          copy_authority(u, *base);
          state = State::Path;
        }
        break;

      case State::SpecialAuthoritySlashes:
        if (c == '/' && e - p >= 2 && p[1] == '/') p += 2;
        state = State::SpecialAuthorityIgnoreSlashes;
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        while (p < e && (*p == '/' || *p == '\\')) ++p;
        state = State::Authority;
        break;

      case State::Authority: {
        const char* end = p;
        while (end < e && !delim(*end)) ++end;
        const char* at = end;
        while (at > p && at[-1] != '@') --at;
        if (at > p) {
          // Everything before the last "@" is credentials; earlier "@"s are data.
          const char* creds_end = at - 1;
          const char* colon = static_cast<const char*>(std::memchr(p, ':', static_cast<std::size_t>(creds_end - p)));
          append_encoded(u.username, p, colon ? colon : creds_end, kUserinfoSet);
          if (colon) append_encoded(u.password, colon + 1, creds_end, kUserinfoSet);
          if (at == end) return std::nullopt;
          p = at;
        }
        state = State::Host;
        break;
      }

      case State::Host: {
        const char* q = p;
        bool brackets = false;
        while (q < e && !delim(*q)) {
          if (*q == '[') brackets = true;
          else if (*q == ']') brackets = false;
          else if (*q == ':' && !brackets) break;
          ++q;
        }
        const std::string_view text(p, static_cast<std::size_t>(q - p));
        const bool to_port = q < e && *q == ':';
        if (text.empty() && (to_port || u.special())) return std::nullopt;
        if (!parse_host(text, u.special(), u.host, u.host_kind)) return std::nullopt;
        p = to_port ? q + 1 : q;
        state = to_port ? State::Port : State::PathStart;
        break;
      }

      case State::Port: {
        const char* q = p;
        long value = 0;
        while (q < e && is_digit(*q)) {
          value = value * 10 + (*q - '0');
          if (value > 65535) return std::nullopt;
          ++q;
        }
        if (q < e && !delim(*q)) return std::nullopt;
        if (q > p) u.port = value == default_port(u.kind) ? -1 : static_cast<int>(value);
        p = q;
        state = State::PathStart;
        break;
      }

      case State::File:
        u.scheme.assign("file");
        u.kind = Scheme::File;
        u.host.clear();
        u.host_kind = HostKind::Empty;
        if (c == '/' || c == '\\') {
          ++p;
          state = State::FileSlash;
        } else if (base_is_file) {
          u.host.assign(base->hostname());
          u.host_kind = base->host_kind_;
          u.path.assign(base->pathname());
          copy_query(u, *base);
          if (c == '?') {
            u.has_query = true;
            u.query.clear();
            ++p;
            state = State::Query;
          } else if (c == '#') {
            u.has_fragment = true;
            ++p;
            state = State::Fragment;
          } else if (c != -1) {
            u.has_query = false;
            u.query.clear();
            if (!starts_with_drive_letter(p, e))
              u.shorten_path();
            else
              u.path.clear();
            state = State::Path;
          } else {
            state = State::Done;
          }
        } else {
          state = State::Path;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          ++p;
          state = State::FileHost;
          break;
        }
        if (base_is_file) {
          u.host.assign(base->hostname());
          u.host_kind = base->host_kind_;
          if (!starts_with_drive_letter(p, e)) {
            const std::string_view bp = base->pathname();
            if (bp.size() >= 3 && bp[0] == '/' && is_normalized_drive_letter(bp.substr(1, 2)) &&
                (bp.size() == 3 || bp[3] == '/'))
              u.path.append(bp.substr(0, 3));
          }
        }
        state = State::Path;
        break;

      case State::FileHost: {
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
        if (text.empty()) {
          u.host.clear();
          u.host_kind = HostKind::Empty;
        } else {
          if (!parse_host(text, true, u.host, u.host_kind)) return std::nullopt;
          if (u.host == "localhost") {
            u.host.clear();
            u.host_kind = HostKind::Empty;
          }
        }
        state = State::PathStart;
        break;
      }

      case State::PathStart:
        if (u.special()) {
          if (c == '/' || c == '\\') ++p;
          state = State::Path;
        } else if (c == '?') {
          u.has_query = true;
          ++p;
          state = State::Query;
        } else if (c == '#') {
          u.has_fragment = true;
          ++p;
          state = State::Fragment;
        } else if (c != -1) {
          if (c == '/') ++p;
          state = State::Path;
        } else {
          state = State::Done;
        }
        break;

      case State::Path: {
        for (;;) {
          const std::size_t mark = u.path.size();
          u.path.push_back('/');
          if (!pending_segment.empty()) {
            u.path.append(pending_segment);
            pending_segment = {};
          }
          const char* q = p;
          while (q < e && !delim(*q)) ++q;
          append_encoded(u.path, p, q, kPathSet);
          p = q;
          const bool slash = q < e && (*q == '/' || *q == '\\');
          const std::string_view seg = std::string_view(u.path).substr(mark + 1);
          if (seg.size() <= 6 && is_double_dot(seg)) {
            u.path.resize(mark);
            u.shorten_path();
            if (!slash) u.path.push_back('/');
          } else if (seg.size() <= 3 && is_single_dot(seg)) {
            u.path.resize(mark);
            if (!slash) u.path.push_back('/');
          } else if (u.kind == Scheme::File && mark == 0 && is_drive_letter(seg)) {
            u.path[2] = ':';
          }
          if (!slash) break;
          ++p;
        }
        if (p == e) {
          state = State::Done;
        } else if (*p == '?') {
          u.has_query = true;
          ++p;
          state = State::Query;
        } else {
          u.has_fragment = true;
          ++p;
          state = State::Fragment;
        }
        break;
      }

      case State::OpaquePath: {
        const char* q = p;
        while (q < e && *q != '?' && *q != '#') ++q;
        // A space right before "?" or "#" is escaped so that it survives
        // re-parsing, where trailing spaces of the input would be stripped.
        if (q < e && q > p && q[-1] == ' ') {
          append_encoded(u.path, p, q - 1, kC0ControlSet);
          u.path.append("%20");
        } else {
          append_encoded(u.path, p, q, kC0ControlSet);
        }
        p = q;
        if (q == e) {
          state = State::Done;
        } else if (*q == '?') {
          u.has_query = true;
          ++p;
          state = State::Query;
        } else {
          u.has_fragment = true;
          ++p;
          state = State::Fragment;
        }
        break;
      }

      case State::Query: {
        const char* q = static_cast<const char*>(std::memchr(p, '#', static_cast<std::size_t>(e - p)));
        if (!q) q = e;
        append_encoded(u.query, p, q, u.special() ? kSpecialQuerySet : kQuerySet);
        if (q == e) {
          state = State::Done;
        } else {
          u.has_fragment = true;
          p = q + 1;
          state = State::Fragment;
        }
        break;
      }

      case State::Fragment:
        append_encoded(u.fragment, p, e, kFragmentSet);
        p = e;
        state = State::Done;
        break;

      case State::Done:
        break;
    }
  }
  return build(u);
}

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  return UrlBuilder::parse(input, base);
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
