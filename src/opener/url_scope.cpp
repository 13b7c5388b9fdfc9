/*
 * Decides whether a URL and an optional program pass a scope, and reads such scopes from JSON. An
 * entry hits only when its program condition and its glob both match, and the same test serves the
 * deny and allow lists.
 */
#include "opener/url_scope.hpp"

#include <algorithm>

#include "opener/glob.hpp"

namespace sanvir {
namespace {

bool entry_matches(const UrlScopeEntry& e, std::string_view url, std::optional<std::string_view> program) {
  return app_match_admits(e.program, program) && glob_match(e.url, url);
}

}  // namespace

bool app_match_admits(const AppMatch& condition, std::optional<std::string_view> program) noexcept {
  if (std::holds_alternative<NoProgram>(condition)) return !program.has_value();
  // The flag has the same meaning in both lists, so a deny entry with false never hits and denies
  // nothing.
  if (const auto* any = std::get_if<AnyProgram>(&condition)) return any->admits;
  const auto& named = std::get<NamedProgram>(condition);
  return program.has_value() && *program == named.name;
}

bool url_scope_permits(const UrlScope& scope, std::string_view url, std::optional<std::string_view> program) {
  const auto hit = [&](const UrlScopeEntry& e) { return entry_matches(e, url, program); };
  if (std::any_of(scope.deny.begin(), scope.deny.end(), hit)) return false;
  return std::any_of(scope.allow.begin(), scope.allow.end(), hit);
}

Result<UrlScopeEntry> url_scope_entry_from_json(const nlohmann::json& entry) {
  if (!entry.is_object()) return fail("a url scope entry must be an object, got " + entry.dump());
  const auto url = entry.find("url");
  if (url == entry.end() || !url->is_string())
    return fail("a url scope entry needs a \"url\" text, got " + entry.dump());
  // Without "app" the entry hits only requests that name no program; "app": true covers requests
  // with and without one.
  UrlScopeEntry out{url->get<std::string>(), NoProgram{}};
  if (const auto app = entry.find("app"); app != entry.end()) {
    if (app->is_boolean()) {
      out.program = AnyProgram{app->get<bool>()};
    } else if (app->is_string()) {
      out.program = NamedProgram{app->get<std::string>()};
    } else {
      return fail("the \"app\" of a url scope entry must be a boolean or a text, got " + app->dump());
    }
  }
  return out;
}

Result<UrlScope> url_scope_from_json(const std::vector<nlohmann::json>& allow,
                                     const std::vector<nlohmann::json>& deny) {
  UrlScope scope;
  // The pairs hold pointers, so one loop fills both lists of the result. The first bad entry ends
  // the read and the partly filled scope is discarded.
  for (const auto& [from, to] : {std::pair{&allow, &scope.allow}, std::pair{&deny, &scope.deny}}) {
    for (const auto& j : *from) {
      auto e = url_scope_entry_from_json(j);
      if (!e) return std::unexpected(e.error());
      to->push_back(std::move(*e));
    }
  }
  return scope;
}

}  // namespace sanvir
