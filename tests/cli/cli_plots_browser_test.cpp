// The page with figures in a browser: headless Chromium loads a GLM page
// and a repeated-measures page from disk and every figure has been drawn
// (an svg with marks in each figure.plot, none marked failed), the console
// is silent (no error, no policy violation, no message at all) and the
// network log shows no request made by the page. A control page that does
// fetch shows the check can see a fetch.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli_test_util.h"
#include "korvel_test_paths.h"

namespace {

using namespace clitest;


struct Browsed {
  int fStatus = -1;
  std::string fDom;     // the document after its scripts ran
  std::string fLog;     // Chromium's log: console messages are lines with ":CONSOLE"
  json fNetLog;         // the network log
};

Browsed Browse(const ScratchDir& dir, const std::string& page) {
  const std::string dom = dir.File("dom.html");
  const std::string log = dir.File("chromium.log");
  const std::string net = dir.File("net.json");
  // The tests run as root, and Chromium refuses to start its sandbox as
  // root: --no-sandbox is the only way to run it here. The page is our own
  // output, loaded from a local file, and the browser is ended after it.
  // Background networking is off so that the network log holds the page's
  // requests and few of the browser's own; virtual time lets the page's
  // asynchronous drawing finish before the document is dumped.
  const std::string command =
      "timeout 180 chromium --headless --no-sandbox --disable-gpu --disable-background-networking "
      "--disable-component-update --disable-sync --no-first-run --disable-extensions "
      "--user-data-dir='" + dir.File("profile") + "' --virtual-time-budget=20000 --enable-logging=stderr --v=0 "
      "--log-net-log='" + net + "' --dump-dom 'file://" + page + "' >'" + dom + "' 2>'" + log + "'";
  Browsed b;
  const int status = std::system(command.c_str());
  b.fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  b.fDom = ReadFile(dom);
  b.fLog = ReadFile(log);
  b.fNetLog = json::parse(ReadFile(net), nullptr, false);
  return b;
}

// The URLs of the requests the page made: the network log's request jobs
// whose isolation key is the page's (file://) origin.
std::vector<std::string> PageRequests(const json& netLog) {
  std::vector<std::string> urls;
  if (!netLog.is_object()) {
    ADD_FAILURE() << "the network log does not parse";
    return urls;
  }
  const int startJob = netLog["constants"]["logEventTypes"].value("URL_REQUEST_START_JOB", -1);
  for (const json& event : netLog["events"]) {
    if (event.value("type", -2) != startJob || !event.contains("params")) continue;
    const json& params = event["params"];
    if (params.value("network_isolation_key", "").find("file://") != std::string::npos)
      urls.push_back(params.value("url", ""));
  }
  return urls;
}

std::vector<std::string> ConsoleLines(const std::string& log) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line.find(":CONSOLE") != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A mark group with at least one mark element in it.
bool HasMarks(const std::string& svg) {
  for (std::size_t at = svg.find("role-mark"); at != std::string::npos; at = svg.find("role-mark", at + 1)) {
    const std::size_t end = svg.find('>', at);
    if (end == std::string::npos) return false;
    for (const char* element : {"<path", "<line", "<text"}) {
      if (svg.compare(end + 1, std::strlen(element), element) == 0) return true;
    }
  }
  return false;
}

void ExpectEveryFigureDrawn(const std::string& dom, std::size_t nFigures) {
  const std::string open = "<figure class=\"plot";
  std::size_t n = 0;
  for (std::size_t at = dom.find(open); at != std::string::npos; at = dom.find(open, at + 1), ++n) {
    const std::size_t end = dom.find("</figure>", at);
    ASSERT_NE(end, std::string::npos);
    const std::string figure = dom.substr(at, end - at);
    SCOPED_TRACE(figure.substr(0, 60));
    EXPECT_EQ(figure.rfind("<figure class=\"plot\" data-plot=\"", 0), 0u);  // not marked failed
    EXPECT_NE(figure.find("<svg"), std::string::npos);
    EXPECT_TRUE(HasMarks(figure));
  }
  EXPECT_EQ(n, nFigures);
}

void ExpectDrawnOffline(const std::string& page, const std::vector<std::string>& args) {
  ScratchDir dir;
  const std::string path = dir.File("page.html");
  std::vector<std::string> all{"--format", "html", "--plots", "--output", path, "--no-progress"};
  all.insert(all.end(), args.begin(), args.end());
  const RunResult r = RunKorvel(all, dir);
  ASSERT_EQ(r.fExit, 0) << r.fErr;
  const std::string html = ReadFile(path);
  std::size_t nFigures = 0;
  for (std::size_t at = html.find("<figure class=\"plot\""); at != std::string::npos;
       at = html.find("<figure class=\"plot\"", at + 1))
    ++nFigures;
  ASSERT_GT(nFigures, 2u) << page;

  const Browsed b = Browse(dir, path);
  ASSERT_EQ(b.fStatus, 0) << b.fLog;
  ExpectEveryFigureDrawn(b.fDom, nFigures);
  EXPECT_EQ(ConsoleLines(b.fLog), std::vector<std::string>{});
  EXPECT_EQ(PageRequests(b.fNetLog), std::vector<std::string>{});
}

TEST(PlotsInBrowser, GlmPageDrawsEveryFigureOffline) {
  ExpectDrawnOffline("birthwt", {"--data", TestData("reference/birthwt.csv"), "--command",
                                 "KORVEL low (REFERENCE=FIRST) BY race smoke ht WITH age lwt /MODEL race smoke ht "
                                 "age lwt DISTRIBUTION=BINOMIAL LINK=LOGIT /PRINT FIT SOLUTION HISTORY(1)."});
}

TEST(PlotsInBrowser, GeePageDrawsEveryFigureOffline) {
  ExpectDrawnOffline("respiratory",
                     {"--data", Example("respiratory.csv"), "--dictionary", Example("respiratory.json"), "--command",
                      "KORVEL outcome (REFERENCE=FIRST) BY treat sex WITH age baseline /MODEL treat sex age baseline "
                      "DISTRIBUTION=BINOMIAL LINK=LOGIT /REPEATED SUBJECT=center id WITHINSUBJECT=visit "
                      "CORRTYPE=EXCHANGEABLE /PRINT FIT SOLUTION WORKINGCORR."});
}

TEST(PlotsInBrowser, TheChecksSeeAFetchAndAConsoleMessage) {
  // Without a policy, a page that loads an image and logs: both are seen.
  ScratchDir dir;
  const std::string page = dir.Write("control.html",
                                     "<!DOCTYPE html><html><body><img src=\"http://127.0.0.1:9/x.png\">"
                                     "<script>console.error('seen');</script></body></html>");
  const Browsed b = Browse(dir, page);
  ASSERT_EQ(b.fStatus, 0) << b.fLog;
  EXPECT_EQ(PageRequests(b.fNetLog), std::vector<std::string>{"http://127.0.0.1:9/x.png"});
  ASSERT_EQ(ConsoleLines(b.fLog).size(), 1u);
  EXPECT_NE(ConsoleLines(b.fLog)[0].find("seen"), std::string::npos);
}

} // namespace
