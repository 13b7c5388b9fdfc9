// The start-up sequence: what it hands the shell, and the texts of its failures.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/startup.hpp"
#include "bridge/permissions.hpp"
#include "shell/app_shell.hpp"
#include "shell/webview_host.hpp"

namespace sanvir {
namespace {

// A shell whose steps can be made to fail, to see the texts start-up writes.
class FakeShell final : public AppShell {
 public:
  // An empty optional lets the step succeed; a set one makes it fail with exactly that text. Set
  // them before run_application.
  std::optional<std::string> build_error, create_error;
  LocalOrigin origin = kLinuxLocalOrigin;
  int created = 0;
  // Both arguments are stored before the error check, so a test can look at what start-up handed
  // over even when the build fails.
  Result<void> build(AppBuilder b, std::shared_ptr<const AppContext> c) override {
    builder = std::move(b);
    context = std::move(c);
    if (build_error) return fail(*build_error);
    return {};
  }
  // Runs the set-up step that build stored, so build has to come first. A failed set-up becomes
  // status 1, a good one 0.
  int run() override {
    App app{*this, nullptr, context};
    return run_setup_step(builder.setup, app) ? 0 : 1;
  }
  std::shared_ptr<ExternalOpener> opener() override { return nullptr; }
  LocalOrigin local_origin() const override { return origin; }
  std::optional<RgbaImage> default_window_icon() const override { return std::nullopt; }
  Result<void> create_window(const MainWindowSpec&) override {
    // Counted before the error check, so the number means attempts and not windows that opened.
    ++created;
    if (create_error) return fail(*create_error);
    return {};
  }
  HostWindow* find_window(std::string_view) override { return nullptr; }
  Result<void> navigate(HostWindow&, std::string_view) override { return {}; }
  AppBuilder builder;
  std::shared_ptr<const AppContext> context;
};

TEST(StartUp, AssemblesTheBuilderInOrder) {
  FakeShell shell;
  EXPECT_EQ(run_application(shell), 0);
  EXPECT_EQ(shell.created, 1) << "the set-up step creates the one window";
  // Only the key's length is fixed here; the next check looks for whatever key this run produced
  // inside the script.
  EXPECT_EQ(shell.builder.invoke_key.size(), 20u);
  EXPECT_NE(shell.builder.init_script.find(shell.builder.invoke_key), std::string::npos)
      << "the page bridge's script carries the key";
  // Stops the test on a wrong count, because the lines below index element 0.
  ASSERT_EQ(shell.builder.extensions.size(), 1u);
  EXPECT_EQ(shell.builder.extensions[0].name, "opener");
  EXPECT_FALSE(shell.builder.extensions[0].page_script.empty()) << "the link interceptor rides with the opener";
}

TEST(StartUp, TheShellsLocalOriginReachesTheGrantsAndTheInterceptor) {
  FakeShell shell;
  shell.origin = kWindowsLocalOrigin;
  EXPECT_EQ(run_application(shell), 0);
  // Fatal, since the next lines read through the pointer; it stays null if build was not reached.
  ASSERT_NE(shell.context, nullptr);
  EXPECT_EQ(shell.context->permissions->classify("http://sanvr.localhost/"), PageOrigin::Local);
  EXPECT_EQ(shell.context->permissions->classify("sanvr://localhost/"), PageOrigin::Remote);
  ASSERT_EQ(shell.builder.extensions.size(), 1u);
  // The quotation marks are part of the search, so the host has to stand as a whole string literal
  // and not just inside a longer address.
  EXPECT_NE(shell.builder.extensions[0].page_script.find("\"sanvr.localhost\""), std::string::npos);
  // The bridge script gives its key only to a document of the shell's origin.
  EXPECT_NE(shell.builder.init_script.find("=== \"http://sanvr.localhost\""), std::string::npos);
}

TEST(StartUp, FailuresAreReportedOnStderrWithAFailureStatus) {
  {
    FakeShell shell;
    shell.build_error = "the page bridge could not be installed";
    ::testing::internal::CaptureStderr();
    // The build error ends start-up before the set-up step, which is why no window attempt is
    // counted below.
    EXPECT_NE(run_application(shell), 0);
    // The whole of stderr is compared, prefix and final newline included, so an extra line of
    // output would fail as well.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "error while running Sanvir desktop application: the page bridge could not be installed\n");
    EXPECT_EQ(shell.created, 0);
  }
  {
    FakeShell shell;
    shell.create_error = "failed to create window";
    ::testing::internal::CaptureStderr();
    // Here build succeeds and the error arises inside run, through the set-up step and
    // create_window. That route has its own prefix, unlike the build failure above.
    EXPECT_NE(run_application(shell), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to setup app: failed to create window\n");
  }
}

}  // namespace
}  // namespace sanvir
