// libFuzzer target for the page bridge: a call built from the input goes through
// the bridge with the shipped permission set, the application's shell commands
// and the opener. Input fields, NUL-separated: flags, command name, the
// arguments' JSON text, the page's URL, the window label, a key. Flags: bit 0 the
// call comes from the main frame; bits 1-2 the key (the run's key, the key field,
// the run's key with its last character changed, the run's key with one more);
// bit 3 the label field instead of "main".
//
// Properties: never a crash; a call with a wrong key gets no answer and no more
// than its (rate-limited) error line, never holding the run's key; every other
// call gets exactly one answer that serialises to JSON and back; a refusal is
// one of the fixed texts; a command runs (and anything reaches the opener) only
// for the main frame of a page on the local origin in window "main".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_fixture.hpp"
#include "fuzz_support.hpp"
#include "url/url.hpp"

namespace {

using nlohmann::json;
using sanvir::fuzz::require;

using sanvir::fuzz::parses_local;
constexpr std::string_view kKey = sanvir::fuzz::kBridgeKey;

// The local origin judged from the text: after the URL parser's trimming and tab
// and newline removal, "sanvr://" (any case) must open it.
bool looks_local(std::string_view url) {
  std::string t;
  for (char c : url)
    if (c != '\t' && c != '\n' && c != '\r') t += c;
  std::size_t b = 0;
  while (b < t.size() && static_cast<unsigned char>(t[b]) <= 0x20) ++b;
  std::string head = t.substr(b, 8);
  for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return head == "sanvr://";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static sanvir::fuzz::BridgeFixture b;
  const auto f = sanvir::fuzz::fields(sanvir::fuzz::as_text(data, size), 6);
  const unsigned flags = f[0].empty() ? 0 : static_cast<unsigned char>(f[0][0]);

  sanvir::BridgeCall call;
  call.from_main_frame = flags & 1;
  switch ((flags >> 1) & 3) {
    case 0: call.key = kKey; break;
    case 1: call.key = f[5]; break;
    case 2: call.key = std::string(kKey.substr(0, kKey.size() - 1)) + (kKey.back() == 'x' ? 'y' : 'x'); break;
    case 3: call.key = std::string(kKey) + 'x'; break;
  }
  call.window_label = (flags & 8) ? std::string(f[4]) : "main";
  call.command = f[1];
  call.page_url = f[3];
  call.args = json::parse(f[2], nullptr, false);
  if (call.args.is_discarded()) call.args = json::object();

  const bool right_key = call.key == kKey;
  const std::string command = call.command, page = call.page_url, label = call.window_label;
  const bool main_frame = call.from_main_frame;
  const std::size_t lines_before = b.lines.size();
  const int opened_before = b.opener->calls;

  std::vector<sanvir::BridgeAnswer> answers;
  b.bridge->dispatch(std::move(call), [&](sanvir::BridgeAnswer a) { answers.push_back(std::move(a)); });

  if (!right_key) {
    require(answers.empty(), "a wrong key got an answer", {command});
    // Lines about dropped calls are rate-limited: this call's (or none) and perhaps
    // the count of those left out before it.
    require(b.lines.size() <= lines_before + 2, "more than one report of a dropped call", {command});
    for (std::size_t i = lines_before; i < b.lines.size(); ++i)
      // (A page that wrote the key into its command name reads back its own text.)
      require(b.lines[i].find('\n') == std::string::npos &&
                  (b.lines[i].find(kKey) == std::string::npos || command.find(kKey) != std::string::npos),
              "the error line spans lines or shows the key", {b.lines[i]});
    require(b.opener->calls == opened_before, "a wrong key reached the opener", {command});
    b.lines.clear();
    return 0;
  }
  require(answers.size() == 1, "a call with the right key is answered exactly once", {command});
  require(b.lines.size() == lines_before, "an error line for a call with the right key", {command});
  const sanvir::BridgeAnswer& a = answers.front();

  // Whatever the answer, the page must be able to receive it as JSON. The hosts
  // write answers with bytes that are not UTF-8 replaced (a command name of the
  // page's own making comes back in refusals).
  const json wire = a.ok ? json{{"id", 1}, {"ok", true}, {"value", a.value}}
                         : json{{"id", 1}, {"ok", false}, {"value", a.error}};
  std::string text;
  try {
    text = wire.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const json::exception& e) {
    sanvir::fuzz::fail("the answer does not serialise", {command, e.what()});
  }
  const json back = json::parse(text, nullptr, false);
  require(!back.is_discarded(), "the answer is not valid JSON", {text});
  if (sanvir::fuzz::valid_utf8(command)) require(back == wire, "the answer does not read back", {text});

  const bool may_run = main_frame && label == "main" && parses_local(page);
  if (may_run) require(looks_local(page), "a page judged local that does not name the local scheme", {page});
  if (b.opener->calls != opened_before)
    require(may_run && (command == "opener.open_url" || command == "opener.reveal_item_in_dir"),
            "the opener was reached from a page that may not call it", {command, page, label});

  if (command == sanvir::kBridgeInternalCommand) {
    require(!a.ok && a.error.starts_with("no data waiting under id "), "the internal command's answer", {a.error});
  } else if (!may_run) {
    require(!a.ok && a.error == "Command " + command + " not allowed by ACL", "a refusal without the ACL text",
            {command, page, label, a.ok ? "" : a.error});
  } else if (command == "opener.open_path") {
    require(!a.ok && a.error == "Command opener.open_path not allowed by ACL", "open_path is never granted", {});
  } else if (command == "app.version") {
    require(a.ok && a.value == "1.0.1", "the version query on a local page", {});
  } else if (!a.ok && a.error.starts_with("Command ")) {
    require(a.error == "Command " + command + " not allowed by ACL" || a.error == "Command " + command + " not found",
            "a refusal that is neither text", {command, a.error});
  }
  return 0;
}
