/*
 * Checks which files open on the unpacking page instead of the packing page. The first test holds
 * three sources against each other: the routing table, the desktop entry's MimeType list, and the
 * file-name globs of the MIME database and the program's own type file. The later tests write
 * files into a test home and ask the routing functions about names, first bytes and groups of
 * files picked together.
 */
#include "app/ArchiveRouting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using tarvolin::app::ArePartsOfOneArchive;
using tarvolin::app::OpensForUnpacking;
using tarvolin::app::UnpackingTypes;

// The redirection is appended as text, so in an && chain it covers only the last command. The
// result is the raw std::system status, 0 when the whole chain succeeded.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::set<std::string> DesktopMimeTypes() {
  std::ifstream in(std::string(TARVOLIN_DESKTOP_DIR) + "/io.tarvolin.Tarvolin.desktop");
  std::string line;
  std::set<std::string> types;
  while (std::getline(in, line)) {
    if (!line.starts_with("MimeType=")) continue;
    // "MimeType=" is 9 characters long, so "MimeType=a/b;c/d;" leaves "a/b;c/d;" and yields a/b
    // and c/d.
    std::stringstream list(line.substr(9));
    for (std::string type; std::getline(list, type, ';');)
      if (!type.empty()) types.insert(type);
  }
  return types;
}

/// MIME type -> its file-name globs, from the shared MIME database (when installed) and our own.
std::map<std::string, std::vector<std::string>> Globs() {
  std::map<std::string, std::vector<std::string>> globs;
  // Without this file the loop below ends at once and only the program's own globs are collected.
  std::ifstream system("/usr/share/mime/globs2");
  for (std::string line; std::getline(system, line);) {
    if (line.empty() || line[0] == '#') continue;
    // For "50:application/zip:*.zip" first is 2 and second is 18, giving the type application/zip
    // and the glob *.zip. When no colon is found, first + 1 wraps to 0 and the next line drops the
    // entry.
    auto first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    auto glob = line.substr(second + 1);
    // Cuts off any further field after the glob; with no third colon, npos keeps the whole text.
    glob = glob.substr(0, glob.find(':'));
    globs[line.substr(first + 1, second - first - 1)].push_back(glob);
  }
  std::ifstream ours(std::string(TARVOLIN_DESKTOP_DIR) + "/io.tarvolin.Tarvolin.xml");
  std::string xml((std::istreambuf_iterator<char>(ours)), std::istreambuf_iterator<char>());
  // [\s\S] also matches line breaks, which "." does not, and the lazy *? stops at the first
  // closing tag, so globs are not credited to the wrong type.
  static const std::regex type(R"re(<mime-type type="([^"]+)">([\s\S]*?)</mime-type>)re"),
      glob(R"re(<glob pattern="([^"]+)"/>)re");
  for (std::sregex_iterator t(xml.begin(), xml.end(), type), end; t != end; ++t) {
    // A named copy, because the inner iterator points into the string it searches and a temporary
    // would be gone.
    std::string body = (*t)[2];
    for (std::sregex_iterator g(body.begin(), body.end(), glob); g != end; ++g) globs[(*t)[1]].push_back((*g)[1]);
  }
  return globs;
}

/// A file name the glob matches: "*" becomes "file", a "[0-9]" class its last character.
std::string NameFor(std::string glob) {
  // "*.z[0-9][0-9]" becomes "*.z99" here and "file.z99" below.
  glob = std::regex_replace(glob, std::regex(R"(\[[^\]]*(.)\])"), "$1");
  return std::regex_replace(glob, std::regex(R"(\*)"), "file");
}

TEST(ArchiveRoutingTests, TheDesktopEntryListsExactlyTheTypesThatRouteToUnpackingAndTheirNamesDoRoute) {
  std::set<std::string> routed;
  for (const auto& type : UnpackingTypes()) {
    routed.insert(type.MimeType);
    // Nothing has to exist at this path, so the name alone must be enough.
    EXPECT_TRUE(OpensForUnpacking("/nowhere/archive" + type.Suffix)) << type.Suffix;
  }
  auto listed = DesktopMimeTypes();
  // Comparing whole sets catches a type missing on either side.
  EXPECT_EQ(listed, routed);
  // Every name the desktop hands over for a listed type, by the MIME database and our own types, routes
  // to the unpacking page: nothing double-clicked lands on the packing page.
  auto globs = Globs();
  for (const auto& type : listed) {
    SCOPED_TRACE(type);
    // A listed type without globs gets an empty list from operator[] and checks nothing here.
    for (const auto& glob : globs[type]) EXPECT_TRUE(OpensForUnpacking("/nowhere/" + NameFor(glob))) << glob;
  }
}

TEST(ArchiveRoutingTests, NamesAliasesPartsAndFirstBytesDecide) {
  auto home = tarvolin::testing::TestHome();
  tarvolin::testing::WriteFile(home / "a.txt", "plain text\n");
  // Needs tar, zstd and zip on the PATH. The archives get names that do not give them away, so the
  // cases below depend on their content.
  ASSERT_EQ(Shell("cd '" + home.string() + "' && tar cf - a.txt | zstd -q -o 'noext' && tar cf 'tarball.bin' a.txt && "
                  "zip -q 'zipped.dat' a.txt && cp a.txt 'text.bin' && zip -q 'letter.docx' a.txt"),
            0);
  // tarball.bin and text.bin share a suffix but expect opposite answers, so the bytes must decide
  // there. The t.* names are never written to disk and rest on the name alone.
  const std::pair<std::string, bool> cases[] = {
      {"t.tar.zst", true}, {"t.TZST", true},   {"t.tar.lz", true},     {"t.tar.lzo", true}, {"t.lzo", true},
      {"t.tz", true},      {"t.tbz", true},    {"t.txz", true},        {"t.Z", true},       {"t.lz", true},
      {"split.z01", true}, {"split.z17", true}, {"vol.7z.002", true},  {"x.part3.rar", true}, {"x.r00", true},
      {"data.tar.001", true}, {"notes.txt", false}, {"photo.jpeg", false}, {"noext", true}, {"tarball.bin", true},
      {"zipped.dat", true}, {"text.bin", false},
      // A document that is a ZIP inside is a document: its name says what it is.
      {"letter.docx", false},
  };
  for (const auto& [name, unpacked] : cases) EXPECT_EQ(OpensForUnpacking(home / name), unpacked) << name;
}

TEST(ArchiveRoutingTests, FilesPickedTogetherAreUnpackedOnlyAsThePartsOfOneArchive) {
  auto home = tarvolin::testing::TestHome();
  for (auto name : {"vol.7z.001", "vol.7z.002", "other.7z.001", "other.7z.002", "t.zip"})
    tarvolin::testing::WriteFile(home / name, "x");
  // The second part comes first on purpose: the order of picking must not matter.
  EXPECT_TRUE(ArePartsOfOneArchive({home / "vol.7z.002", home / "vol.7z.001"}));
  EXPECT_FALSE(ArePartsOfOneArchive({home / "vol.7z.001", home / "other.7z.001"}));
  EXPECT_FALSE(ArePartsOfOneArchive({home / "vol.7z.001", home / "t.zip"}));
  EXPECT_FALSE(ArePartsOfOneArchive({home / "vol.7z.001"}));
}

}  // namespace
