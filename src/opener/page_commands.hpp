// The opener's page commands: argument reading, the URL scope check and the texts
// a page's promise is rejected with. Each handler returns null on success.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "opener/url_scope.hpp"
#include "shell/extension.hpp"
#include "shell/external_opener.hpp"

namespace sanvir {

inline constexpr std::string_view kOpenUrlCommand = "open_url";
inline constexpr std::string_view kRevealItemInDirCommand = "reveal_item_in_dir";
inline constexpr std::string_view kOpenPathCommand = "open_path";

// "{message} (os error N)" when the failure came from a system call, else the message.
std::string format_open_error(const OpenError& error);

// How an argument of the wrong JSON type is described: "integer `3`", "null", "map"…
std::string describe_json_value(const nlohmann::json& value);

// Argument readers. Their errors are the whole text a page receives:
// "invalid args `{key}` for command `{command}`: {reason}".
std::expected<std::string, std::string> read_required_string(const nlohmann::json& args, std::string_view command,
                                                             std::string_view key);
// Absent and null both mean "not given".
std::expected<std::optional<std::string>, std::string> read_optional_string(const nlohmann::json& args,
                                                                            std::string_view command,
                                                                            std::string_view key);
std::expected<std::vector<std::string>, std::string> read_required_string_array(const nlohmann::json& args,
                                                                                std::string_view command,
                                                                                std::string_view key);

// open_url {url, with?}: scope check on the URL text exactly as sent, then the
// native open_url with it.
CommandResult open_url_command(ExternalOpener& opener, const UrlScope& scope, const nlohmann::json& args);

// reveal_item_in_dir {paths}: the native reveal; its path errors are passed on.
CommandResult reveal_item_in_dir_command(ExternalOpener& opener, const nlohmann::json& args);

// open_path {path, with?}: no path scope is ever granted, so after reading its
// arguments every request is refused ("Not allowed to open path …").
CommandResult open_path_command(const nlohmann::json& args);

// Texts of the native reveal's path checks, shared by the platform openers.
namespace reveal_text {
inline constexpr std::string_view kEmptyPath = "cannot make an empty path absolute";
inline constexpr std::string_view kContainsNul = "strings passed to WinAPI cannot contain NULs";
inline constexpr std::string_view kMissing = "path doesn't exist";
std::string no_parent(std::string_view path);         // "Path doesn't have a parent: {path}"
std::string not_convertible(std::string_view path);   // "Failed to convert path '{path}' to ITEMIDLIST"
}  // namespace reveal_text

// The checks of a path text that need no file system: empty, or holding a NUL.
std::optional<OpenError> check_reveal_path_text(std::string_view path);

// Paths grouped by parent folder: groups in order of first appearance, paths in
// their order within a group. Input pairs are (parent, path).
struct RevealGroup {
  std::string parent;
  std::vector<std::string> paths;
};
std::vector<RevealGroup> group_by_parent(const std::vector<std::pair<std::string, std::string>>& parent_and_path);

}  // namespace sanvir
