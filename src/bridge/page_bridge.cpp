#include "bridge/page_bridge.hpp"

#include <cstdio>
#include <exception>
#include <utility>

namespace sanvir {
namespace {

// Every answer goes back inline in this application, so the bridge never holds
// data for a later fetch; the command exists so that a page asking for some gets
// a plain answer instead of a permission refusal.
BridgeAnswer answer_internal(const nlohmann::json& args) {
  std::string id = "(none)";
  // Only a plain id is echoed: an array or object from the page may be nested
  // deeper than writing it out (a recursive walk) could go on a thread's stack.
  if (args.is_object())
    if (const auto it = args.find("id"); it != args.end())
      id = it->is_primitive() ? it->dump() : it->is_array() ? "(an array)" : "(an object)";
  return BridgeAnswer::failure("no data waiting under id " + id);
}

// The command name comes from the page: keep the report on one short line.
std::string printable_command(std::string_view command) {
  constexpr std::size_t limit = 80;
  std::string out;
  for (char c : command.substr(0, limit)) {
    const auto u = static_cast<unsigned char>(c);
    out.push_back(u < 0x20 || u == 0x7F ? '?' : c);
  }
  if (command.size() > limit) out += "...";
  return out;
}

}  // namespace

void write_line_to_stderr(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

CommandTable shell_commands(const ShellIdentity& identity) {
  CommandTable table;
  const auto constant = [](std::string value) {
    return [value = std::move(value)](const nlohmann::json&) -> CommandResult { return nlohmann::json(value); };
  };
  table.emplace("app.name", constant(identity.name));
  table.emplace("app.version", constant(identity.version));
  table.emplace("app.identifier", constant(identity.identifier));
  return table;
}

PageBridge::PageBridge(std::string invoke_key, std::shared_ptr<const PagePermissionSet> permissions,
                       CommandTable shell, std::vector<Extension> extensions, std::shared_ptr<TaskPool> pool,
                       BridgeErrorSink error_sink)
    : invoke_key_(std::move(invoke_key)),
      permissions_(std::move(permissions)),
      handlers_(std::move(shell)),
      extensions_(std::move(extensions)),
      pool_(std::move(pool)),
      error_sink_(std::move(error_sink)),
      dropped_lines_(std::make_unique<LineLimiter>(error_sink_, "page bridge: dropped calls")) {
  for (const Extension& ext : extensions_)
    for (const auto& [name, handler] : ext.commands) handlers_.emplace(ext.name + "." + name, handler);
}

bool PageBridge::has_handler(std::string_view full_name) const { return handlers_.find(full_name) != handlers_.end(); }

bool CallBudget::try_take() noexcept {
  unsigned now = in_flight_.load(std::memory_order_relaxed);
  do {
    if (now >= limit_) return false;
  } while (!in_flight_.compare_exchange_weak(now, now + 1, std::memory_order_relaxed));
  return true;
}

namespace {

// A call the host already holds as text: every part is at hand.
class TextCall final : public IncomingCall {
 public:
  TextCall(std::string_view wire, const BridgeSender& sender) : wire_(wire), sender_(sender) {}
  std::size_t size() const override { return wire_.size(); }
  std::string head(std::size_t n) const override { return std::string(wire_.substr(0, n)); }
  BridgeSender sender() const override { return sender_; }
  std::string text() const override { return std::string(wire_); }

 private:
  std::string_view wire_;
  const BridgeSender& sender_;
};

}  // namespace

void PageBridge::receive(std::string_view wire, const BridgeSender& sender,
                         std::function<void(std::string)> answer) const {
  receive(TextCall(wire, sender), std::move(answer));
}

void PageBridge::receive(const IncomingCall& incoming, std::function<void(std::string)> answer) const {
  // The cheap checks first, each before anything it does not need is read: a
  // flood of calls too large or with a wrong key costs a comparison each, holds
  // nothing and writes a bounded number of lines.
  const auto too_large = [&answer] {
    if (answer) answer(wire_answer(nullptr, BridgeAnswer::failure(std::string(kCallTooLarge))));
  };
  if (incoming.size() > kMaxCallBytes) return too_large();
  // The key and the space that ends it.
  const std::string head = incoming.head(invoke_key_.size() + 1);
  if (head.size() != invoke_key_.size() + 1 || head.back() != ' ' ||
      !is_invoke_key(std::string_view(head).substr(0, invoke_key_.size()), invoke_key_)) {
    dropped_lines_->write("page bridge: dropped a call that carried a wrong invoke key");
    return;
  }
  const BridgeSender sender = incoming.sender();
  CallRequest request{invoke_key_, {}, sender.window_label, sender.document_url, sender.from_main_frame};
  if (sender.current_document) request.current_document = *sender.current_document;
  static const PagePermissionSet no_grants({}, {}, {}, {}, {});
  if (sender_origin(permissions_ ? *permissions_ : no_grants, request) != PageOrigin::Local) {
    // Such a document's own bridge answers its calls where they are made; what
    // comes here from one is a late call of a document already replaced.
    dropped_lines_->write("page bridge: dropped a call from a document no grant covers");
    return;
  }
  const std::string wire = incoming.text();
  // The size given may have been a lower bound (UTF-16 units).
  if (wire.size() > kMaxCallBytes) return too_large();
  auto parsed = parse_wire_call(wire);
  if (!parsed) {
    dropped_lines_->write("page bridge: dropped a malformed call");
    return;
  }
  auto reply = [id = std::move(parsed->id), doc = std::move(parsed->doc), answer = std::move(answer)](const BridgeAnswer& a) {
    if (answer) answer(wire_answer(id, a, doc));
  };
  // The call holds its place in the budget until its answer has gone and the
  // callback carrying it is destroyed, whichever path it took.
  struct Ticket {
    std::shared_ptr<CallBudget> budget;
    ~Ticket() {
      if (budget) budget->give_back();
    }
  };
  if (sender.budget && !sender.budget->try_take()) {
    reply(BridgeAnswer::failure(std::string(kTooManyCalls)));
    return;
  }
  auto ticket = std::make_shared<Ticket>();
  ticket->budget = sender.budget;
  BridgeCall call{invoke_key_, std::move(parsed->command), std::move(parsed->args),
                  sender.window_label, sender.document_url, sender.from_main_frame, sender.current_document};
  dispatch(std::move(call), [reply = std::move(reply), ticket = std::move(ticket)](BridgeAnswer a) { reply(a); });
}

void PageBridge::dispatch(BridgeCall call, std::function<void(BridgeAnswer)> answer) const {
  CallRequest request{call.key, call.command, call.window_label, call.page_url, call.from_main_frame};
  if (call.current_document) request.current_document = *call.current_document;
  static const PagePermissionSet no_grants({}, {}, {}, {}, {});
  const PagePermissionSet& set = permissions_ ? *permissions_ : no_grants;
  CallVerdict verdict =
      decide_call(set, invoke_key_, request, [this](std::string_view name) { return has_handler(name); });

  switch (verdict.kind) {
    case CallVerdictKind::Dropped:
      // The key never appears in the line: it is the one secret of the bridge.
      dropped_lines_->write("page bridge: dropped a call to " + printable_command(call.command) +
                            " that carried a wrong invoke key");
      return;
    case CallVerdictKind::Internal:
      if (answer) answer(answer_internal(call.args));
      return;
    case CallVerdictKind::Refused:
      if (answer) answer(BridgeAnswer::failure(std::move(verdict.refusal)));
      return;
    case CallVerdictKind::Run:
      break;
  }

  CommandHandler handler = handlers_.find(call.command)->second;
  auto job = [handler = std::move(handler), args = std::move(call.args), answer = std::move(answer),
              command = std::move(call.command)]() {
    BridgeAnswer result;
    try {
      result = BridgeAnswer::from(handler(args));
    } catch (const std::exception& e) {
      result = BridgeAnswer::failure("command " + command + " failed: " + e.what());
    } catch (...) {
      result = BridgeAnswer::failure("command " + command + " failed");
    }
    if (answer) answer(std::move(result));
  };
  if (pool_) {
    pool_->post(std::move(job));
  } else {
    job();
  }
}

}  // namespace sanvir
