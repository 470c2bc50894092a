// The desktop integration as the desktop sees it: the entry, the icon and the archive types,
// installed into a data folder of the test's own and read back through GIO, as file managers do.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using tarvolin::testing::ChildProcess;

namespace {

constexpr const char* DesktopId = "io.tarvolin.Tarvolin.desktop";
// Folder of the shipped entry, icon and type definitions; the tests read or copy from it and write
// nothing there.
const fs::path Sources = TARVOLIN_DESKTOP_SOURCES;

// The fourteen extensions the application opens.
constexpr const char* Extensions[] = {".zip",  ".iso",  ".gz",  ".7z",   ".xz", ".lzma",  ".bz2",
                                      ".lzip", ".lzop", ".lz4", ".cpio", ".ar", ".mtree", ".rar"};
// Compressed tars by their short or double names, which the application opens as archives too.
constexpr const char* TarNames[] = {".tgz", ".tbz2", ".txz", ".tzo", ".taz", ".tar.Z"};

}  // namespace

// Reads the entry's keys directly, so it needs no installed tools; the validator adds a check only
// where it is present.
TEST(DesktopEntryTests, TheEntryOpensFilesWithTheProgramAndNamesItsIcon) {
  GKeyFile* entry = g_key_file_new();
  ASSERT_TRUE(g_key_file_load_from_file(entry, (Sources / DesktopId).c_str(), G_KEY_FILE_NONE, nullptr));
  // A missing key yields null, which is turned into an empty string so that the comparison fails
  // instead of building a string from null. GLib hands over ownership of the value, hence the
  // g_free.
  auto text = [&](const char* key) {
    char* value = g_key_file_get_string(entry, "Desktop Entry", key, nullptr);
    std::string result = value ? value : "";
    g_free(value);
    return result;
  };
  EXPECT_EQ(text("Type"), "Application");
  EXPECT_EQ(text("Exec"), "tarvolin %F");
  EXPECT_EQ(text("Icon"), "io.tarvolin.Tarvolin");
  EXPECT_NE(text("Categories").find("Archiving;"), std::string::npos);
  g_key_file_free(entry);
  EXPECT_TRUE(fs::exists(Sources / "io.tarvolin.Tarvolin.svg"));
  if (fs::exists("/usr/bin/desktop-file-validate")) {
    ChildProcess validate({"/usr/bin/desktop-file-validate", (Sources / DesktopId).string()});
    // The validator reports on its output, so an empty first line together with status 0 means it
    // found nothing to report.
    EXPECT_EQ(validate.ReadLine(), "") << "the desktop entry has faults";
    EXPECT_EQ(validate.Wait(), 0);
  }
}

TEST(DesktopEntryTests, TheFileManagerOffersTheApplicationForEachOfTheFourteenExtensions) {
  if (!fs::exists("/usr/bin/update-mime-database") || !fs::exists("/usr/bin/update-desktop-database"))
    GTEST_SKIP() << "update-mime-database or update-desktop-database is not installed";
  auto data = tarvolin::testing::MakeScratchFolder("share");
  // This is the layout of an XDG data folder: entries under applications, type definitions under
  // mime/packages. Both files must be in place before the two tools run, because the tools build
  // their indexes from what they find.
  fs::create_directories(data / "applications");
  fs::create_directories(data / "mime" / "packages");
  fs::copy_file(Sources / DesktopId, data / "applications" / DesktopId);
  fs::copy_file(Sources / "io.tarvolin.Tarvolin.xml",
                data / "mime" / "packages" / "io.tarvolin.Tarvolin.xml");
  ChildProcess update({"/usr/bin/update-mime-database", (data / "mime").string()}, {}, true);
  ASSERT_EQ(update.Wait(), 0);
  // Builds the cache that maps types to entries, through which GIO finds the applications for a
  // type.
  ChildProcess index({"/usr/bin/update-desktop-database", (data / "applications").string()}, {}, true);
  ASSERT_EQ(index.Wait(), 0);

  // The order of the names matters: the peer answers with one line per name, and the loop below
  // reads them back in the same order.
  std::vector<std::string> arguments{TARVOLIN_WINDOW_TESTPEER, DesktopId, "offers"};
  for (const char* extension : Extensions) arguments.push_back(std::string("archive") + extension);
  for (const char* extension : TarNames) arguments.push_back(std::string("archive") + extension);
  arguments.push_back("notes.txt");
  // The entry is offered only where its program is found on the path, as once installed.
  std::string path = fs::path(TARVOLIN_PROGRAM).parent_path().string() + ":/usr/bin:/bin";
  // The test's folder supplies the entry and its types, and /usr/share the system's own types. The
  // separate config folder keeps the user's own file associations from changing the answer.
  ChildProcess peer(arguments, {"XDG_DATA_HOME=" + data.string(), "XDG_DATA_DIRS=/usr/share",
                                "XDG_CONFIG_HOME=" + (data / "config").string(), "PATH=" + path});
  // Rebuilds the order in which the names were passed: the plain extensions, then the tar names.
  std::vector<const char*> offeredNames(std::begin(Extensions), std::end(Extensions));
  offeredNames.insert(offeredNames.end(), std::begin(TarNames), std::end(TarNames));
  for (const char* extension : offeredNames) {
    // A line has three words, such as the name archive.zip, its type and yes. If the peer stops
    // early the words stay empty and the comparisons fail.
    std::istringstream line(peer.ReadLine());
    std::string name, type, offered;
    line >> name >> type >> offered;
    EXPECT_EQ(name, std::string("archive") + extension);
    EXPECT_EQ(offered, "yes") << extension << " is " << type;
  }
  // notes.txt was passed last, so its answer is the line left over. It guards against an entry
  // that is offered for everything.
  std::istringstream text(peer.ReadLine());
  std::string name, type, offered;
  text >> name >> type >> offered;
  EXPECT_EQ(offered, "no") << "a text file is not offered to an archive manager";
  EXPECT_EQ(peer.Wait(), 0);
}
