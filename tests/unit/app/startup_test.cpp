// Identity, semantic versions, the invoke key's Z85 and the start-up failure texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "app/app_context.hpp"
#include "app/startup.hpp"
#include "bridge/invoke_key.hpp"
#include "product/identity.hpp"
#include "shell/app_shell.hpp"
#include "shell/webview_host.hpp"

namespace sanvir {
namespace {

TEST(SemanticVersion, ParsesCoreAndOptionalParts) {
  struct Case {
    const char* text;
    std::uint64_t major, minor, patch;
    const char* pre;
    const char* build;
  } cases[] = {
      {"1.0.1", 1, 0, 1, "", ""},
      {"0.0.0", 0, 0, 0, "", ""},
      {"10.20.30-rc.1+build.5", 10, 20, 30, "rc.1", "build.5"},
      {"1.0.0-alpha-beta", 1, 0, 0, "alpha-beta", ""},
      {"1.0.0+20130313144700", 1, 0, 0, "", "20130313144700"},
      {"1.0.0-0.3.7", 1, 0, 0, "0.3.7", ""},
  };
  for (const auto& c : cases) {
    auto v = parse_semantic_version(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error().message;
    EXPECT_EQ(std::tie(v->major, v->minor, v->patch), std::tie(c.major, c.minor, c.patch)) << c.text;
    EXPECT_EQ(v->pre_release, c.pre) << c.text;
    EXPECT_EQ(v->build, c.build) << c.text;
  }
}

TEST(SemanticVersion, RejectsWhatIsNotAVersion) {
  for (const char* text : {"", "1", "1.0", "1.0.1.0", "01.0.1", "1.00.1", "1.0.1-", "1.0.1+", "1.0.1-01",
                           "1.0.1-a..b", "1..1", "a.b.c", "1.0.1 ", " 1.0.1", "-1.0.1", "1.0.1-ä",
                           "99999999999999999999.0.0"}) {
    auto v = parse_semantic_version(text);
    ASSERT_FALSE(v) << '"' << text << "\" parsed";
    EXPECT_THAT(v.error().message, ::testing::HasSubstr(text)) << "the description names the text";
  }
}

TEST(AppIdentity, BuiltInValues) {
  auto id = make_identity();
  ASSERT_TRUE(id);
  EXPECT_EQ(id->product_name, "Sanvir");
  EXPECT_EQ(id->version, "1.0.1");
  EXPECT_EQ(std::tie(id->version_numbers.major, id->version_numbers.minor, id->version_numbers.patch),
            std::make_tuple(1u, 0u, 1u));
  EXPECT_EQ(id->identifier, "com.sanvir.desktop");
  EXPECT_EQ(id->publisher, "Sanvir Platform");
  EXPECT_EQ(id->package_name, "sanvir-desktop");
  EXPECT_NE(id->description.find("\u2014"), std::string::npos) << "an em dash between the two halves";
  EXPECT_FALSE(make_identity("1.0"));
}

TEST(AppContext, BadVersionStopsStartUpWithADescription) {
  auto ctx = make_app_context(kLinuxLocalOrigin, {}, "1.x.1");
  ASSERT_FALSE(ctx);
  EXPECT_THAT(ctx.error().message, ::testing::HasSubstr("1.x.1"));
  auto good = make_app_context(kLinuxLocalOrigin, {});
  ASSERT_TRUE(good) << good.error().message;
  EXPECT_TRUE(good->declared_windows.empty());
  EXPECT_EQ(good->icon_files,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"}));
  EXPECT_NE(good->assets, nullptr);
  EXPECT_NE(good->permissions, nullptr);
}

TEST(Z85, MatchesTheReferenceVectorAndRoundTrips) {
  const std::uint8_t hello[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  EXPECT_EQ(z85_decode("HelloWorld"), std::vector<std::uint8_t>(std::begin(hello), std::end(hello)));
  const std::uint8_t edges[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(z85_encode(edges), "00000%nSc0");
  EXPECT_FALSE(z85_encode(std::span<const std::uint8_t>(hello, 3))) << "Z85 needs whole 4-byte words";
  EXPECT_FALSE(z85_decode("%nSc1")) << "a group above 2^32 - 1";
  EXPECT_FALSE(z85_decode("Hello\""));
}

TEST(InvokeKey, TwentyZ85CharactersAndFreshEachTime) {
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto key = make_invoke_key();
    ASSERT_EQ(key.size(), 20u);
    EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos) << key;
    auto bytes = z85_decode(key);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 16u);
    seen.insert(key);
  }
  EXPECT_EQ(seen.size(), 64u);
}

// A shell whose steps can be made to fail, to see the texts start-up writes.
class FakeShell final : public AppShell {
 public:
  std::optional<std::string> build_error, create_error;
  int created = 0;
  Result<void> build(AppBuilder b, std::shared_ptr<const AppContext> c) override {
    builder = std::move(b);
    context = std::move(c);
    if (build_error) return fail(*build_error);
    return {};
  }
  int run() override {
    App app{*this, nullptr, context};
    return run_setup_step(builder.setup, app) ? 0 : 1;
  }
  std::shared_ptr<ExternalOpener> opener() override { return nullptr; }
  LocalOrigin local_origin() const override { return kLinuxLocalOrigin; }
  std::optional<RgbaImage> default_window_icon() const override { return std::nullopt; }
  Result<void> create_window(const MainWindowSpec&) override {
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
  EXPECT_EQ(shell.builder.invoke_key.size(), 20u);
  EXPECT_NE(shell.builder.init_script.find(shell.builder.invoke_key), std::string::npos)
      << "the page bridge's script carries the key";
  ASSERT_EQ(shell.builder.extensions.size(), 1u);
  EXPECT_EQ(shell.builder.extensions[0].name, "opener");
  EXPECT_FALSE(shell.builder.extensions[0].page_script.empty()) << "the link interceptor rides with the opener";
}

TEST(StartUp, FailuresAreReportedOnStderrWithAFailureStatus) {
  {
    FakeShell shell;
    shell.build_error = "the page bridge could not be installed";
    ::testing::internal::CaptureStderr();
    EXPECT_NE(run_application(shell), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "error while running Sanvir desktop application: the page bridge could not be installed\n");
    EXPECT_EQ(shell.created, 0);
  }
  {
    FakeShell shell;
    shell.create_error = "failed to create window";
    ::testing::internal::CaptureStderr();
    EXPECT_NE(run_application(shell), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to setup app: failed to create window\n");
  }
}

}  // namespace
}  // namespace sanvir
