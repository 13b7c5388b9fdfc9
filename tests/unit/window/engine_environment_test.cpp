// The engine environment's portable pieces: the language tag handed to the engine,
// the spell checker's languages and the names downloads are saved under.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "window/engine_environment.hpp"

namespace sanvir {
namespace {

TEST(EngineEnvironment, LanguageTagFromTheLocale) {
  struct Case {
    const char* locale;
    std::optional<std::string> tag;
  } cases[] = {
      {"ar_SA.UTF-8", "ar-SA"}, {"ar_SA", "ar-SA"}, {"de_DE@euro", "de-DE"}, {"fr", "fr"},
      {"en_US.utf8", "en-US"},  {"C", std::nullopt}, {"POSIX", std::nullopt}, {"C.UTF-8", std::nullopt},
      {"", std::nullopt},       {"x", std::nullopt}, {"zh_Hant", "zh-HANT"},  {"es_419", "es-419"},
  };
  for (const auto& c : cases) EXPECT_EQ(bcp47_from_locale(c.locale), c.tag) << c.locale;
  EXPECT_EQ(preferred_language({"C.UTF-8", "C"}), "en-US") << "the C locale is no language";
  EXPECT_EQ(preferred_language({"ar_SA.UTF-8", "ar_SA", "ar", "C"}), "ar-SA");
  EXPECT_EQ(preferred_language({}), "en-US");
}

TEST(EngineEnvironment, DownloadNamesStayInTheFolderAndNeverOverwrite) {
  struct Case {
    const char* suggested;
    const char* saved;
  } cases[] = {
      {"notes.pdf", "notes.pdf"},      {"../../etc/passwd", "passwd"}, {"..\\..\\boot.ini", "boot.ini"},
      {"/abs/path/x.txt", "x.txt"},    {"..", "download"},             {"", "download"},
      {"dir/", "download"},            {".hidden", ".hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.saved) << c.suggested;

  std::set<std::string> taken{"lesson.pdf", "lesson (1).pdf", "archive.tar.gz", "README"};
  auto exists = [&](const std::string& n) { return taken.contains(n); };
  EXPECT_EQ(first_free_name("fresh.pdf", exists), "fresh.pdf");
  EXPECT_EQ(first_free_name("lesson.pdf", exists), "lesson (2).pdf");
  EXPECT_EQ(first_free_name("archive.tar.gz", exists), "archive (1).tar.gz");
  EXPECT_EQ(first_free_name("README", exists), "README (1)");

  // A file name has at most 255 bytes: a longer suggestion keeps its extension and
  // loses the end of its stem, never in the middle of a character, and the number
  // of a taken name makes room for itself.
  const std::string arabic_stem = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\xD8\xB3";  // 400 bytes of two-byte letters
    return s;
  }();
  struct Long {
    std::string suggested, saved;
  } long_cases[] = {
      {std::string(300, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
      {arabic_stem + ".pdf", arabic_stem.substr(0, 250) + ".pdf"},  // 254 bytes: no half letter
      {std::string(300, 'b'), std::string(255, 'b')},
      {"c." + std::string(300, 'd'), ("c." + std::string(300, 'd')).substr(0, 255)},
      {std::string(300, '.'), "download"},
  };
  for (const auto& c : long_cases) EXPECT_EQ(safe_download_name(c.suggested), c.saved) << c.suggested;
  auto all_taken_once = [](const std::string& n) { return n.size() == 255 && n.find(" (") == std::string::npos; };
  EXPECT_EQ(first_free_name(std::string(251, 'a') + ".pdf", all_taken_once), std::string(247, 'a') + " (1).pdf");
  EXPECT_EQ(first_free_name(std::string(255, 'b'), all_taken_once), std::string(251, 'b') + " (1)");
  EXPECT_EQ(kBrowserArguments,
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required");
}

TEST(SpellChecking, LanguagesOfTheLocaleNamesInOrder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(spell_checking_languages({"ar_SA.UTF-8", "ar_SA", "ar.UTF-8", "ar", "C"}), (V{"ar_SA", "ar"}));
  EXPECT_EQ(spell_checking_languages({"en_GB:fr", "fr_FR", "C"}), (V{"fr_FR"}));
  EXPECT_EQ(spell_checking_languages({"de_DE@euro", "de", "en_US.UTF-8"}), (V{"de_DE", "de", "en_US"}));
  EXPECT_EQ(spell_checking_languages({"C.UTF-8", "C", "POSIX"}), (V{"en_US"}));
  EXPECT_EQ(spell_checking_languages({}), (V{"en_US"}));
}

}  // namespace
}  // namespace sanvir
