// Reports to the view, from every document's own realm, the calls that may ask
// the user for a permission, so the view can name the frame that asked.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace sanvir {

void report_permission_calls(WebKitWebExtension* extension);

}  // namespace sanvir
