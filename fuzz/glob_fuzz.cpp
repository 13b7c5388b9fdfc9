// libFuzzer target for the URL-scope glob. Input: pattern NUL text. The matcher
// must give the answer of the slow reference matcher, for every pattern and text
// (sets, ranges, unclosed brackets, stars, bytes that are not UTF-8). Inputs that
// take the matcher long (backtracking blow-ups) show up as libFuzzer timeouts.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "opener/glob.hpp"
#include "reference_glob.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sanvir::fuzz;
  const auto f = fields(as_text(data, size), 2);
  const bool got = sanvir::glob_match(f[0], f[1]);
  const bool want = reference_glob_match(f[0], f[1]);
  require(got == want, got ? "glob matches where the reference does not" : "glob misses a reference match",
          {f[0], f[1]});
  return 0;
}
