// A URL record as the WHATWG URL Standard's basic URL parser produces it, with
// its serialisation and the component getters of the Standard's URL API.
// (Contract header: the parser's implementation owns everything below the API.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sanvir::url {

enum class HostKind : std::uint8_t { None, Domain, IPv4, IPv6, Opaque, Empty };

class Url {
 public:
  // Parses UTF-8 input against an optional base. nullopt is the Standard's failure.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

  std::string_view href() const;      // the serialisation
  std::string_view scheme() const;    // lower case, without ":"
  std::string_view protocol() const;  // scheme + ":"
  std::string_view username() const;
  std::string_view password() const;
  HostKind host_kind() const;
  bool has_host() const;              // host_kind() != None
  std::string_view hostname() const;  // serialised host ("" when absent), IPv6 in brackets
  std::string_view host() const;      // hostname, then ":" and the port when there is one
  std::string_view port() const;      // "" when absent or default
  std::string_view pathname() const;
  std::string_view search() const;    // "" or "?" + query
  std::string_view hash() const;      // "" or "#" + fragment
  std::string origin() const;         // the Standard's serialised origin ("null" when opaque)
  bool has_opaque_path() const;

 private:
  friend struct UrlBuilder;
  static constexpr std::uint32_t npos = 0xFFFFFFFFu;

  // The query and fragment exactly as stored, without their "?"/"#";
  // nullopt when the URL has none (an empty one is "").
  std::optional<std::string_view> query_value() const;
  std::optional<std::string_view> fragment_value() const;
  int port_number() const { return port_; }

  // The whole record is the serialisation plus offsets into it, so a parse
  // allocates once. Components sit in href_ in this order:
  //   scheme ":" ["//" [user [":" pass] "@"] host [":" port]] ["/."] path ["?" query] ["#" fragment]
  std::string href_;
  std::uint32_t scheme_end_ = 0;  // index of the ":" after the scheme
  std::uint32_t user_begin_ = 0, user_end_ = 0;
  std::uint32_t pass_begin_ = 0, pass_end_ = 0;
  std::uint32_t host_begin_ = 0, host_end_ = 0;  // the port, when present, follows host_end_ + 1
  std::uint32_t path_begin_ = 0, path_end_ = 0;
  std::uint32_t query_begin_ = npos;     // index of "?"
  std::uint32_t fragment_begin_ = npos;  // index of "#"
  std::int32_t port_ = -1;               // -1: none (absent or the scheme's default)
  HostKind host_kind_ = HostKind::None;
  bool opaque_path_ = false;
};

}  // namespace sanvir::url
