// The notice a download's end gives, in both languages, and how it shows a name.
#include <gtest/gtest.h>

#include <string>

#include "window/download_notice.hpp"

namespace sanvir {
namespace {

const std::string kFsi = "\u2068", kPdi = "\u2069";

TEST(DownloadNotice, EachEndInBothLanguages) {
  struct Case {
    DownloadEnd end;
    UiLanguage language;
    bool shown, saved;
    std::string message, open, show;
  } cases[] = {
      {DownloadEnd::finished, UiLanguage::english, true, true, "Saved " + kFsi + "notes.pdf" + kPdi + " in Downloads",
       "Open", "Show in folder"},
      {DownloadEnd::finished, UiLanguage::arabic, true, true, "حُفظ " + kFsi + "notes.pdf" + kPdi + " في التنزيلات",
       "فتح", "إظهار في المجلد"},
      {DownloadEnd::network_failed, UiLanguage::english, true, false,
       "Could not download " + kFsi + "notes.pdf" + kPdi + ": the connection was lost or the server refused it", "", ""},
      {DownloadEnd::network_failed, UiLanguage::arabic, true, false,
       "تعذّر تنزيل " + kFsi + "notes.pdf" + kPdi + ": انقطع الاتصال أو رفضه الخادم", "", ""},
      {DownloadEnd::destination_failed, UiLanguage::english, true, false,
       "Could not save " + kFsi + "notes.pdf" + kPdi + ": it cannot be written in Downloads", "", ""},
      {DownloadEnd::destination_failed, UiLanguage::arabic, true, false,
       "تعذّر حفظ " + kFsi + "notes.pdf" + kPdi + ": لا يمكن الكتابة في التنزيلات", "", ""},
      // Called off by the application itself (on quit): nothing to tell.
      {DownloadEnd::cancelled, UiLanguage::english, false, false, "", "", ""},
      {DownloadEnd::cancelled, UiLanguage::arabic, false, false, "", "", ""},
  };
  for (const auto& c : cases) {
    auto text = download_notice(c.end, "notes.pdf", c.language);
    SCOPED_TRACE(c.message);
    ASSERT_EQ(text.has_value(), c.shown);
    if (!text) continue;
    EXPECT_EQ(text->message, c.message);
    EXPECT_EQ(text->saved, c.saved);
    EXPECT_EQ(text->open, c.open);
    EXPECT_EQ(text->show, c.show);
  }
}

TEST(DownloadNotice, NamesAreShortenedKeepingTheirExtensionAndDirection) {
  struct Case {
    std::string name;
    std::size_t max;
    std::string shown;  // between the isolates
  } cases[] = {
      {"notes.pdf", 48, "notes.pdf"},
      {std::string(48, 'a'), 48, std::string(48, 'a')},
      {std::string(60, 'a') + ".pdf", 20, std::string(15, 'a') + "\u2026.pdf"},
      // Two-byte letters are counted as characters and never cut in half.
      {"شرح متن الآجرومية في النحو باب الكلام.pdf", 12, "شرح متن\u2026.pdf"},
      // Three-byte characters.
      {"€€€€€€€€€€€€€€€.docx", 10, "€€€€\u2026.docx"},
      // A long tail is no extension: only the start is kept.
      {"Lesson 1. The conditions of prayer", 12, "Lesson 1. T\u2026"},
      {"archive-without-extension-and-very-long", 10, "archive-w\u2026"},
      // Direction overrides a server put in the name ("fdp.exe" shown as "exe.pdf") are dropped.
      {"invoice\u202Efdp.exe", 48, "invoicefdp.exe"},
      {"a\u2066b\u2069c\u202Ad\u202Ce", 48, "abcde"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(notice_file_name(c.name, c.max), kFsi + c.shown + kPdi) << c.name << " / " << c.max;
  // The notice itself shortens a long name.
  auto text = download_notice(DownloadEnd::finished, std::string(300, 'x') + ".mp3", UiLanguage::english);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->message,
            "Saved " + kFsi + std::string(kNoticeNameChars - 5, 'x') + "\u2026.mp3" + kPdi + " in Downloads");
}

}  // namespace
}  // namespace sanvir
