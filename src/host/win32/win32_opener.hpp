// ExternalOpener through the Windows shell: ShellExecuteExW for URLs, files and
// named programs; SHOpenFolderAndSelectItems to show folders and selected items.
#pragma once

#include "shell/external_opener.hpp"

namespace sanvir {

class ShellOpener final : public ExternalOpener {
 public:
  OpenResult open_url(std::string_view target, std::optional<std::string_view> program) override;
  OpenResult reveal_item_in_dir(const std::vector<std::string>& paths) override;
};

}  // namespace sanvir
