// libFuzzer target for the page bridge from wire text to answer text: what a
// page's relay posts goes through PageBridge::receive with the shipped
// permission set, the shell commands and the opener, for a sender made from the
// input. Fields, NUL-separated: flags, the call's text after the key, the
// sender's document URL, the top frame's current document, the window label.
// Flags: bits 0-1 the key put in front (the run's key and a space; nothing, so
// the text is the page's own from its first byte; a near miss of the run's key
// and a space; the run's key with no space); bit 2 from the main frame; bit 3 a
// current document is known; bit 4 the label field instead of "main"; bit 5 the
// sender's budget is used up.
//
// Properties: never a crash; no answer for a wrong key, a sender that is not
// the main frame's current document on the local origin, or a malformed call;
// otherwise exactly one answer, valid JSON: {"id": the call's id, "doc": the
// call's doc when it named one, "ok": bool,
// "value": ...} with a text value when it failed; a used-up budget answers the
// fixed refusal; every call gives its place in the budget back; the opener is
// reached only from the main frame's current document on the local origin in
// window "main".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge_wire.hpp"
#include "bridge_fixture.hpp"
#include "fuzz_support.hpp"
#include "url/origin_tuple.hpp"
#include "url/url.hpp"

namespace {

using nlohmann::json;
using sanvir::fuzz::require;

using sanvir::fuzz::parses_local;
constexpr std::string_view kKey = sanvir::fuzz::kBridgeKey;

// The call as this target reads the wire text by itself: the key before the
// first space and a JSON object with a number or text id, a text doc if any,
// and a text command.
std::optional<json> expected_id(std::string_view text) {
  const auto space = text.find(' ');
  if (space == std::string_view::npos || text.substr(0, space) != kKey) return std::nullopt;
  const json body = json::parse(text.substr(space + 1), nullptr, false);
  if (!body.is_object() || !body.contains("id") || !body.contains("command")) return std::nullopt;
  if (!(body["id"].is_number() || body["id"].is_string()) || !body["command"].is_string()) return std::nullopt;
  if (body.contains("doc") && !body["doc"].is_string()) return std::nullopt;
  return body["id"];
}

// The calling document the call names, if it names one.
json expected_doc(std::string_view text) {
  const json body = json::parse(text.substr(text.find(' ') + 1), nullptr, false);
  return body.is_object() && body.contains("doc") ? body["doc"] : json();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static sanvir::fuzz::BridgeFixture b;
  b.lines.clear();  // this target does not look at the error lines
  const auto f = sanvir::fuzz::fields(sanvir::fuzz::as_text(data, size), 5);
  const unsigned flags = f[0].empty() ? 0 : static_cast<unsigned char>(f[0][0]);

  std::string wire;
  switch (flags & 3) {
    case 0: wire = std::string(kKey) + " "; break;
    case 1: break;
    case 2: wire = std::string(kKey.substr(1)) + "x "; break;
    case 3: wire = std::string(kKey); break;
  }
  wire += f[1];

  sanvir::BridgeSender sender;
  sender.document_url = f[2];
  if (flags & 8) sender.current_document = std::string(f[3]);
  sender.window_label = (flags & 16) ? std::string(f[4]) : "main";
  sender.from_main_frame = flags & 4;
  const bool used_up = flags & 32;
  sender.budget = std::make_shared<sanvir::CallBudget>(used_up ? 0 : sanvir::kCallsInFlightPerDocument);

  const int opened_before = b.opener->calls;
  std::vector<std::string> answers;
  b.bridge->receive(wire, sender, [&](std::string a) { answers.push_back(std::move(a)); });

  require(sender.budget->in_flight() == 0, "a call kept its place in the budget", {wire});
  const auto id = expected_id(wire);
  const bool local_sender = sender.from_main_frame && parses_local(sender.document_url) &&
                            (!sender.current_document ||
                             sanvir::url::same_origin_tuple(sender.document_url, *sender.current_document));
  if (!id || !local_sender) {
    require(answers.empty(), "a wrong key, a sender no grant covers or a malformed call got an answer",
            {wire, sender.document_url, answers.empty() ? "" : answers[0]});
    require(b.opener->calls == opened_before, "a call without an answer reached the opener", {wire});
    return 0;
  }
  require(answers.size() == 1, "a well-formed call with the right key is answered exactly once", {wire});
  const json answer = json::parse(answers[0], nullptr, false);
  const json doc = expected_doc(wire);
  require(answer.is_object() && answer.size() == (doc.is_null() ? 3u : 4u) && answer.contains("id") &&
              answer.contains("ok") && answer.contains("value") && answer["ok"].is_boolean(),
          "the answer is not {id, [doc,] ok, value}", {wire, answers[0]});
  require(answer["id"] == *id, "the answer carries another id", {wire, answers[0]});
  require(doc.is_null() || answer["doc"] == doc, "the answer names another document than the call", {wire, answers[0]});
  const bool ok = answer["ok"].get<bool>();
  if (!ok) require(answer["value"].is_string(), "a failure whose value is no text", {answers[0]});
  if (used_up)
    require(!ok && answer["value"] == sanvir::kTooManyCalls, "a used-up budget without its refusal", {answers[0]});

  const bool may_run = sender.from_main_frame && sender.window_label == "main" && parses_local(sender.document_url) &&
                       (!sender.current_document || parses_local(*sender.current_document));
  if (b.opener->calls != opened_before)
    require(may_run && !used_up, "the opener was reached from a sender that may not call it",
            {wire, sender.document_url, sender.current_document.value_or("(none)"), sender.window_label});
  if (!may_run && ok) {
    // Only the shell's queries can succeed, and only for a local sender.
    sanvir::fuzz::fail("a call from a sender that may not call anything succeeded", {wire, answers[0]});
  }
  return 0;
}
