// The opener as the application registers it: extension "opener" with its page
// commands, the link interceptor as its page script, and its start hook.
#pragma once

#include <memory>

#include "shell/extension.hpp"
#include "shell/external_opener.hpp"
#include "shell/local_origin.hpp"

namespace sanvir {

inline constexpr std::string_view kOpenerExtensionName = "opener";
// The opener's one optional setting. It governs whether a leading dot in a path
// pattern matches only literally; no granted command uses a path scope.
inline constexpr std::string_view kRequireLiteralLeadingDot = "require_literal_leading_dot";

// Registered before the permission set exists: the start hook reads the
// extension-wide scope the set gives "opener" (none given: open_url admits
// nothing, and so it does if the hook never ran). A scope entry of the wrong form, or a setting
// that is not a boolean, makes the start hook fail, which stops the build.
// local_origin is where the link interceptor acts.
Extension make_opener_extension(std::shared_ptr<ExternalOpener> opener, LocalOrigin local_origin);

}  // namespace sanvir
