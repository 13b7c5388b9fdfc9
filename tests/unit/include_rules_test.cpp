// The folders of src/ form layers that point one way (see the README's Layout):
// every #include of a project header is checked against the table of allowed
// folder-to-folder edges below, in the spirit of Chromium's DEPS files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What each folder may include besides itself. Lower layers first.
const std::map<std::string, std::set<std::string>>& allowed_edges() {
  static const std::set<std::string> below_policies{"shell", "assets", "url", "support"};
  static const std::set<std::string> below_product{"window", "bridge", "opener", "shell", "assets", "url", "support"};
  static const std::set<std::string> below_app{"product", "window", "bridge", "opener", "shell", "assets", "url",
                                               "support"};
  static const std::map<std::string, std::set<std::string>> edges{
      {"support", {}},
      {"url", {"support"}},
      {"assets", {"url", "support"}},
      {"shell", {"assets", "url", "support"}},
      {"opener", below_policies},
      {"bridge", below_policies},
      // The policies hand refused targets to the opener's one safe hand-off.
      {"window", {"opener", "shell", "assets", "url", "support"}},
      {"product", below_product},
      {"app", below_app},
      // Hosts implement the seams; they never reach into the composition root.
      {"host/gtk", below_app},
      {"host/win32", below_app},
  };
  return edges;
}

// The one file of each host where the platform's process entry hands its shell to
// the start-up sequence.
const std::set<std::string>& entry_points() {
  static const std::set<std::string> files{"host/gtk/gtk_main.cpp", "host/win32/win32_main.cpp"};
  return files;
}

// "host/gtk/webext/x.cpp" -> "host/gtk", "url/url.cpp" -> "url".
std::string folder_of(const std::string& path) {
  const auto first = path.find('/');
  if (first == std::string::npos) return {};
  if (path.compare(0, first, "host") != 0) return path.substr(0, first);
  const auto second = path.find('/', first + 1);
  return second == std::string::npos ? std::string{} : path.substr(0, second);
}

struct Include {
  std::string file;  // relative to src/
  int line;
  std::string target;
};

std::vector<Include> project_includes(const fs::path& src) {
  static const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
  static const std::set<std::string> extensions{".cpp", ".hpp", ".h", ".in", ".rc"};
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file() || !extensions.contains(entry.path().extension().string())) continue;
    const std::string file = fs::relative(entry.path(), src).generic_string();
    std::ifstream in(entry.path());
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
      std::smatch m;
      if (std::regex_search(text, m, include_line)) out.push_back({file, number, m[1]});
    }
  }
  return out;
}

const fs::path kSrc = fs::path(SANVIR_SOURCE_DIR) / "src";

TEST(IncludeRules, EveryFolderOfSrcHasItsPlaceInTheLayers) {
  for (const auto& entry : fs::directory_iterator(kSrc)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    if (name == "host") {
      for (const auto& host : fs::directory_iterator(entry.path())) {
        if (!host.is_directory()) continue;
        EXPECT_TRUE(allowed_edges().contains("host/" + host.path().filename().string()))
            << "src/host/" << host.path().filename().string() << " is in no layer of the table";
      }
      continue;
    }
    EXPECT_TRUE(allowed_edges().contains(name)) << "src/" << name << " is in no layer of the table";
  }
}

TEST(IncludeRules, NoSourceIncludesAcrossTheLayers) {
  const std::vector<Include> includes = project_includes(kSrc);
  ASSERT_GT(includes.size(), 100u) << "the sources under " << kSrc << " were not found";
  std::vector<std::string> broken;
  for (const Include& inc : includes) {
    const std::string from = folder_of(inc.file);
    const std::string to = folder_of(inc.target);
    const std::string where = "src/" + inc.file + ":" + std::to_string(inc.line) + " includes \"" + inc.target + "\"";
    // Every project header is named from src/ with its folder, so the rule can see it.
    if (to.empty() || !(fs::exists(kSrc / inc.target) || fs::exists(kSrc / (inc.target + ".in")))) {
      broken.push_back(where + ": not a header under src/<folder>/");
      continue;
    }
    if (from == to) continue;
    if (to == "app" && entry_points().contains(inc.file)) continue;
    const auto rule = allowed_edges().find(from);
    if (rule == allowed_edges().end() || !rule->second.contains(to))
      broken.push_back(where + ": " + from + " may not include " + to);
  }
  std::string report;
  for (const std::string& b : broken) report += "\n  " + b;
  EXPECT_TRUE(broken.empty()) << broken.size() << " include(s) against the layers:" << report;
}

}  // namespace
