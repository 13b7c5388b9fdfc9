// libFuzzer target for the names downloads are saved under. Input: the name the
// engine suggests, NUL, one byte saying how many of the first candidate names are
// taken. Whatever the server suggested, the result must be one usable file name in
// the download folder: not empty, no separator or NUL, not "." or "..", no longer
// than a file name may be, and joined to the folder it names a direct child of it;
// chosen for a download under way, it leaves room for the engine's partial-file
// suffix and differs from the name another running download holds.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_support.hpp"
#include "window/download_names.hpp"

namespace {

constexpr std::size_t kNameMax = NAME_MAX;  // bytes in one name on Linux file systems

void check_name(const std::string& name, std::string_view suggested) {
  using sanvir::fuzz::require;
  require(!name.empty(), "empty name", {suggested});
  require(name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos, "separator or NUL in the name",
          {suggested, name});
  require(name != "." && name != "..", "a dot name", {suggested, name});
  require(name.size() <= kNameMax, "longer than a file name may be", {suggested, name});
  const std::filesystem::path folder = "/downloads";
  const std::filesystem::path joined = (folder / name).lexically_normal();
  require(joined.parent_path() == folder && joined.filename() == name, "not a direct child of the folder",
          {suggested, name, joined.native()});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sanvir::fuzz;
  const auto f = fields(as_text(data, size), 2);
  const std::string_view suggested = f[0];
  const unsigned taken = f[1].empty() ? 0 : static_cast<unsigned char>(f[1][0]) % 12;

  const std::string name = sanvir::safe_download_name(suggested);
  check_name(name, suggested);

  unsigned asked = 0;
  std::set<std::string> seen;
  const std::string free_name = sanvir::first_free_name(name, [&](const std::string& candidate) {
    // A shortened numbered name may come out as the name itself ("x (1)" cut and
    // numbered again); that costs one more question, nothing else.
    require(seen.insert(candidate).second || candidate == name, "the same candidate asked twice",
            {suggested, candidate});
    check_name(candidate, suggested);
    return asked++ < taken;
  });
  check_name(free_name, suggested);
  require(asked == taken + 1, "candidates asked past the first free one", {suggested, free_name});
  if (taken == 0) require(free_name == name, "a free name is kept as it is", {suggested, free_name});

  const std::string suffix = ".wkdownload";
  sanvir::DownloadNames names(suffix);
  const auto none = [](const std::string&) { return false; };
  const auto first = names.choose("/downloads", suggested, none);
  const auto second = names.choose("/downloads", suggested, none);
  for (const auto* choice : {&first, &second}) {
    check_name(choice->name, suggested);
    require(choice->name.size() + suffix.size() <= kNameMax, "no room for the partial suffix",
            {suggested, choice->name});
  }
  require(first.name != second.name, "two running downloads under one name", {suggested, first.name});
  names.release(first.ticket);
  require(names.choose("/downloads", suggested, none).name == first.name, "a released name is not free again",
          {suggested, first.name});
  return 0;
}
