// Carries a page's command call to its handler: the invoke key and the grants
// are checked first (see decide_call), then the command runs on the task pool
// and its answer goes back through the host's callback.
#pragma once

#include <atomic>
#include <cstddef>
#include <expected>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge_wire.hpp"
#include "bridge/line_limiter.hpp"
#include "bridge/permissions.hpp"
#include "shell/extension.hpp"
#include "support/task_pool.hpp"

namespace sanvir {

struct BridgeCall {
  std::string key;      // the invoke key the call carries
  std::string command;  // full name, "<group>.<command>"
  nlohmann::json args;  // named arguments (an object)
  std::string window_label;
  std::string page_url;  // the URL of the document that posted the call
  bool from_main_frame = true;
  // The top frame's current committed document, when the host tracks it apart
  // from the sender (see CallRequest).
  std::optional<std::string> current_document = std::nullopt;
};

// One document's calls between dispatch and answer. The host keeps one per
// document it shows; calls beyond the limit are refused with kTooManyCalls.
class CallBudget {
 public:
  explicit CallBudget(unsigned limit) : limit_(limit) {}
  bool try_take() noexcept;
  void give_back() noexcept { in_flight_.fetch_sub(1, std::memory_order_relaxed); }
  unsigned in_flight() const noexcept { return in_flight_.load(std::memory_order_relaxed); }

 private:
  unsigned limit_;
  std::atomic<unsigned> in_flight_{0};
};
inline constexpr unsigned kCallsInFlightPerDocument = 256;
inline constexpr std::string_view kTooManyCalls = "Too many calls in flight";

// Where a call came from, as the host knows it without asking the page.
struct BridgeSender {
  std::string document_url;  // the posting document's URL, read where the page cannot forge it
  std::optional<std::string> current_document;
  std::string window_label;
  bool from_main_frame = true;
  std::shared_ptr<CallBudget> budget;  // the posting document's; null: no bound
};

// A call as the host holds it before converting any of it. The bridge reads
// its parts in the order of its checks (size, key, sender, text) and stops at
// the first that fails, so a host reads each part only when it is asked for it.
class IncomingCall {
 public:
  virtual ~IncomingCall() = default;
  // The wire text's length in UTF-8 bytes, or a lower bound of it (a count of
  // UTF-16 units), known without converting the text.
  virtual std::size_t size() const = 0;
  // The first `n` bytes of the wire text, or all of it when it is shorter.
  virtual std::string head(std::size_t n) const = 0;
  virtual BridgeSender sender() const = 0;
  // The whole wire text, key included.
  virtual std::string text() const = 0;
};

// Receives one line (no newline) about a dropped call.
using BridgeErrorSink = std::function<void(std::string_view line)>;
void write_line_to_stderr(std::string_view line);

// The window shell's commands the application implements, keyed by full name:
// "app.name", "app.version", "app.identifier".
struct ShellIdentity {
  std::string name;
  std::string version;
  std::string identifier;
};
CommandTable shell_commands(const ShellIdentity& identity);

class PageBridge {
 public:
  PageBridge(std::string invoke_key, std::shared_ptr<const PagePermissionSet> permissions,
             CommandTable shell_commands, std::vector<Extension> extensions, std::shared_ptr<TaskPool> pool,
             BridgeErrorSink error_sink = write_line_to_stderr);

  // Any thread. A dropped call never calls `answer` and writes one line to the
  // error sink. Refusals are answered before dispatch returns, on the caller's
  // thread; commands are answered from a pool worker. The host moves answers to
  // its UI thread as it needs.
  void dispatch(BridgeCall call, std::function<void(BridgeAnswer)> answer) const;

  // A call as it arrives on the wire, checked in the order size, key, sender,
  // and only then parsed. A call over kMaxCallBytes is answered kCallTooLarge
  // (with a null id: nothing of it was parsed); a wrong key, a sender no grant
  // covers (see sender_origin) or a malformed call gets no answer and a line on
  // the error sink (a few a second at most). Every other call is answered
  // exactly once with the wire answer text, like dispatch. Calls beyond the
  // sender's budget are refused with kTooManyCalls.
  void receive(const IncomingCall& call, std::function<void(std::string)> answer) const;
  // The same for a call the host already holds as text.
  void receive(std::string_view wire, const BridgeSender& sender, std::function<void(std::string)> answer) const;

  bool has_handler(std::string_view full_name) const;
  const std::vector<Extension>& extensions() const noexcept { return extensions_; }

 private:
  std::string invoke_key_;
  std::shared_ptr<const PagePermissionSet> permissions_;
  CommandTable handlers_;  // by full name
  std::vector<Extension> extensions_;
  std::shared_ptr<TaskPool> pool_;
  BridgeErrorSink error_sink_;
  std::unique_ptr<LineLimiter> dropped_lines_;
};

}  // namespace sanvir
