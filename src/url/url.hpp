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
};

}  // namespace sanvir::url
