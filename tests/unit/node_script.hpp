// Runs the scripts the web view injects in node, for tests that drive them
// without an engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace sanvir {

inline bool have_node() {
#ifdef _WIN32
  return false;
#else
  return std::system("node --version > /dev/null 2>&1") == 0;
#endif
}

// What node prints (standard output and error together) when it runs
// `source`. ctest runs each case as its own process, several at once: one file
// per run, named after the test.
inline std::string node_output(const std::string& file_prefix, const std::string& source) {
#ifdef _WIN32
  (void)file_prefix, (void)source;
  return {};
#else
  const std::string path = ::testing::TempDir() + file_prefix +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                           std::to_string(std::random_device{}()) + ".js";
  {
    std::ofstream js(path);
    js << source;
  }
  std::string output;
  if (FILE* p = popen(("node " + path + " 2>&1").c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
    pclose(p);
  }
  std::remove(path.c_str());
  return output;
#endif
}

}  // namespace sanvir
