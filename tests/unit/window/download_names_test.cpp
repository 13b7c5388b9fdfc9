// The names downloads are saved under: made safe, fitted beside the engine's
// partial-file suffix, and held by running downloads until they end.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "window/download_names.hpp"

namespace sanvir {
namespace {

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(DownloadNames, SuggestionsStayInTheFolderAndNeverOverwrite) {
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
  const std::string arabic_stem = repeat("\xD8\xB3", 200);  // 400 bytes of two-byte letters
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
}

// WebKitGTK writes "<name>.wkdownload" while the download runs: the name may have
// 255 - 11 = 244 bytes.
TEST(DownloadNames, NameFitsBesideThePartialSuffix) {
  const auto none = [](const std::string&) { return false; };
  const std::string sin = "\xD8\xB3";           // 2 bytes
  const std::string ayn = "\xE2\x80\xA2";       // 3 bytes
  const std::string star = "\xF0\x9F\x8C\x9F";  // 4 bytes
  struct Case {
    const char* what;
    std::string suggested, saved;
  } cases[] = {
      {"244 bytes fit as they are", std::string(240, 'a') + ".pdf", std::string(240, 'a') + ".pdf"},
      {"245 bytes lose one of the stem", std::string(241, 'a') + ".pdf", std::string(240, 'a') + ".pdf"},
      {"300 bytes of ASCII", std::string(296, 'a') + ".pdf", std::string(240, 'a') + ".pdf"},
      {"two-byte letters", repeat(sin, 150) + ".docx", repeat(sin, 119) + ".docx"},  // 238 + 5
      {"three-byte characters", repeat(ayn, 100) + ".docx", repeat(ayn, 79) + ".docx"},  // 237 + 5
      {"four-byte characters", repeat(star, 70) + ".docx", repeat(star, 59) + ".docx"},  // 236 + 5
      {"a character straddling the cut", std::string(238, 'a') + star + ".pdf", std::string(238, 'a') + ".pdf"},
      {"a double extension kept whole", std::string(300, 'x') + ".tar.gz", std::string(237, 'x') + ".tar.gz"},
      {"a dot early in a long name: the last extension kept",
       "Lesson 1. " + std::string(280, 'x') + ".pdf", ("Lesson 1. " + std::string(280, 'x')).substr(0, 240) + ".pdf"},
      {"a very long extension is cut as a stem", "c." + std::string(300, 'd'), "c." + std::string(242, 'd')},
      {"no extension", std::string(300, 'b'), std::string(244, 'b')},
      {"a path component is cut first", "../../" + std::string(250, 'p'), std::string(244, 'p')},
  };
  for (const auto& c : cases) {
    DownloadNames names(".wkdownload");
    const std::string saved = names.choose("/home/u/Downloads", c.suggested, none).name;
    EXPECT_EQ(saved, c.saved) << c.what;
    EXPECT_LE(saved.size() + 11, kMaxFileNameBytes) << c.what;
  }
  // With no partial file beside it (WebView2), the whole 255 bytes are the name's.
  DownloadNames whole("");
  EXPECT_EQ(whole.choose("C:\\Downloads", std::string(300, 'a') + ".pdf", none).name, std::string(251, 'a') + ".pdf");
}

// A small folder: the files on disk, and the downloads the engine is running,
// each with its partial file until it finishes (renamed) or fails (removed).
struct Folder {
  std::set<std::string> files;
  DownloadNames names{".wkdownload"};

