// Hands a URL or a path to the operating system's default handler (or a named
// program). Implemented once per platform; the policies and page commands use it
// through this interface so tests can record what was handed over.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sanvir {

struct OpenError {
  std::string message;               // the text a page receives
  std::optional<std::uint32_t> os_code;  // the system's error code, when a system call failed
};

using OpenResult = std::expected<void, OpenError>;

class ExternalOpener {
 public:
  virtual ~ExternalOpener() = default;
  // Blocks until the launch is accepted or refused; never waits for the launched program.
  virtual OpenResult open_url(std::string_view target, std::optional<std::string_view> program) = 0;
  virtual OpenResult reveal_item_in_dir(const std::vector<std::string>& paths) = 0;
  // Starts handing the URL to the default handler and returns at once; the
  // outcome is dropped. What navigation decisions use, so that no launch holds
  // up the window. Platforms without an asynchronous launch block as open_url.
  virtual void open_url_detached(std::string_view target) { (void)open_url(target, std::nullopt); }
};

}  // namespace sanvir
