// libFuzzer target for the opener's page commands and the URL scope. Input:
// selector byte, NUL, the arguments' JSON text, NUL, a JSON array of allow
// entries, NUL, a JSON array of deny entries. The selector picks the command
// (open_url under the shipped scope, open_url under the scope read from the
// input, reveal_item_in_dir, open_path) and whether the opener fails.
//
// Properties: the argument errors and refusals are the fixed texts; nothing is
// handed to the opener unless the arguments are right and the scope admits the
// URL, as judged by the entries themselves and the reference glob; what is
// handed over is the URL text exactly as sent; every answer text is UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "opener/page_commands.hpp"
#include "opener/url_scope.hpp"
#include "reference_glob.hpp"

namespace {

using nlohmann::json;
using sanvir::fuzz::require;

// Keeps a copy of what each call hands over, so a case can compare it with the arguments after the
// command has returned. A fresh one is made for each case, so its lists start empty.
struct Recorder final : sanvir::ExternalOpener {
  bool fails = false;
  std::vector<std::pair<std::string, std::optional<std::string>>> opened;
  std::vector<std::vector<std::string>> revealed;
  // The message and the number both matter: check_handed expects them joined as "Operation not
  // supported (os error 95)".
  sanvir::OpenResult result() const {
    if (!fails) return {};
    return std::unexpected(sanvir::OpenError{"Operation not supported", 95});
  }
  sanvir::OpenResult open_url(std::string_view target, std::optional<std::string_view> program) override {
    opened.emplace_back(std::string(target), program ? std::optional<std::string>(*program) : std::nullopt);
    return result();
  }
  sanvir::OpenResult reveal_item_in_dir(const std::vector<std::string>& paths) override {
    revealed.push_back(paths);
    return result();
  }
};

// Null means the key is absent or the arguments are not an object at all, so `[]` counts as a
// missing key. A key whose value is JSON null still gives a pointer. The pointer aims into `args`
// and is valid only while that lives.
const json* arg(const json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

// For "url" and "open_url" this gives "invalid args `url` for command `open_url`: command open_url
// missing required key url".
std::string missing(std::string_view key, std::string_view command) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: command " +
         std::string(command) + " missing required key " + std::string(key);
}

// Compares only the start and the end of the text; the part between them, where the error may
// describe the value it found, is left free.
bool wrong_type(const std::string& error, std::string_view key, std::string_view command, std::string_view expected) {
  const std::string head = "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                           "`: invalid type: ";
  return error.starts_with(head) && error.ends_with(", expected " + std::string(expected));
}

// Does the entry (in its JSON form) admit the pair, judged without the scope code?
bool entry_admits(const json& entry, const std::string& url, const std::optional<std::string>& program) {
  // Without "app" the entry admits only calls that name no program; true admits any program or
  // none, false admits nothing, and a string must equal the program exactly. The entry must
  // already have the right form, because a missing "url" or an "app" of another type cannot be
  // read here.
  const auto app = entry.find("app");
  bool program_ok;
  if (app == entry.end()) program_ok = !program;
  else if (app->is_boolean()) program_ok = app->get<bool>();
  else program_ok = program && *program == app->get<std::string>();
  return program_ok && sanvir::fuzz::reference_glob_match(entry["url"].get<std::string>(), url);
}

// Text that is not JSON parses to a discarded value, which is no array either, so it yields an
// empty list just as an object or a number does.
std::vector<json> entries(std::string_view text) {
  const json j = json::parse(text, nullptr, false);
  if (!j.is_array()) return {};
  return std::vector<json>(j.begin(), j.end());
}

// For calls that did reach the opener: the command must pass on its outcome, either the failure
// text or a null value.
void check_handed(const Recorder& r, const sanvir::CommandResult& got, std::string_view what) {
  if (r.fails) {
    require(!got && got.error() == "Operation not supported (os error 95)", "the opener's failure text", {what});
  } else {
    require(got && got->is_null(), "success answers null", {what});
  }
}

// A null `allow` selects the shipped scope. `deny` is dereferenced whenever `allow` is set, so the
// two are passed together or not at all.
void open_url_case(const json& args, const sanvir::UrlScope& scope, const std::vector<json>* allow,
                   const std::vector<json>* deny, bool fails) {
  Recorder r;
  r.fails = fails;
  const auto got = sanvir::open_url_command(r, scope, args);
  const std::string shown = args.dump();
  if (!got) require(sanvir::fuzz::valid_utf8(got.error()), "an answer text that is not UTF-8", {shown});

  const json* url = arg(args, "url");
  const json* with = arg(args, "with");
  if (!url) {
    require(!got && got.error() == missing("url", "open_url"), "missing url text", {shown});
  } else if (!url->is_string()) {
    // The url is judged before `with`, so when both have the wrong type the expected error is the
    // one about url.
    require(!got && wrong_type(got.error(), "url", "open_url", "a string"), "wrong url type text", {shown});
  } else if (with && !with->is_null() && !with->is_string()) {
    // A JSON null for `with` is no error and means the same as leaving it out: no program.
    require(!got && wrong_type(got.error(), "with", "open_url", "a string or null"), "wrong with type text",
            {shown});
  } else {
    const std::string u = url->get<std::string>();
    std::optional<std::string> program;
    if (with && with->is_string()) program = with->get<std::string>();
    bool admitted;
    if (allow) {
      bool denied = false, allowed = false;
      for (const json& e : *deny) denied = denied || entry_admits(e, u, program);
      for (const json& e : *allow) allowed = allowed || entry_admits(e, u, program);
      admitted = !denied && allowed;
    } else {
      // The shipped scope: four prefixes, no program.
      admitted = !program && (u.starts_with("mailto:") || u.starts_with("tel:") || u.starts_with("http://") ||
                              u.starts_with("https://"));
    }
    if (!admitted) {
      const std::string refusal = "Not allowed to open url " + u + (program ? " with " + *program : "");
      // The detail texts are built even when the check holds, so error() is read only if the
      // command really failed.
      require(!got && got.error() == refusal, "the scope refusal text", {shown, got ? "" : got.error()});
      require(r.opened.empty(), "a URL the scope refuses was handed over", {shown});
      return;
    }
    // The size is tested first, which keeps opened[0] from being read in an empty list.
    require(r.opened.size() == 1 && r.opened[0].first == u && r.opened[0].second == program,
            "an admitted URL is handed over once, exactly as sent", {shown});
    check_handed(r, got, shown);
    return;
  }
  // Only the three argument errors get here; both scope outcomes return above.
  require(r.opened.empty(), "handed over despite an argument error", {shown});
}

// Checks the list as a whole before its contents: a missing key, a value that is no array, an item
// that is no string, and only then what was handed over.
void reveal_case(const json& args, bool fails) {
  Recorder r;
  r.fails = fails;
  const auto got = sanvir::reveal_item_in_dir_command(r, args);
  const std::string shown = args.dump();
  const json* paths = arg(args, "paths");
  if (!paths) {
    require(!got && got.error() == missing("paths", "reveal_item_in_dir"), "missing paths text", {shown});
  } else if (!paths->is_array()) {
    require(!got && wrong_type(got.error(), "paths", "reveal_item_in_dir", "a sequence of strings"),
            "wrong paths type text", {shown});
  } else {
    bool all_text = true;
    std::vector<std::string> want;
    for (const json& p : *paths) {
      // One item that is not text spoils the whole list: for ["/a", 1] nothing may be revealed,
      // not even "/a".
      all_text = all_text && p.is_string();
      if (p.is_string()) want.push_back(p.get<std::string>());
    }
    if (!all_text) {
      // An item error still names the key "paths", but expects "a string" instead of a sequence.
      require(!got && wrong_type(got.error(), "paths", "reveal_item_in_dir", "a string"), "wrong item type text",
              {shown});
    } else if (want.empty()) {
      // The opener is not called for an empty list, so this succeeds even when `fails` is set.
      require(got && got->is_null() && r.revealed.empty(), "an empty list succeeds and shows nothing", {shown});
      return;
    } else {
      require(r.revealed.size() == 1 && r.revealed[0] == want, "the paths are handed over as sent", {shown});
      check_handed(r, got, shown);
      return;
    }
  }
  require(r.revealed.empty(), "revealed despite an argument error", {shown});
}

void open_path_case(const json& args) {
  const auto got = sanvir::open_path_command(args);
  const std::string shown = args.dump();
  // Must come before the checks below, which read got.error() and need a failed result. For a path
  // or `with` of the wrong type this is the only check made.
  require(!got, "open_path never succeeds", {shown});
  const json* path = arg(args, "path");
  const json* with = arg(args, "with");
  if (!path) {
    require(got.error() == missing("path", "open_path"), "missing path text", {shown});
  } else if (path->is_string() && !(with && !with->is_null() && !with->is_string())) {
    std::string want = "Not allowed to open path " + path->get<std::string>();
    if (with && with->is_string()) want += " with " + with->get<std::string>();
    require(got.error() == want, "the path refusal text", {shown, got.error()});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto f = sanvir::fuzz::fields(sanvir::fuzz::as_text(data, size), 4);
  // The low two bits pick the case and bit 2 makes the opener fail. The character '5' is 53: 53 %
  // 4 is 1, the scope from the input, and 53 & 4 is set, so the opener fails. An empty field
  // counts as 0.
  const unsigned selector = f[0].empty() ? 0 : static_cast<unsigned char>(f[0][0]);
  const bool fails = selector & 4;
  const json args = json::parse(f[1], nullptr, false);
  if (args.is_discarded()) return 0;

  switch (selector % 4) {
    case 0: {
      // Built once on the first input that needs it and reused for later ones.
      static const sanvir::UrlScope shipped = [] {
        std::vector<json> allow;
        for (const char* p : {"mailto:*", "tel:*", "http://*", "https://*"}) allow.push_back({{"url", p}});
        return *sanvir::url_scope_from_json(allow, {});
      }();
      open_url_case(args, shipped, nullptr, nullptr, fails);
      break;
    }
    case 1: {
      const auto allow = entries(f[2]), deny = entries(f[3]);
      const auto scope = sanvir::url_scope_from_json(allow, deny);
      // Entries of the wrong form are refused when read; check that they were wrong.
      bool well_formed = true;
      for (const auto* list : {&allow, &deny})
        for (const json& e : *list) {
          // The order matters: contains() comes before each lookup because indexing a const object
          // by an absent key is undefined. An "app" of null counts as the wrong form.
          const bool ok = e.is_object() && e.contains("url") && e["url"].is_string() &&
                          (!e.contains("app") || e["app"].is_boolean() || e["app"].is_string());
          well_formed = well_formed && ok;
        }
      // Checked in both directions: a single malformed entry in either list must refuse the whole
      // scope, and well-formed lists must be accepted. This also ensures that entry_admits sees
      // only entries it can read.
      require(scope.has_value() == well_formed, "scope entries read against their form", {f[2], f[3]});
      if (scope) open_url_case(args, *scope, &allow, &deny, fails);
      break;
    }
    case 2: reveal_case(args, fails); break;
    case 3: open_path_case(args); break;
  }
  return 0;
}
