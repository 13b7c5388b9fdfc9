// The page bridge end to end in process: key check, grants, handlers on the pool.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/page_bridge.hpp"
#include "product/grants.hpp"
#include "opener/opener_extension.hpp"
#include "recording_fakes.hpp"
#include "support/task_pool.hpp"

namespace sanvir {
namespace {

using nlohmann::json;
using testing::OpenCall;
using testing::RecordingOpener;

constexpr const char* kKey = "Zk9#x!Q2w.e3R4t5Y6u7";

// Builds a bridge over a recording opener and a two-worker pool, so a test can see the answer, the
// thread it came on, the urls opened and the lines written. Tests that need other grants replace
// `bridge`; call() goes through that member and so reaches the new one.
class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() {
    auto permissions = std::make_shared<const PagePermissionSet>(shipped_permission_set(kLinuxLocalOrigin));
    std::vector<Extension> extensions{make_opener_extension(opener, kLinuxLocalOrigin)};
    Extension throwing;
    throwing.name = "broken";
    // Registered here but not granted by the shipped set, so calling it through this bridge gives
    // an ACL refusal and the throw is not reached.
    throwing.commands.emplace("boom", [](const json&) -> CommandResult { throw std::runtime_error("kaput"); });
    extensions.push_back(std::move(throwing));
    // Has to come before the bridge is built, because the vector is moved into it below.
    EXPECT_TRUE(start_extensions(extensions, nullptr, &permissions->extension_scopes()));
    bridge = std::make_unique<PageBridge>(
        kKey, permissions, shell_commands({"Sanvir", "1.0.1", "com.sanvir.desktop"}), std::move(extensions), pool,
        [this](std::string_view line) {
          std::lock_guard lock(mutex);
          // Builds a string from the view, so the stored line does not depend on the caller's
          // buffer.
          stderr_lines.emplace_back(line);
        });
  }

  // The thread id is taken inside the callback, so it names the thread that delivered the answer,
  // not the one that asked.
  struct Answered {
    BridgeAnswer answer;
    std::thread::id thread;
  };

  // Dispatches and waits (bounded) for the answer; nullopt when none came.
  std::optional<Answered> call(std::string command, json args, std::string page = "sanvr://localhost/",
                               std::string key = kKey, std::string label = "main") {
    // Shared with the callback, so an answer that comes after the wait has given up still has a
    // live promise to set. This local copy also keeps the promise whole if the callback is dropped
    // unanswered: the wait then runs its full five seconds and call() returns nullopt.
    auto done = std::make_shared<std::promise<Answered>>();
    auto got = done->get_future();
    bridge->dispatch({key, std::move(command), std::move(args), std::move(label), std::move(page), true},
                     [done](BridgeAnswer a) { done->set_value({std::move(a), std::this_thread::get_id()}); });
    if (got.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
    return got.get();
  }

  // Returns a copy made under the lock, so a test can walk it without holding the mutex.
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex);
    return stderr_lines;
  }

  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::shared_ptr<TaskPool> pool = std::make_shared<TaskPool>(2);
  std::unique_ptr<PageBridge> bridge;
  // Guards stderr_lines, which the bridge's line callback appends to.
  std::mutex mutex;
  std::vector<std::string> stderr_lines;
};

TEST_F(BridgeTest, LocalPageOpensAnHttpsUrlOnAWorker) {
  const auto got = call("opener.open_url", {{"url", "https://sanvir.com/"}});
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->answer.ok) << got->answer.error;
  EXPECT_TRUE(got->answer.value.is_null());
  // The callback ran on some thread other than the test's own, so the handler's answer did not
  // come back inside dispatch().
  EXPECT_NE(got->thread, std::this_thread::get_id());
  EXPECT_EQ(opener->opened(), (std::vector<OpenCall>{{"https://sanvir.com/", std::nullopt}}));
}

