// The bridge's wire: malformed calls, the answer envelope, and a call's way from
// wire text to answer (key first, sender rule, calls in flight, bounded reports).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/bridge_wire.hpp"
#include "bridge/line_limiter.hpp"
#include "bridge/page_bridge.hpp"
#include "product/grants.hpp"

namespace sanvir {
namespace {

using nlohmann::json;

constexpr const char* kKey = "Zk9#x!Q2w.e3R4t5Y6u7";

TEST(WireCall, MalformedCallsAreNotCalls) {
  const char* malformed[] = {
      "",
      "Zk9#x!Q2w.e3R4t5Y6u7",                                     // no body
      "Zk9#x!Q2w.e3R4t5Y6u7 ",                                    // empty body
      "Zk9#x!Q2w.e3R4t5Y6u7 [1,2]",                               // not an object
      "Zk9#x!Q2w.e3R4t5Y6u7 {\"id\":1,\"command\":\"app.name\"",  // cut short
      "Zk9#x!Q2w.e3R4t5Y6u7 {\"command\":\"app.name\"}",          // no id
      "Zk9#x!Q2w.e3R4t5Y6u7 {\"id\":{},\"command\":\"app.name\"}",
      "Zk9#x!Q2w.e3R4t5Y6u7 {\"id\":null,\"command\":\"app.name\"}",
      "Zk9#x!Q2w.e3R4t5Y6u7 {\"id\":1}",                          // no command
      "Zk9#x!Q2w.e3R4t5Y6u7 {\"id\":1,\"command\":7}",
      "Zk9#x!Q2w.e3R4t5Y6u7 {\"id\":1,\"command\":\"a\"} trailing",
  };
  for (const char* text : malformed) EXPECT_FALSE(parse_wire_call(text)) << text;
}

TEST(WireCall, KeyIdCommandAndArgsAreRead) {
  const std::string text = std::string(kKey) + " {\"id\":\"7\",\"command\":\"opener.open_url\",\"args\":{\"url\":\"x y\"}}";
  EXPECT_EQ(wire_key(text), kKey);
  const auto call = parse_wire_call(text);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->id, json("7"));
  EXPECT_EQ(call->command, "opener.open_url");
  EXPECT_EQ(call->args, (json{{"url", "x y"}}));
  // Arguments may be left out; the key part of a text without a space is all of it.
  EXPECT_EQ(parse_wire_call("k {\"id\":1,\"command\":\"app.name\"}")->args, json::object());
  EXPECT_EQ(wire_key("no-space-at-all"), "no-space-at-all");
}

TEST(WireAnswer, IsAlwaysValidJsonWithTheCallsId) {
  const std::string bad_utf8 = "caf\xC3";
  for (const BridgeAnswer& a : {BridgeAnswer::success("1.0.1"), BridgeAnswer::success(nullptr),
                                BridgeAnswer::failure("Command x not allowed by ACL"), BridgeAnswer::failure(bad_utf8),
                                BridgeAnswer::success(json{{"k", bad_utf8}})}) {
    const auto parsed = json::parse(wire_answer(42, a), nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << wire_answer(42, a);
    EXPECT_EQ(parsed["id"], 42);
    EXPECT_EQ(parsed["ok"], a.ok);
  }
  EXPECT_EQ(json::parse(wire_answer("a", BridgeAnswer::failure("no")))["value"], "no");
}

TEST(LineLimiter, AFewLinesASecondThenACountOfTheRest) {
  using namespace std::chrono_literals;
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  std::vector<std::string> out;
  {
    LineLimiter limiter([&](std::string_view l) { out.emplace_back(l); }, "dropped", 3, [&] { return now; });
    for (int i = 0; i < 1000; ++i) limiter.write("line");
    EXPECT_EQ(out, (std::vector<std::string>{"line", "line", "line"}));
    now += 1s;
    limiter.write("line");
    EXPECT_EQ(out.size(), 5u);
    EXPECT_EQ(out[3], "dropped: 997 more left out");
    now += 200ms;
    limiter.write("line");
    limiter.write("line");
    limiter.write("line");  // the fourth of this window
  }  // the count of what was left out goes out when the limiter does
  EXPECT_EQ(out.back(), "dropped: 1 more left out");
  EXPECT_EQ(out.size(), 8u);
}

class WireBridgeTest : public ::testing::Test {
 protected:
  WireBridgeTest() {
    auto permissions = std::make_shared<const PagePermissionSet>(shipped_permission_set(kLinuxLocalOrigin));
    Extension slow;
    slow.name = "test";
    slow.commands.emplace("wait", [this](const json&) -> CommandResult {
      release.wait();
      return json("done");
    });
    bridge = std::make_unique<PageBridge>(kKey, permissions, shell_commands({"Sanvir", "1.0.1", "com.sanvir.desktop"}),
                                          std::vector<Extension>{slow}, pool, [this](std::string_view line) {
                                            std::lock_guard lock(mutex);
                                            lines.emplace_back(line);
                                          });
  }

  static std::string wire(const std::string& key, const json& id, const std::string& command) {
    return key + " " + json{{"id", id}, {"command", command}, {"args", json::object()}}.dump();
  }

  // Sends and waits (bounded) for the answer text; "" when none came.
  std::string send(const std::string& text, const BridgeSender& sender) {
    auto done = std::make_shared<std::promise<std::string>>();
    auto got = done->get_future();
    bridge->receive(text, sender, [done](std::string a) { done->set_value(std::move(a)); });
    if (got.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return {};
    return got.get();
  }

  static BridgeSender from(std::string document, std::optional<std::string> current = std::nullopt) {
    BridgeSender s;
    s.document_url = std::move(document);
    s.current_document = std::move(current);
    s.window_label = "main";
    return s;
  }

  std::promise<void> gate;
  std::shared_future<void> release = gate.get_future().share();
  std::shared_ptr<TaskPool> pool = std::make_shared<TaskPool>(4);
  std::unique_ptr<PageBridge> bridge;
  std::mutex mutex;
  std::vector<std::string> lines;
};

TEST_F(WireBridgeTest, TheSenderIsTheDocumentThatPostedTheCall) {
  const std::string version = wire(kKey, 1, "app.version");
  const std::string granted = R"({"id":1,"ok":true,"value":"1.0.1"})";
  const std::string refused = R"({"id":1,"ok":false,"value":"Command app.version not allowed by ACL"})";
  struct Case {
    const char* document;
    std::optional<std::string> current;
    const std::string& answer;
  } cases[] = {
      {"sanvr://localhost/", std::nullopt, granted},
      {"sanvr://localhost/index.html#x", "sanvr://localhost/", granted},
      // A platform page whose navigation to the local origin is under way, or
      // already done: its calls stay its own.
      {"https://sanvir.com/", "sanvr://localhost/", refused},
      {"https://sanvir.com/", std::nullopt, refused},
      // A local document that is no longer the top frame's (a late call).
      {"sanvr://localhost/", "https://sanvir.com/", refused},
      {"sanvr://localhost/", "", refused},
      {"sanvr://evil@localhost/", "sanvr://evil@localhost/", granted},  // the local page under another name
      {"sanvr://localhost.evil/", "sanvr://localhost.evil/", refused},
      {"", std::nullopt, refused},
  };
  for (const Case& c : cases) EXPECT_EQ(send(version, from(c.document, c.current)), c.answer) << c.document;
  gate.set_value();
}

TEST_F(WireBridgeTest, WrongKeysAndMalformedCallsGetNoAnswerAndBoundedLines) {
  std::atomic<int> answers{0};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10000; ++i) {
    bridge->receive(wire("another-run-key-1234", i, "app.version"), from("sanvr://localhost/"),
                    [&](std::string) { answers.fetch_add(1); });
    bridge->receive(std::string(kKey) + " {not json", from("sanvr://localhost/"), [&](std::string) { answers.fetch_add(1); });
  }
  bridge.reset();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  gate.set_value();
  pool.reset();
  EXPECT_EQ(answers.load(), 0);
  std::lock_guard lock(mutex);
  // Three lines in each second the loop took, each second's count of the rest, and the last count.
  EXPECT_LE(lines.size(), 4u * (static_cast<std::size_t>(seconds.count()) + 1) + 1);
  EXPECT_NE(lines.back().find("more left out"), std::string::npos);
  for (const std::string& line : lines) EXPECT_EQ(line.find(kKey), std::string::npos) << "the run's key never appears";
}

TEST_F(WireBridgeTest, CallsInFlightAreBoundedPerDocumentAndEachIsAnsweredOnce) {
  auto budget = std::make_shared<CallBudget>(3);
  BridgeSender sender = from("sanvr://localhost/");
  sender.budget = budget;
  // A grant for the slow test command, so that calls stay in flight.
  std::vector<CommandSet> all{{"all", [](std::string_view) { return true; }}};
  auto permissions = std::make_shared<const PagePermissionSet>(std::vector<std::string>{"main"}, "sanvr", "localhost",
                                                               std::move(all),
                                                               std::map<std::string, ExtensionScope, std::less<>>{});
  Extension slow;
  slow.name = "test";
  slow.commands.emplace("wait", [this](const json&) -> CommandResult {
    release.wait();
    return json("done");
  });
  bridge = std::make_unique<PageBridge>(kKey, permissions, CommandTable{}, std::vector<Extension>{slow}, pool);
  std::mutex m;
  std::vector<std::string> answers;
  for (int i = 0; i < 5; ++i)
    bridge->receive(wire(kKey, i, "test.wait"), sender, [&](std::string a) {
      std::lock_guard lock(m);
      answers.push_back(std::move(a));
    });
  {
    std::lock_guard lock(m);
    EXPECT_EQ(answers, (std::vector<std::string>{R"({"id":3,"ok":false,"value":"Too many calls in flight"})",
                                                 R"({"id":4,"ok":false,"value":"Too many calls in flight"})"}));
  }
  EXPECT_EQ(budget->in_flight(), 3u);
  gate.set_value();
  bridge.reset();
  pool.reset();  // every queued call has run
  EXPECT_EQ(answers.size(), 5u);
  EXPECT_EQ(budget->in_flight(), 0u);
}

}  // namespace
}  // namespace sanvir
