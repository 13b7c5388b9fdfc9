// Who the application says it is, and the version as a semantic version.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace sanvir {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;  // without the leading "-"
  std::string build;        // without the leading "+"
};

// Semantic Versioning 2.0.0. A text that is not a version is an error with a description.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct AppIdentity {
  std::string product_name;
  std::string version;
  SemanticVersion version_numbers;
  std::string identifier;
  std::string publisher;
  std::string description;
  std::string package_name;
};

inline constexpr std::string_view kProductName = "Sanvir";
inline constexpr std::string_view kVersion = "1.0.1";
inline constexpr std::string_view kIdentifier = "com.sanvir.desktop";
inline constexpr std::string_view kPublisher = "Sanvir Platform";
inline constexpr std::string_view kDescription =
    "منصة سنفير لتعليم العلوم الشرعية — تطبيق سطح المكتب";
inline constexpr std::string_view kPackageName = "sanvir-desktop";

// Builds the identity from the built-in values; fails only if the version text does not parse.
Result<AppIdentity> make_identity(std::string_view version = kVersion);

}  // namespace sanvir
