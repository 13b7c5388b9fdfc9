// Which failed main-frame loads get the unreachable-platform page, and the page
// made from its template.
#include <gtest/gtest.h>

#include <string>

#include "window/load_failure.hpp"

namespace sanvir {
namespace {

// The cause and the address go in, and the page is what must come out; FailurePage::none means
// that no failure page is shown.
struct FailureCase {
  LoadFailureCause cause;
  const char* url;
  FailurePage page;
};

// Two things must hold for a page: the cause is network or tls, and the address is http or https.
// The host does not matter, so an embedded YouTube address gets the page too, while a tls failure
// on a file address gets none.
TEST(LoadFailure, OnlyFailuresToReachAWebSiteGetThePage) {
  const FailureCase cases[] = {
      {LoadFailureCause::network, "https://sanvir.com/", FailurePage::unreachable},
      {LoadFailureCause::network, "http://www.sanvir.com/lesson?id=3", FailurePage::unreachable},
      {LoadFailureCause::network, "https://www.youtube.com/embed/x", FailurePage::unreachable},
      {LoadFailureCause::tls, "https://sanvir.com/", FailurePage::insecure},
      // Stopped on purpose: a new navigation, a refusal, a download.
      {LoadFailureCause::cancelled, "https://sanvir.com/", FailurePage::none},
      {LoadFailureCause::policy, "https://sanvir.com/file.pdf", FailurePage::none},
      // Nothing that fails for want of a network.
      {LoadFailureCause::network, "sanvr://localhost/", FailurePage::none},
      {LoadFailureCause::network, "sanvr-refused:navigation", FailurePage::none},
      {LoadFailureCause::network, "about:blank", FailurePage::none},
      {LoadFailureCause::network, "data:text/html,x", FailurePage::none},
      {LoadFailureCause::tls, "file:///etc/hosts", FailurePage::none},
      {LoadFailureCause::network, "", FailurePage::none},
      {LoadFailureCause::network, "not a url", FailurePage::none},
  };
  // The cause is printed as its number, which with the address tells the failing row.
  for (const auto& c : cases)
    EXPECT_EQ(failure_page_for(c.cause, c.url), c.page) << c.url << " cause " << static_cast<int>(c.cause);
}

TEST(LoadFailure, TemplateMarkersNameTheKind) {
  // Two whole markers and one without its closing braces: both whole ones must be replaced, not
  // just the first, and the broken one must come through as it is.
  const std::string page = "<body class=\"{{kind}}\"><p data-k=\"{{kind}}\">{{kin</p>";
  EXPECT_EQ(fill_failure_page(page, FailurePage::unreachable),
            "<body class=\"unreachable\"><p data-k=\"unreachable\">{{kin</p>");
  EXPECT_EQ(fill_failure_page(page, FailurePage::insecure),
            "<body class=\"insecure\"><p data-k=\"insecure\">{{kin</p>");
  // No row of the table above yields stopped, so this is where that kind is covered.
  EXPECT_EQ(fill_failure_page(page, FailurePage::stopped),
            "<body class=\"stopped\"><p data-k=\"stopped\">{{kin</p>");
  // An empty template gives an empty page rather than some built-in text.
  EXPECT_EQ(fill_failure_page("", FailurePage::insecure), "");
}

}  // namespace
}  // namespace sanvir