  DownloadNames::Choice start(const std::string& suggested) {
    auto choice = names.choose("/dl", suggested, [&](const std::string& n) { return files.contains(n); });
    files.insert(choice.name + ".wkdownload");
    return choice;
  }
  void finish(const DownloadNames::Choice& c) {
    files.erase(c.name + ".wkdownload");
    files.insert(c.name);
    names.release(c.ticket);
  }
  void fail(const DownloadNames::Choice& c) {
    files.erase(c.name + ".wkdownload");
    names.release(c.ticket);
  }
};

std::vector<std::string> names_of(const std::vector<DownloadNames::Choice>& choices) {
  std::vector<std::string> out;
  for (const auto& c : choices) out.push_back(c.name);
  return out;
}

TEST(DownloadNames, RunningDownloadsHoldTheirNamesUntilTheyEnd) {
  using V = std::vector<std::string>;
  {
    // Five at once, none written yet: the names are held, not yet on disk.
    DownloadNames names(".wkdownload");
    std::vector<DownloadNames::Choice> running;
    for (int i = 0; i < 5; ++i)
      running.push_back(names.choose("/dl", "big.bin", [](const std::string&) { return false; }));
    EXPECT_EQ(names_of(running), (V{"big.bin", "big (1).bin", "big (2).bin", "big (3).bin", "big (4).bin"}));
    EXPECT_EQ(names.held(), 5u);
    // A failed download's name is free again; a finished one's is taken by its file.
    names.release(running[2].ticket);
    EXPECT_EQ(names.choose("/dl", "big.bin", [](const std::string&) { return false; }).name, "big (2).bin");
  }
  {
    Folder f;
    auto a = f.start("big.bin"), b = f.start("big.bin");
    EXPECT_EQ(b.name, "big (1).bin");
    f.finish(a);
    EXPECT_EQ(f.start("big.bin").name, "big (2).bin") << "the finished file keeps its name taken";
    f.fail(b);
    EXPECT_EQ(f.start("big.bin").name, "big (1).bin") << "the failed download's name is free again";
    EXPECT_EQ(f.names.held(), 2u);
  }
  {
    // On disk already: a final file, and a partial one some other run left behind.
    Folder f;
    f.files = {"big.bin", "big (1).bin.wkdownload", "notes.pdf.wkdownload"};
    EXPECT_EQ(f.start("big.bin").name, "big (2).bin");
    EXPECT_EQ(f.start("notes.pdf").name, "notes (1).pdf");
    EXPECT_EQ(f.start("new.txt").name, "new.txt");
  }
  {
    // Another folder holds names of its own.
    DownloadNames names(".wkdownload");
    const auto none = [](const std::string&) { return false; };
    EXPECT_EQ(names.choose("/a", "x.pdf", none).name, "x.pdf");
    EXPECT_EQ(names.choose("/b", "x.pdf", none).name, "x.pdf");
    EXPECT_EQ(names.choose("/a", "x.pdf", none).name, "x (1).pdf");
  }
  {
    // Long names held at once are numbered within the room the suffix leaves.
    Folder f;
    const std::string suggested = std::string(300, 'n') + ".pdf";
    auto a = f.start(suggested), b = f.start(suggested);
    EXPECT_EQ(a.name, std::string(240, 'n') + ".pdf");
    EXPECT_EQ(b.name, std::string(236, 'n') + " (1).pdf");
  }
  {
    // Ending twice, or a ticket never given, changes nothing.
    DownloadNames names(".wkdownload");
    const auto none = [](const std::string&) { return false; };
    auto a = names.choose("/dl", "a.txt", none);
    auto b = names.choose("/dl", "a.txt", none);
    names.release(a.ticket);
    names.release(a.ticket);
    names.release(9999);
    EXPECT_EQ(names.held(), 1u);
    EXPECT_EQ(names.choose("/dl", "a.txt", none).name, "a.txt");
    EXPECT_EQ(names.choose("/dl", "a.txt", none).name, "a (2).txt") << b.name << " is still held";
  }
}

TEST(DownloadNames, PdfViewerSavesKeepTheDocumentsOwnName) {
  struct Case {
    const char* suggested;
    const char* page_mime;
    const char* page_url;
    const char* page_suggested;  // from the page's Content-Disposition
    const char* name;
  } cases[] = {
      // The viewer's fixed suggestion on a PDF: the name the response gave first,
      {"document.pdf", "application/pdf", "https://sanvir.com/files/42", "Lesson 3.pdf", "Lesson 3.pdf"},
      // else the URL's last segment, percent-decoded, with ".pdf" where it has none.
      {"document.pdf", "application/pdf", "https://sanvir.com/books/%D9%85%D8%AA%D9%86.pdf?v=2#page=3", "",
       "متن.pdf"},
      {"document.pdf", "application/pdf", "https://sanvir.com/books/notes.PDF", "", "notes.PDF"},
      {"document.pdf", "application/pdf", "https://sanvir.com/files/42", "", "42.pdf"},
      {"document.pdf", "application/pdf; charset=binary", "https://sanvir.com/a/tafsir", "", "tafsir.pdf"},
      {"document.pdf", "APPLICATION/PDF", "https://sanvir.com/a/b.pdf", "", "b.pdf"},
      // A given name without the extension gets it.
      {"document.pdf", "application/pdf", "https://sanvir.com/x", "sharh", "sharh.pdf"},
      // Nothing to name it by: the suggestion stays.
      {"document.pdf", "application/pdf", "https://sanvir.com/", "", "document.pdf"},
      {"document.pdf", "application/pdf", "https://sanvir.com/..", "..", "document.pdf"},
      {"document.pdf", "application/pdf", "not a url", "", "document.pdf"},
      // Not the viewer's suggestion, or not a PDF on the page: left alone.
      {"notes.pdf", "application/pdf", "https://sanvir.com/books/other.pdf", "", "notes.pdf"},
      {"document.pdf", "text/html", "https://sanvir.com/books/other.pdf", "", "document.pdf"},
      {"document.pdf", "", "https://sanvir.com/books/other.pdf", "", "document.pdf"},
      {"Document.pdf", "application/pdf", "https://sanvir.com/books/other.pdf", "", "Document.pdf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pdf_viewer_save_name(c.suggested, c.page_mime, c.page_url, c.page_suggested), c.name)
        << c.suggested << " on " << c.page_mime << " " << c.page_url << " / " << c.page_suggested;
  // A path in the page's name is cut later like any suggestion, to its last part.
  EXPECT_EQ(safe_download_name(pdf_viewer_save_name("document.pdf", "application/pdf", "https://sanvir.com/x",
                                                    "../../etc/evil")),
            "evil.pdf");
}

}  // namespace
}  // namespace sanvir
