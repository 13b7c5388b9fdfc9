// What the main window shows when its page fails to load: the unreachable-platform
// page for a failure to reach the site (the engine giving up on a connection that
// never answers included), nothing for loads that were stopped on purpose (a new
// navigation, the person's stop, a refusal of ours, a download).
#pragma once

#include <string>
#include <string_view>

namespace sanvir {

// Why a main-frame load ended without a page, as the engine tells it.
enum class LoadFailureCause {
  cancelled,  // stopped by a new navigation, by the person or by us; not the engine giving up
  policy,     // stopped by a decision: our refusals, a response turned into a download
  network,    // connection refused, no route, name not resolved, reset, timed out or given up
  tls,        // the site's certificate or the secure connection failed
};

enum class FailurePage {
  none,         // leave the window as the engine has it
  unreachable,  // the platform could not be reached; trying again may help
  insecure,     // no secure connection could be made; there is no way on to the site
  stopped,      // the page's engine process ended twice in a row; loading it again may help
};

// `failing_url` is the address that failed. Only web addresses get a page: the
// local origin and inline content do not fail for want of a network.
FailurePage failure_page_for(LoadFailureCause cause, std::string_view failing_url);

// The page's document from its template (the front-end file): the template's
// "{{kind}}" markers become the page kind's name ("unreachable", "insecure" or "stopped"),
// which picks the text the page shows.
std::string fill_failure_page(std::string_view page_template, FailurePage page);

}  // namespace sanvir
