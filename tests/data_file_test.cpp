// The one way the game reads its data folder: links are followed only while they stay
// inside it, only plain files are read, never beyond a cap, and a refusal says why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "files/data_file.h"
#include "test_support.h"

namespace marule {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  // Lays out the data folder `data`; `outside` is a folder beside it holding "secret".
  std::function<void(const fs::path& data, const fs::path& outside)> make;
  const char* file;
  const char* reason;  // nullptr: read, and holds "sheet"
};

void Link(const fs::path& target, const fs::path& link) {
  fs::create_symlink(target, link);
}

void Put(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

const Case kCases[] = {
    {"a plain file", [](const fs::path&, const fs::path&) {}, "chara.bmp", nullptr},
    {"in a subfolder", [](const fs::path&, const fs::path&) {}, "snd/sheet", nullptr},
    {"a link to a file beside it",
     [](const fs::path& d, const fs::path&) { Link("chara.bmp", d / "copy.bmp"); }, "copy.bmp",
     nullptr},
    {"a link up to the folder's own file",
     [](const fs::path& d, const fs::path&) { Link("../chara.bmp", d / "snd/up.bmp"); },
     "snd/up.bmp", nullptr},
    {"a linked subfolder that stays inside",
     [](const fs::path& d, const fs::path&) { Link("snd", d / "sounds"); }, "sounds/sheet",
     nullptr},
    {"a link out of the folder",
     [](const fs::path& d, const fs::path& o) { Link(o / "secret", d / "snd/bgm.mid"); },
     "snd/bgm.mid", "leads out of the data folder"},
    {"a relative link out of the folder",
     [](const fs::path& d, const fs::path&) { Link("../../outside/secret", d / "snd/bgm.mid"); },
     "snd/bgm.mid", "leads out of the data folder"},
    {"a linked subfolder outside",
     [](const fs::path& d, const fs::path& o) { Link(o, d / "elsewhere"); }, "elsewhere/secret",
     "leads out of the data folder"},
    {"a name stepping out", [](const fs::path&, const fs::path&) {}, "../outside/secret",
     "is not a name within the data folder"},
    {"a name stepping out and back", [](const fs::path&, const fs::path&) {}, "snd/../chara.bmp",
     "is not a name within the data folder"},
    {"an absolute name", [](const fs::path&, const fs::path&) {}, "/etc/passwd",
     "is not a name within the data folder"},
    {"a link that leads nowhere",
     [](const fs::path& d, const fs::path&) { Link("gone.bmp", d / "dangling.bmp"); },
     "dangling.bmp", "not found"},
    {"missing", [](const fs::path&, const fs::path&) {}, "missing.bmp", "not found"},
    {"under a file, as if it were a folder", [](const fs::path&, const fs::path&) {}, "chara.bmp/x",
     "not found"},
    {"a folder", [](const fs::path&, const fs::path&) {}, "snd", "is a folder, not a file"},
    {"the data folder itself", [](const fs::path&, const fs::path&) {}, ".",
     "is a folder, not a file"},
    {"a named pipe",
     [](const fs::path& d, const fs::path&) { mkfifo((d / "pipe.bmp").c_str(), 0600); }, "pipe.bmp",
     "is not a regular file but a named pipe"},
    {"larger than the cap",
     [](const fs::path& d, const fs::path&) { Put(d / "big.bmp", std::string(101, 'x')); },
     "big.bmp", "is too large: 101 bytes, at most 100"},
};

class DataFileRead : public testing::TestWithParam<Case> {};

TEST_P(DataFileRead, FollowsOnlyWhatStaysInsideTheFolder) {
  const Case& c = GetParam();
  test::TempDir root;
  const fs::path data = root.path() / "data", outside = root.path() / "outside";
  fs::create_directories(data / "snd");
  fs::create_directories(outside);
  Put(data / "chara.bmp", "sheet");
  Put(data / "snd/sheet", "sheet");
  Put(outside / "secret", "secret");
  c.make(data, outside);

  // A read that would wait on the pipe must not hang the suite: it runs on a thread of its
  // own, and the test gives up on it (and says so) if it never returns.
  auto result = std::make_shared<std::promise<std::pair<bool, std::string>>>();
  std::future<std::pair<bool, std::string>> done = result->get_future();
  std::thread([=] {
    std::string why;
    const auto bytes = ReadDataFile(data, c.file, 100, &why);
    result->set_value({bytes && std::string(bytes->begin(), bytes->end()) == "sheet", why});
  }).detach();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the read of " << c.file << " never returned";
  const auto [read, why] = done.get();
  if (!c.reason) {
    EXPECT_TRUE(read) << why;
    return;
  }
  EXPECT_FALSE(read);
  EXPECT_NE(why.find(c.reason), std::string::npos) << why;
}

std::string Name(const testing::TestParamInfo<Case>& param) {
  std::string n = param.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}
INSTANTIATE_TEST_SUITE_P(Table, DataFileRead, testing::ValuesIn(kCases), Name);

TEST(DataFile, ReadsAFileOfExactlyTheCapAndAnEmptyOne) {
  test::TempDir dir;
  dir.Write("full", std::string(100, 'x'));
  dir.Write("empty", "");
  EXPECT_EQ(ReadDataFile(dir.path(), "full", 100)->size(), 100u);
  EXPECT_EQ(ReadDataFile(dir.path(), "empty", 100)->size(), 0u);
}

// A device inside the folder is refused without being read (here the folder is /dev).
TEST(DataFile, RefusesADevice) {
  std::string why;
  EXPECT_FALSE(ReadDataFile("/dev", "zero", 100, &why));
  EXPECT_NE(why.find("is not a regular file but a character device"), std::string::npos) << why;
}

}  // namespace
}  // namespace marule
