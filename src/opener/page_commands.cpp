/*
 * Turns a page command's JSON arguments into typed values, applies the command's rules and calls
 * the native opener, returning the first failure as text. The readers look up a key through
 * find_arg and build their errors with missing_key or wrong_type, which share the prefix made by
 * invalid_args. Handlers read all their arguments before deciding anything, so a malformed
 * optional argument is reported ahead of a scope refusal. The last functions check and group paths
 * for a native reveal.
 */
#include "opener/page_commands.hpp"

#include "support/error.hpp"

#include <algorithm>
#include <string>

#include "support/text_cat.hpp"

namespace sanvir {
namespace {

using nlohmann::json;

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return cat("invalid args `", key, "` for command `", command, "`: ", reason);
}

// For open_url without "url" the whole text is: invalid args `url` for command `open_url`: command
// open_url missing required key url.
std::string missing_key(std::string_view key, std::string_view command) {
  return invalid_args(key, command, cat("command ", command, " missing required key ", key));
}

// For a "url" of 3 the reason reads: invalid type: integer `3`, expected a string.
std::string wrong_type(std::string_view key, std::string_view command, const json& value, std::string_view expected) {
  return invalid_args(key, command, cat("invalid type: ", describe_json_value(value), ", expected ", expected));
}

// Arguments that are not an object carry no named keys at all.
const json* find_arg(const json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  // The pointer refers into args and is valid only as long as args is. A key holding null still
  // gives a non-null pointer, which lets callers tell null from absent.
  return it == args.end() ? nullptr : &*it;
}

std::string with_program(const std::optional<std::string>& program) {
  return program ? " with " + *program : std::string();
}

}  // namespace

std::string format_open_error(const OpenError& error) {
  if (!error.os_code) return error.message;
  return with_os_error_code(error.message, *error.os_code);
}

std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return cat("boolean `", value.get<bool>() ? "true" : "false", "`");
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return cat("integer `", value.dump(), "`");
    case json::value_t::number_float: return cat("floating point `", value.dump(), "`");
    // dump keeps the quotes and escapes control characters. Arrays and objects below are named by
    // kind only, so their size does not lengthen the message.
    case json::value_t::string: return cat("string ", value.dump());
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    case json::value_t::binary: return "byte array";
    case json::value_t::discarded: break;
  }
  return "unknown value";
}

std::expected<std::string, std::string> read_required_string(const json& args, std::string_view command,
                                                             std::string_view key) {
  const json* v = find_arg(args, key);
  // Null counts as present here, so {"url": null} is reported as a wrong type and not as a missing
  // key.
  if (!v) return std::unexpected(missing_key(key, command));
  if (!v->is_string()) return std::unexpected(wrong_type(key, command, *v, "a string"));
  return v->get<std::string>();
}

// The result has three states: an error, success without a string, and a string. Callers must test
// the expected first and the optional inside it second.
std::expected<std::optional<std::string>, std::string> read_optional_string(const json& args,
                                                                            std::string_view command,
                                                                            std::string_view key) {
  const json* v = find_arg(args, key);
  if (!v || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return std::unexpected(wrong_type(key, command, *v, "a string or null"));
  return std::optional<std::string>(v->get<std::string>());
}

std::expected<std::vector<std::string>, std::string> read_required_string_array(const json& args,
                                                                                std::string_view command,
                                                                                std::string_view key) {
  const json* v = find_arg(args, key);
  if (!v) return std::unexpected(missing_key(key, command));
  if (!v->is_array()) return std::unexpected(wrong_type(key, command, *v, "a sequence of strings"));
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const json& item : *v) {
    // The first item that is not a string fails the whole read, and the message describes that
    // item, not the array: ["a", 3] reports integer `3`.
    if (!item.is_string()) return std::unexpected(wrong_type(key, command, item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

CommandResult open_url_command(ExternalOpener& opener, const UrlScope& scope, const json& args) {
  auto url = read_required_string(args, kOpenUrlCommand, "url");
  if (!url) return std::unexpected(std::move(url.error()));
  auto program = read_optional_string(args, kOpenUrlCommand, "with");
  if (!program) return std::unexpected(std::move(program.error()));

  // The view borrows the string held by `program`, which lives until the handler returns. An empty
  // string still counts as a named program, distinct from none.
  const std::optional<std::string_view> program_view =
      *program ? std::optional<std::string_view>(**program) : std::nullopt;
  // This check has to come before the native call, and both get the same URL and program, so what
  // was permitted is what is opened.
  if (!url_scope_permits(scope, *url, program_view))
    return std::unexpected(cat("Not allowed to open url ", *url, with_program(*program)));

  if (auto opened = opener.open_url(*url, program_view); !opened)
    return std::unexpected(format_open_error(opened.error()));
  return json(nullptr);
}

CommandResult reveal_item_in_dir_command(ExternalOpener& opener, const json& args) {
  auto paths = read_required_string_array(args, kRevealItemInDirCommand, "paths");
  if (!paths) return std::unexpected(std::move(paths.error()));
  // An empty list succeeds without reaching the native opener.
  if (paths->empty()) return json(nullptr);
  if (auto shown = opener.reveal_item_in_dir(*paths); !shown) return std::unexpected(format_open_error(shown.error()));
  return json(nullptr);
}

// Reading the arguments first means a malformed request gets the argument error, and only a
// well-formed one gets the refusal.
CommandResult open_path_command(const json& args) {
  auto path = read_required_string(args, kOpenPathCommand, "path");
  if (!path) return std::unexpected(std::move(path.error()));
  auto program = read_optional_string(args, kOpenPathCommand, "with");
  if (!program) return std::unexpected(std::move(program.error()));
  return std::unexpected(cat("Not allowed to open path ", *path, with_program(*program)));
}

namespace reveal_text {
std::string no_parent(std::string_view path) { return cat("Path doesn't have a parent: ", path); }
std::string not_convertible(std::string_view path) {
  return cat("Failed to convert path '", path, "' to ITEMIDLIST");
}
}  // namespace reveal_text

// Nullopt means the text passed. The errors carry no system code, so format_open_error gives their
// message unchanged.
std::optional<OpenError> check_reveal_path_text(std::string_view path) {
  if (path.empty()) return OpenError{std::string(reveal_text::kEmptyPath), std::nullopt};
  if (path.find('\0') != std::string_view::npos) return OpenError{std::string(reveal_text::kContainsNul), std::nullopt};
  return std::nullopt;
}

// The pairs (A, A/1), (B, B/1), (A, A/2) give group A with A/1 and A/2, then group B with B/1.
// Parents are compared byte for byte, so two spellings of one folder form two groups, and
// duplicate paths are kept.
std::vector<RevealGroup> group_by_parent(const std::vector<std::pair<std::string, std::string>>& parent_and_path) {
  std::vector<RevealGroup> groups;
  for (const auto& [parent, path] : parent_and_path) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const RevealGroup& g) { return g.parent == parent; });
    // Inserting may reallocate the vector and invalidate `it`, so it is reassigned to the new
    // group before the path is added below.
    if (it == groups.end()) it = groups.insert(groups.end(), RevealGroup{parent, {}});
    it->paths.push_back(path);
  }
  return groups;
}

}  // namespace sanvir
