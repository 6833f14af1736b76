/*
 * Renders a page the program wrote by running headless Chromium under timeout via ScratchDir::run:
 * with dump_dom it prints the DOM to standard output, otherwise it writes a screenshot at a fixed
 * window size and one device pixel per CSS pixel. chromium_available reports a missing browser as
 * a test failure, and occurrences counts matches in text such as the dumped DOM.
 */
#include "support/browser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace norax::testing {

RunResult render(const ScratchDir& dir, const std::string& page, const std::string& png, bool dump_dom,
                 const std::string& window) {
  // The profile directory is named after the screenshot, so renders to different png names use
  // separate user-data directories inside the scratch directory.
  std::filesystem::path profile = dir.path() / ("profile-" + png);
  std::vector<std::string> args = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                    "--disable-remote-fonts",
                                    // Any request that does leave the page goes nowhere.
                                    "--proxy-server=127.0.0.1:9", "--user-data-dir=" + profile.string()};
  // A DOM dump needs none of the screenshot and window flags.
  if (dump_dom) {
    args.push_back("--dump-dom");
  } else {
    args.push_back("--screenshot=" + (dir.path() / png).string());
    args.push_back("--window-size=" + window);
    // Keeps screenshot pixels equal to CSS pixels, so tests can check pixel positions.
    args.push_back("--force-device-scale-factor=1");
    args.push_back("--hide-scrollbars");
  }
  // The page URL goes last, after all flags.
  args.push_back("file://" + (dir.path() / page).string());
  // A browser that hangs fails the test instead of stopping the suite.
  args.insert(args.begin(), {"120", k_chromium});
  return dir.run("timeout", args);
}

bool chromium_available() {
  if (std::filesystem::exists(k_chromium)) return true;
  // ADD_FAILURE does not stop the test, so the caller must return on false.
  ADD_FAILURE() << k_chromium << " is missing (install chromium: sh tools/install-deps.sh test installs it)";
  return false;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Searching again from at + 1 counts overlapping matches: "aa" in "aaa" counts 2. An empty what
  // matches at every position, giving text.size() + 1.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace norax::testing
