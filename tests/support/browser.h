// Headless Chromium for tests of the pages the program writes.
#pragma once

#include <string>

#include "support/scratch_run.h"

namespace norax::testing {

inline constexpr const char* k_chromium = "/usr/bin/chromium";

// Renders `page` (a file of `dir`) to `png` in a window of `window` pixels
// ("width,height", at one device pixel per CSS pixel); the browser's standard
// output (the DOM when `dump_dom`). Nothing the page asks for can leave the
// machine, and a browser that hangs is stopped after two minutes.
RunResult render(const ScratchDir& dir, const std::string& page, const std::string& png, bool dump_dom,
                 const std::string& window = "1200,2000");

// True when Chromium is there; when it is not, fails the test (a page test
// that cannot look at its page has not passed) and the caller returns.
bool chromium_available();

// Occurrences of `what` in `text`.
std::size_t occurrences(const std::string& text, const std::string& what);

}  // namespace norax::testing
