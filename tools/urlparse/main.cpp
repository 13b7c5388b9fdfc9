// urlparse: shows what the URL parser makes of each line of standard input.
//
//   urlparse [--base URL] < urls.txt
//
// One JSON object per input line, with the URL's components, or
// {"failure":true} when the line does not parse.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "url/url.hpp"

using sanvir::url::Url;

int main(int argc, char** argv) {
  std::optional<Url> base;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--base") == 0 && i + 1 < argc) {
      base = Url::parse(argv[++i]);
      if (!base) {
        std::fprintf(stderr, "urlparse: the base URL does not parse: %s\n", argv[i]);
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: urlparse [--base URL] < lines\n");
      return 2;
    }
  }
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto url = Url::parse(line, base ? &*base : nullptr);
    nlohmann::ordered_json out;
    if (!url) {
      out["failure"] = true;
    } else {
      out["href"] = url->href();
      out["protocol"] = url->protocol();
      out["username"] = url->username();
      out["password"] = url->password();
      out["host"] = url->host();
      out["hostname"] = url->hostname();
      out["port"] = url->port();
      out["pathname"] = url->pathname();
      out["search"] = url->search();
      out["hash"] = url->hash();
      out["origin"] = url->origin();
    }
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  return 0;
}
