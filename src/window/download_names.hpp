// The names downloads are saved under: the suggested name made safe and short
// enough to be written beside the engine's partial file, and the names held by
// the downloads still under way, so that two of them never write the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace sanvir {

// The most bytes one file name may have (NAME_MAX on Linux file systems, and
// within what NTFS takes in UTF-16 units).
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The file name a download is saved under: the suggested name cut to its last path
// component (so a server cannot step out of the folder) and to `max_bytes` (a short
// extension kept, never half a UTF-8 character); a name that is empty or only dots
// becomes "download".
std::string safe_download_name(std::string_view suggested, std::size_t max_bytes = kMaxFileNameBytes);

// The first of "name.ext", "name (1).ext", "name (2).ext", ... that `taken` says is
// free; the stem is shortened where the number would make the name longer than
// `max_bytes`.
std::string first_free_name(std::string_view name, const std::function<bool(const std::string&)>& taken,
                            std::size_t max_bytes = kMaxFileNameBytes);

// The name the engine's built-in PDF viewer suggests for every document it saves,
// whatever the document is called.
inline constexpr std::string_view kPdfViewerName = "document.pdf";

// The name a save from the built-in PDF viewer is suggested under. The viewer
// suggests "document.pdf" for any document; when the view shows a PDF (its main
// response is `page_mime`) the document's own name is the one its response gave
// (`page_suggested`, from Content-Disposition), else the last segment of its
// URL's path, percent-decoded; ".pdf" is added to a name without it. Any other
// suggestion, and a name that cannot be told, stay as they are.
std::string pdf_viewer_save_name(std::string_view suggested, std::string_view page_mime, std::string_view page_url,
                                 std::string_view page_suggested);

// The names held by the downloads of this process that are still under way. A
// name is held from the moment it is chosen until its download ends, finished or
// failed: a download that has not written its final file yet still owns its name.
// Used from one thread (the UI thread of the host).
class DownloadNames {
 public:
  using Ticket = std::uint64_t;
  struct Choice {
    Ticket ticket;
    std::string name;
  };

  // `partial_suffix`: what the engine appends to the name of the file it writes
  // while the download runs (renamed to the name itself at the end); empty when the
  // engine keeps no such file beside the final one.
  explicit DownloadNames(std::string partial_suffix);

  // The name for a new download into `folder` suggested as `suggested`: made safe,
  // short enough that the name with the partial suffix is still one file name, and
  // numbered past every name another download holds and every name that `exists`
  // in the folder, as a final file or as a partial one. Held until release().
  Choice choose(std::string_view folder, std::string_view suggested,
                const std::function<bool(const std::string& name)>& exists);

  // The download of `ticket` ended: its name is no longer held (a finished file
  // keeps it taken on disk). An unknown or already released ticket is ignored.
  void release(Ticket ticket);

  // How many names are held.
  std::size_t held() const { return held_.size(); }

 private:
  bool holds(std::string_view folder, std::string_view name) const;

  std::string partial_suffix_;
  std::map<Ticket, std::pair<std::string, std::string>> held_;  // ticket -> folder, name
  Ticket next_ = 1;
};

}  // namespace sanvir
