// Builds the built-in settings record from the product's data and what the host
// reports.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "product/identity.hpp"
#include "shell/app_context.hpp"
#include "shell/local_origin.hpp"
#include "support/error.hpp"

namespace sanvir {

// The identity, the default window icon (load_icon may be empty: no icon), the
// asset table and the permission set for pages of `local_origin`. `version` is
// the built-in version text; it exists as a parameter so tests can see a bad
// version fail.
Result<AppContext> make_app_context(LocalOrigin local_origin,
                                    const std::function<std::optional<RgbaImage>()>& load_icon,
                                    std::string_view version = kVersion);

}  // namespace sanvir
