// Who the application says it is.
#pragma once

#include <string_view>

#include "product/version.h"
#include "shell/app_context.hpp"
#include "support/error.hpp"

namespace sanvir {

inline constexpr std::string_view kProductName = "Sanvir";
inline constexpr std::string_view kVersion = SANVIR_VERSION;
inline constexpr std::string_view kIdentifier = "com.sanvir.desktop";
inline constexpr std::string_view kPublisher = "Sanvir Platform";
inline constexpr std::string_view kDescription =
    "منصة سنفير لتعليم العلوم الشرعية — تطبيق سطح المكتب";
inline constexpr std::string_view kPackageName = "sanvir-desktop";

// Builds the identity from the built-in values; fails only if the version text does not parse.
Result<AppIdentity> make_identity(std::string_view version = kVersion);

}  // namespace sanvir
