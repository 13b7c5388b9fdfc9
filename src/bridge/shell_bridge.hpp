// The page bridge a shell is built with: the builder's key and extensions, the
// shell's own commands, then the extensions started in registration order.
#pragma once

#include <memory>

#include "bridge/page_bridge.hpp"
#include "shell/app_builder.hpp"
#include "shell/app_context.hpp"

namespace sanvir {

Result<std::unique_ptr<PageBridge>> build_page_bridge(const AppBuilder& builder, const AppContext& context);

}  // namespace sanvir
