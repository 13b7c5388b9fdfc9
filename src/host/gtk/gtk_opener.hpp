// The Linux hand-off: GIO's default-handler launch, a named program started
// directly (never through a shell), and the file manager's ShowItems over D-Bus.
#pragma once

#include "shell/external_opener.hpp"

namespace sanvir {

class GtkOpener final : public ExternalOpener {
 public:
  OpenResult open_url(std::string_view target, std::optional<std::string_view> program) override;
  // GIO's asynchronous default-handler launch: the UI thread never waits for it.
  void open_url_detached(std::string_view target) override;
  OpenResult reveal_item_in_dir(const std::vector<std::string>& paths) override;
};

}  // namespace sanvir
