// The engine environment's portable pieces: the browser arguments, the language tag
// handed to the engine and the spell checker's languages.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "window/engine_environment.hpp"

namespace sanvir {
namespace {

// The encoding after the dot and the modifier after the at sign are dropped, and the underscore
// becomes a hyphen. What follows it is put in capitals whether region or script, hence zh-HANT;
// BCP 47 tags are compared without regard to case.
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
  // Names that give no tag are passed over, and en-US is the answer when none is left, as with the
  // empty list below.
  EXPECT_EQ(preferred_language({"C.UTF-8", "C"}), "en-US") << "the C locale is no language";
  EXPECT_EQ(preferred_language({"ar_SA.UTF-8", "ar_SA", "ar", "C"}), "ar-SA");
  EXPECT_EQ(preferred_language({}), "en-US");
}

TEST(EngineEnvironment, BrowserArguments) {
  EXPECT_EQ(kBrowserArguments,
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required");
}

TEST(SpellChecking, LanguagesOfTheLocaleNamesInOrder) {
  using V = std::vector<std::string>;
  // Without their encodings the first two names are both ar_SA, and so are the next two both ar;
  // each is kept once, at its first place.
  EXPECT_EQ(spell_checking_languages({"ar_SA.UTF-8", "ar_SA", "ar.UTF-8", "ar", "C"}), (V{"ar_SA", "ar"}));
  // A colon-separated list is not split: the whole entry is passed over, so neither en_GB nor fr
  // comes out of it.
  EXPECT_EQ(spell_checking_languages({"en_GB:fr", "fr_FR", "C"}), (V{"fr_FR"}));
  EXPECT_EQ(spell_checking_languages({"de_DE@euro", "de", "en_US.UTF-8"}), (V{"de_DE", "de", "en_US"}));
  // The fallback here is written en_US, with the underscore, unlike the hyphenated tag above.
  EXPECT_EQ(spell_checking_languages({"C.UTF-8", "C", "POSIX"}), (V{"en_US"}));
  EXPECT_EQ(spell_checking_languages({}), (V{"en_US"}));
}

}  // namespace
}  // namespace sanvir
