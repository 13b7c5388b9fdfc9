// Which page commands this build grants, to which window and origin.
#pragma once

#include "bridge/permissions.hpp"
#include "shell/local_origin.hpp"

namespace sanvir {

// Window "main", pages of `local_origin` only, the shell's and the opener's
// default sets, and the opener's scope: allow mailto:*, tel:*, http://*, https://*.
PagePermissionSet shipped_permission_set(LocalOrigin local_origin);

}  // namespace sanvir
