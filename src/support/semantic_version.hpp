// Semantic Versioning 2.0.0: a version text read into its numbers and labels.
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

// A text that is not a version is an error with a description naming the text.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace sanvir
