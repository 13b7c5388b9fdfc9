// The name a page is printed to file under: its title made safe as a file name.
#pragma once

#include <string>
#include <string_view>

namespace sanvir {

// The title with path separators, characters file systems refuse (: * ? " < > |)
// and control characters turned into spaces, runs of spaces made one, leading and
// trailing spaces and dots dropped, cut to at most 120 bytes on a character
// boundary, then ".pdf". An empty result is "Sanvir.pdf".
std::string print_file_name(std::string_view title);

}  // namespace sanvir
