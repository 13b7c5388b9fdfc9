// Which URLs, with which program, the page command open_url may open.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/error.hpp"

namespace sanvir {

// The program condition of a scope entry.
struct NoProgram {};                 // condition not given: admits only a request naming no program
struct AnyProgram { bool admits; };  // true: every request; false: none
struct NamedProgram { std::string name; };  // exactly this program, byte for byte
using AppMatch = std::variant<NoProgram, AnyProgram, NamedProgram>;

bool app_match_admits(const AppMatch& condition, std::optional<std::string_view> program) noexcept;

struct UrlScopeEntry {
  std::string url;  // glob pattern over the whole URL text
  AppMatch program;
};

struct UrlScope {
  std::vector<UrlScopeEntry> deny;
  std::vector<UrlScopeEntry> allow;
};

// Deny entries win; otherwise some allow entry must match. The URL text is
// matched exactly as given: no parsing, no case folding.
bool url_scope_permits(const UrlScope& scope, std::string_view url, std::optional<std::string_view> program);

// Reads one scope entry from its JSON form: an object with "url" (a glob text)
// and optionally "app" (true/false for AnyProgram, a text for NamedProgram).
Result<UrlScopeEntry> url_scope_entry_from_json(const nlohmann::json& entry);
Result<UrlScope> url_scope_from_json(const std::vector<nlohmann::json>& allow,
                                     const std::vector<nlohmann::json>& deny);

}  // namespace sanvir