TEST_F(BridgeTest, CommandTextsReachThePage) {
  const struct {
    const char* command;
    json args;
    const char* page;
    bool ok;
    json value;
    const char* error;
  } cases[] = {
      {"app.version", json::object(), "sanvr://localhost/", true, "1.0.1", ""},
      {"app.name", json::object(), "sanvr://localhost/", true, "Sanvir", ""},
      {"app.identifier", json::object(), "sanvr://localhost/", true, "com.sanvir.desktop", ""},
      {"opener.open_url", {{"url", "https://x"}}, "https://sanvir.com/", false, nullptr,
       "Command opener.open_url not allowed by ACL"},
      {"opener.open_path", {{"path", "/"}}, "sanvr://localhost/", false, nullptr,
       "Command opener.open_path not allowed by ACL"},
      {"opener.open_url", {{"url", "file:///etc/passwd"}}, "sanvr://localhost/", false, nullptr,
       "Not allowed to open url file:///etc/passwd"},
      {"opener.open_url", {{"url", "HTTPS://x"}}, "sanvr://localhost/", false, nullptr,
       "Not allowed to open url HTTPS://x"},
      {"opener.open_url", {{"url", "https://x"}, {"with", "firefox"}}, "sanvr://localhost/", false, nullptr,
       "Not allowed to open url https://x with firefox"},
      {"opener.open_url", json::object(), "sanvr://localhost/", false, nullptr,
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"window.title", json::object(), "sanvr://localhost/", false, nullptr, "Command window.title not found"},
      {"broken.boom", json::object(), "sanvr://localhost/", false, nullptr,
       "Command broken.boom not allowed by ACL"},
      {"bridge.fetch_payload", {{"id", 3}}, "https://sanvir.com/", false, nullptr, "no data waiting under id 3"},
  };
  for (const auto& c : cases) {
    const auto got = call(c.command, c.args, c.page);
    // Stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(got) << c.command << " got no answer";
    EXPECT_EQ(got->answer.ok, c.ok) << c.command << " from " << c.page;
    if (c.ok) {
      EXPECT_EQ(got->answer.value, c.value) << c.command;
    } else {
      EXPECT_EQ(got->answer.error, c.error) << c.command << " from " << c.page;
    }
  }
  // The refused open_url rows did not get as far as the opener.
  EXPECT_TRUE(opener->opened().empty());
  // A refusal is told to the page in its answer; unlike a wrong key, it writes no line.
  EXPECT_TRUE(lines().empty());
}

TEST_F(BridgeTest, TheInternalCommandEchoesOnlyAPlainId) {
  // Any page holding the key may send this command; a deeply nested id must not
  // take the process down while the answer is written.
  const std::string deep = std::string(300000, '[') + std::string(300000, ']');
  // A string id comes back quoted and escaped as JSON, a missing one as (none), and an array or
  // object only by its kind, so its 300000 levels are not written out.
  const struct {
    std::string args;
    const char* error;
  } cases[] = {
      {R"({"id": "a\"b"})", R"(no data waiting under id "a\"b")"},
      {"{}", "no data waiting under id (none)"},
      {R"({"id": )" + deep + "}", "no data waiting under id (an array)"},
      {R"({"id": {"x": )" + deep + "}}", "no data waiting under id (an object)"},
  };
  for (const auto& c : cases) {
    // The parsed value is a temporary that call() moves onward. Copying a json value recurses
    // through its levels, so a copy on this path could exhaust the stack with the deep ids.
    const auto got = call("bridge.fetch_payload", json::parse(c.args), "https://sanvir.com/");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->answer.error, c.error);
  }
}

// Calls dispatch() directly, because call() would wait five seconds for each answer that is not
// coming.
TEST_F(BridgeTest, AWrongKeyGetsNoAnswerAndOneLine) {
  // Atomic because an answer, if one came, could arrive on a pool worker.
  std::atomic<int> answers{0};
  const auto count = [&answers](BridgeAnswer) { answers.fetch_add(1); };
  bridge->dispatch({"another-run-key-1234", "opener.open_url", {{"url", "https://x"}}, "main", "sanvr://localhost/", true},
                   count);
  bridge->dispatch({"", "app.version\nforged line", json::object(), "main", "sanvr://localhost/", true}, count);
  // Whatever was queued has run once the pool is gone.
  bridge.reset();
  // The bridge was given this same shared pool, so it goes first: as long as it held a reference,
  // this reset would not destroy the pool.
  pool.reset();
  EXPECT_EQ(answers.load(), 0);
  const auto got = lines();
  // One line for each of the two dropped calls, counted after the bridge is gone so that anything
  // it writes on its way out is included.
  ASSERT_EQ(got.size(), 2u);
  for (const std::string& line : got) {
    // The second call's command contains a newline; written raw, it would turn one line into two.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(line.find(kKey), std::string::npos) << "the run's key never appears";
    EXPECT_NE(line.find("wrong invoke key"), std::string::npos) << line;
  }
  // The first call asked for an https url from the local page, so an empty record shows that the
  // key check stops a call before its handler.
  EXPECT_TRUE(opener->opened().empty());
}

TEST_F(BridgeTest, AThrowingHandlerStillAnswers) {
  // Grant the throwing command by building a bridge whose set grants everything local.
  std::vector<CommandSet> all{{"all", [](std::string_view) { return true; }}};
  auto permissions = std::make_shared<const PagePermissionSet>(
      std::vector<std::string>{"main"}, "sanvr", "localhost", std::move(all),
      std::map<std::string, ExtensionScope, std::less<>>{});
  Extension throwing;
  throwing.name = "broken";
  throwing.commands.emplace("boom", [](const json&) -> CommandResult { throw std::runtime_error("kaput"); });
  // Assigning destroys the fixture's bridge. The command table is empty, leaving broken.boom as
  // the one command with a handler.
  bridge = std::make_unique<PageBridge>(kKey, permissions, CommandTable{}, std::vector<Extension>{throwing}, pool);
  const auto got = call("broken.boom", json::object());
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->answer.ok);
  // The exception's what() text follows the command's full name, so the page learns which call
  // failed and why.
  EXPECT_EQ(got->answer.error, "command broken.boom failed: kaput");
}

}  // namespace
}  // namespace sanvir
