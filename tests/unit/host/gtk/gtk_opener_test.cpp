// The Linux opener against the real GIO: a named program gets the target as one
// argument with no shell in between, and a scheme nobody handles fails with a text.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/gtk/gtk_opener.hpp"
#include "opener/page_commands.hpp"

namespace sanvir {
namespace {

namespace fs = std::filesystem;

TEST(GtkOpener, NamedProgramGetsTheTargetAsOneArgumentWithoutAShell) {
  fs::path dir = fs::temp_directory_path() / ("sanvir-opener-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Spaces, a semicolon and $(...) would split or run something if a shell saw them.
  fs::path target = dir / "lesson one; $(touch pwned) 'q'.txt";
  GtkOpener opener;
  ASSERT_TRUE(opener.open_url(target.string(), "touch"));
  // The launch returns once the program has started, not when it has finished.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(target) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(target));
  std::size_t entries = std::distance(fs::directory_iterator(dir), fs::directory_iterator{});
  EXPECT_EQ(entries, 1u) << "exactly the one file named by the whole target";
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
  fs::remove_all(dir);
}

TEST(GtkOpener, FailuresCarryATextAndNeverThrow) {
  GtkOpener opener;
  auto no_program = opener.open_url("https://sanvir.com/", "sanvir-no-such-program");
  ASSERT_FALSE(no_program);
  EXPECT_FALSE(no_program.error().message.empty());
  auto no_handler = opener.open_url("sanvir-no-such-scheme:lesson", std::nullopt);
  ASSERT_FALSE(no_handler);
  EXPECT_FALSE(no_handler.error().message.empty());
}

TEST(GtkOpener, RevealChecksPathsBeforeShowingAnything) {
  GtkOpener opener;
  EXPECT_TRUE(opener.reveal_item_in_dir({}));
  struct Case {
    std::vector<std::string> paths;
    const char* error;
  } cases[] = {
      {{""}, "cannot make an empty path absolute"},
      {{std::string("/etc/pass\0wd", 12)}, "strings passed to WinAPI cannot contain NULs"},
      {{"/etc/passwd", "/no/such/sanvir/file"}, "path doesn't exist"},
      {{"/"}, "Path doesn't have a parent: /"},
  };
  for (const auto& c : cases) {
    auto r = opener.reveal_item_in_dir(c.paths);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().message, c.error);
  }
}

TEST(GtkOpener, RevealSystemFailureReadsAsTheSystemTextWithItsCodeOnce) {
  // A relative path cannot be made absolute once the working folder is gone.
  const fs::path before = fs::current_path();
  const fs::path gone = fs::temp_directory_path() / ("sanvir-cwd-" + std::to_string(::getpid()));
  fs::create_directories(gone);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  fs::remove(gone);
  GtkOpener opener;
  auto r = opener.reveal_item_in_dir({"lesson.pdf"});
  ASSERT_EQ(::chdir(before.c_str()), 0);
  ASSERT_FALSE(r);
  ASSERT_TRUE(r.error().os_code);
  EXPECT_EQ(*r.error().os_code, static_cast<std::uint32_t>(ENOENT));
  EXPECT_EQ(format_open_error(r.error()), std::string(std::strerror(ENOENT)) + " (os error 2)");
}

}  // namespace
}  // namespace sanvir
