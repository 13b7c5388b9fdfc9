// The half of the shell both hosts share: windows by label, the duplicate-label
// refusal, the last-window-closed rule and the set-up step's failure path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recording_fakes.hpp"
#include "shell/host_shell.hpp"

namespace sanvir {
namespace {

using testing::FakeWindow;

// A host whose window making is scripted by the test and whose loop is a flag.
class ScriptedShell final : public HostShell {
 public:
  // Chooses what make_window does: hand back a window, succeed with a null pointer, or fail. The
  // choice stays in force until a test changes it.
  enum class Make { Window, ClosedWhileMade, Error };
  Make next = Make::Window;
  // Filled before the outcome is chosen, so it also counts attempts that fail and shows whether
  // the base class asked for a window at all.
  std::vector<std::string> made;
  std::vector<std::string> released;
  int loop_ends = 0;

  // A separate object from the opener given to the base constructor, so comparing pointers tells
  // which of the two a set-up hook received.
  std::shared_ptr<ExternalOpener> deferring = std::make_shared<testing::RecordingOpener>();

  ScriptedShell() : HostShell(std::make_shared<testing::RecordingOpener>()) {}
  Result<void> build(AppBuilder builder, std::shared_ptr<const AppContext> context) override {
    // run_setup takes its hook from the builder kept here, so build has to come first.
    keep(std::move(builder), std::move(context));
    return {};
  }
  int run() override { return 0; }
  LocalOrigin local_origin() const override { return kLinuxLocalOrigin; }
  std::optional<RgbaImage> default_window_icon() const override { return std::nullopt; }
  Result<void> navigate(HostWindow&, std::string_view) override { return {}; }

  using HostShell::run_setup;
  using HostShell::set_running;

 private:
  Result<std::unique_ptr<HostWindow>> make_window(const MainWindowSpec& spec) override {
    made.push_back(spec.label);
    switch (next) {
      case Make::Window: return std::make_unique<FakeWindow>(spec.label);
      // This is a success that holds no window. The base class has to tell it apart from an error
      // and must not store the null pointer.
      case Make::ClosedWhileMade: return std::unique_ptr<HostWindow>();
      case Make::Error: break;
    }
    return fail("failed to create webview: no engine");
  }
  // Takes ownership, so the window is destroyed when this returns. label() is a view into that
  // window, and the list therefore stores a copy.
  void release_window(std::unique_ptr<HostWindow> window) override {
    released.emplace_back(window->label());
  }
  void end_loop() override { ++loop_ends; }
  std::shared_ptr<ExternalOpener> hooks_opener() override { return deferring; }
};

MainWindowSpec spec_labelled(std::string label) {
  MainWindowSpec spec;
  spec.label = std::move(label);
  return spec;
}

TEST(HostShell, KeepsWindowsByLabelAndRefusesATakenOne) {
  ScriptedShell shell;
  ASSERT_TRUE(shell.create_window(spec_labelled("main")));
  ASSERT_NE(shell.find_window("main"), nullptr);
  EXPECT_EQ(shell.find_window("main")->label(), "main");
  // Lookup needs the exact label: neither a prefix nor a trailing blank finds the window.
  EXPECT_EQ(shell.find_window("mai"), nullptr);
  EXPECT_EQ(shell.find_window("main "), nullptr);

  const auto again = shell.create_window(spec_labelled("main"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "a window with label `main` already exists");
  EXPECT_EQ(shell.made, std::vector<std::string>{"main"}) << "the host is not asked for a taken label";

  // This label is free, so the host is asked and its own error comes back unchanged, with no
  // window left under the label.
  shell.next = ScriptedShell::Make::Error;
  const auto failed = shell.create_window(spec_labelled("other"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "failed to create webview: no engine");
  EXPECT_EQ(shell.find_window("other"), nullptr);
}

TEST(HostShell, TheLoopEndsWhenTheLastWindowClosesWhileItRuns) {
  ScriptedShell shell;
  shell.set_running(true);
  ASSERT_TRUE(shell.create_window(spec_labelled("main")));
  ASSERT_TRUE(shell.create_window(spec_labelled("second")));

  // An unknown label is ignored: nothing is released for it. Closing "second" then leaves one
  // window and no loop end, and closing "main" leaves none and ends the loop once.
  shell.window_destroyed("nobody");
  shell.window_destroyed("second");
  EXPECT_EQ(shell.loop_ends, 0) << "one window is still open";
  EXPECT_EQ(shell.find_window("second"), nullptr);

  shell.window_destroyed("main");
  EXPECT_EQ(shell.loop_ends, 1);
  EXPECT_EQ(shell.released, (std::vector<std::string>{"second", "main"}));
  shell.window_destroyed("main");
  EXPECT_EQ(shell.loop_ends, 1) << "a window is lost once";

  // After the loop has returned there is no loop to end.
  shell.set_running(false);
  // The label "main" can be used again because closing its first window removed it.
  ASSERT_TRUE(shell.create_window(spec_labelled("main")));
  shell.window_destroyed("main");
  EXPECT_EQ(shell.loop_ends, 1);
}

// Creation reports success although no window is kept. The loop must end at this point, since no
// stored window remains whose closing could end it later.
TEST(HostShell, AWindowClosedWhileBeingMadeIsNotKeptAndEndsTheLoop) {
  ScriptedShell shell;
  shell.set_running(true);
  shell.next = ScriptedShell::Make::ClosedWhileMade;
  EXPECT_TRUE(shell.create_window(spec_labelled("main")));
  EXPECT_EQ(shell.find_window("main"), nullptr);
  EXPECT_EQ(shell.loop_ends, 1);
}

TEST(HostShell, AFailedSetUpStepClosesTheWindowsAndSaysWhy) {
  ScriptedShell shell;
  AppBuilder builder;
  // The hook makes a window before it fails. Without one, the later check that "main" is gone
  // would hold even if nothing were cleaned up.
  builder.setup = [](App& app) -> Result<void> {
    // A failure to make the window is returned as it is, so it would show up in the captured text
    // instead of the expected message.
    if (auto made = app.host.create_window(spec_labelled("main")); !made) return made;
    return fail("the home URL could not be loaded");
  };
  ASSERT_TRUE(shell.build(std::move(builder), std::make_shared<const AppContext>()));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(shell.run_setup());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to setup app: the home URL could not be loaded\n");
  EXPECT_EQ(shell.find_window("main"), nullptr);

  AppBuilder working;
  // The hook captures this by reference and fills it during run_setup, not during build.
  std::shared_ptr<ExternalOpener> handed;
  working.setup = [&handed](App& app) {
    handed = app.opener;
    return app.host.create_window(spec_labelled("main"));
  };
  // The same shell is built a second time, and the new hook replaces the failed one. Its window
  // can be called "main" again because the failed run gave that label up.
  ASSERT_TRUE(shell.build(std::move(working), std::make_shared<const AppContext>()));
  EXPECT_TRUE(shell.run_setup());
  EXPECT_NE(shell.find_window("main"), nullptr);
  EXPECT_EQ(handed, shell.deferring) << "the hooks get the host's hooks opener, not the page commands' one";
  EXPECT_NE(shell.opener(), shell.deferring);
}

}  // namespace
}  // namespace sanvir
