// The bridge's wire: malformed calls, the answer envelope, and a call's way from
// wire text to answer (key first, sender rule, calls in flight, bounded reports).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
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
      "Zk9#x!Q2w.e3R4t5Y6u7 {\"id\":1,\"doc\":7,\"command\":\"app.name\"}",  // a document named by no text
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

  // The bridge writes its last count of dropped calls as it goes: before the lines it writes to.
  ~WireBridgeTest() override { bridge.reset(); }

  static std::string wire(const std::string& key, const json& id, const std::string& command) {
    return key + " " + json{{"id", id}, {"command", command}, {"args", json::object()}}.dump();
  }

  // The answer callback for one call: its text, or "" once the bridge has let
  // go of the callback without answering.
  static std::function<void(std::string)> answer_into(std::shared_ptr<std::promise<std::string>> done) {
    struct Unanswered {
      std::shared_ptr<std::promise<std::string>> done;
      ~Unanswered() {
        try {
          done->set_value("");
        } catch (const std::future_error&) {
        }
      }
    };
    auto unanswered = std::make_shared<Unanswered>();
    unanswered->done = done;
    return [done, unanswered](std::string a) { done->set_value(std::move(a)); };
  }

  // Sends and waits (bounded) for the answer text; "" when none came.
  std::string send(const std::string& text, const BridgeSender& sender) {
    auto done = std::make_shared<std::promise<std::string>>();
    auto got = done->get_future();
    bridge->receive(text, sender, answer_into(done));
    if (got.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return "(no answer yet)";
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
  // A document no grant covers has its calls answered by its own bridge
  // script; what reaches the host from one is dropped unread.
  const std::string refused = "";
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

// A call as a host holds it, recording which of its parts the bridge read.
class RecordedCall final : public IncomingCall {
 public:
  RecordedCall(std::string wire, std::size_t size, BridgeSender sender, std::vector<std::string>& reads)
      : wire_(std::move(wire)), size_(size), sender_(std::move(sender)), reads_(reads) {}
  std::size_t size() const override {
    reads_.push_back("size");
    return size_;
  }
  std::string head(std::size_t n) const override {
    reads_.push_back("head " + std::to_string(n));
    return wire_.substr(0, n);
  }
  BridgeSender sender() const override {
    reads_.push_back("sender");
    return sender_;
  }
  std::string text() const override {
    reads_.push_back("text");
    return wire_;
  }

 private:
  std::string wire_;
  std::size_t size_;
  BridgeSender sender_;
  std::vector<std::string>& reads_;
};

TEST_F(WireBridgeTest, ChecksRunInTheOrderSizeKeySenderParseAndReadNoFurtherThanTheyPass) {
  const std::string version = wire(kKey, 7, "app.version");
  const std::string key_head = "head " + std::to_string(std::string_view(kKey).size() + 1);
  const std::string too_large = R"({"id":null,"ok":false,"value":"Call too large"})";
  const std::string big_args = std::string(kKey) + R"( {"id":7,"command":"app.version","args":{"x":")" +
                               std::string(kMaxCallBytes, 'a') + R"("}})";
  const std::vector<std::string> all = {"size", key_head, "sender", "text"};
  const struct Case {
    const char* what;
    std::string wire;
    std::size_t size;  // as the host reports it
    const char* document;
    std::string answer;
    std::vector<std::string> reads;
  } cases[] = {
      {"granted", version, version.size(), "sanvr://localhost/", R"({"id":7,"ok":true,"value":"1.0.1"})", all},
      {"at the bound", version, kMaxCallBytes, "sanvr://localhost/", R"({"id":7,"ok":true,"value":"1.0.1"})", all},
      {"over the bound: nothing else read", version, kMaxCallBytes + 1, "sanvr://localhost/", too_large, {"size"}},
      {"too large, and a wrong key and sender too", wire("another-run-key-1234", 7, "app.version"), kMaxCallBytes + 1,
       "https://sanvir.com/", too_large, {"size"}},
      {"the size given was a lower bound", big_args, 100, "sanvr://localhost/", too_large, all},
      {"wrong key: neither sender nor text read", wire("another-run-key-1234", 7, "app.version"), 60,
       "sanvr://localhost/", "", {"size", key_head}},
      {"the key without its space", std::string(kKey) + "{}", 22, "sanvr://localhost/", "", {"size", key_head}},
      {"a longer key", std::string(kKey) + "x " + R"({"id":7,"command":"app.version"})", 60, "sanvr://localhost/",
       "", {"size", key_head}},
      {"the key alone", kKey, 20, "sanvr://localhost/", "", {"size", key_head}},
      {"remote sender: text never read", version, version.size(), "https://sanvir.com/", "",
       {"size", key_head, "sender"}},
      {"data: sender", version, version.size(), "data:text/html,x", "", {"size", key_head, "sender"}},
      {"malformed", std::string(kKey) + " {not json", 30, "sanvr://localhost/", "", all},
  };
  for (const Case& c : cases) {
    std::vector<std::string> reads;
    auto done = std::make_shared<std::promise<std::string>>();
    auto got = done->get_future();
    bridge->receive(RecordedCall(c.wire, c.size, from(c.document), reads), answer_into(done));
    ASSERT_EQ(got.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.what;
    EXPECT_EQ(got.get(), c.answer) << c.what;
    EXPECT_EQ(reads, c.reads) << c.what;
  }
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

// The calling document's name goes back in the answer as it came; a call that
// names none gets an answer that names none.
TEST_F(WireBridgeTest, TheCallingDocumentIsEchoedInItsAnswer) {
  const struct Case {
    const char* what;
    std::string wire;
    std::string answer;
  } cases[] = {
      {"named", std::string(kKey) + R"( {"id":1,"doc":"9f3c","command":"app.version"})",
       R"({"id":1,"doc":"9f3c","ok":true,"value":"1.0.1"})"},
      {"refused, named", std::string(kKey) + R"( {"id":"x","doc":"9f3c","command":"app.nosuch"})",
       R"({"id":"x","doc":"9f3c","ok":false,"value":"Command app.nosuch not allowed by ACL"})"},
      {"unnamed", std::string(kKey) + R"( {"id":2,"command":"app.version"})", R"({"id":2,"ok":true,"value":"1.0.1"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(send(c.wire, from("sanvr://localhost/")), c.answer) << c.what;
  gate.set_value();
}

}  // namespace
}  // namespace sanvir
