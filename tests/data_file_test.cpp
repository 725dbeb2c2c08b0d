// The one way the game reads its data folder: links are followed only while they stay
// inside it, only plain files are read, never beyond a cap, and a refusal says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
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
    {"an absolute link to the folder's own file",
     [](const fs::path& d, const fs::path&) { Link(d / "snd/sheet", d / "abs.bmp"); }, "abs.bmp",
     nullptr},
    {"a link to the folder itself, then down",
     [](const fs::path& d, const fs::path&) { Link("..", d / "snd/home"); },
     "snd/home/snd/home/chara.bmp", nullptr},
    {"a link out of the folder",
     [](const fs::path& d, const fs::path& o) { Link(o / "secret", d / "snd/bgm.mid"); },
     "snd/bgm.mid", "leads out of the data folder"},
    {"a link out, named", [](const fs::path& d, const fs::path& o) { Link(o, d / "snd/away"); },
     "snd/away/secret", "/outside/secret (by the link snd/away)"},
    {"a link to a folder whose name begins as the data folder's",
     [](const fs::path& d, const fs::path&) {
       fs::create_directories(d.string() + "2");
       Put(d.string() + "2/chara.bmp", "sheet");
       Link(d.string() + "2/chara.bmp", d / "near.bmp");
     },
     "near.bmp", "leads out of the data folder"},
    {"a link up and out from a linked folder",
     [](const fs::path& d, const fs::path&) {
       Link("snd", d / "sounds");
       Link("../../outside/secret", d / "snd/out");
     },
     "sounds/out", "leads out of the data folder"},
    {"a link to itself", [](const fs::path& d, const fs::path&) { Link("loop", d / "loop"); },
     "loop", "Too many levels of symbolic links"},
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

// A folder on the way swapped, again and again, with a link out of the data folder while
// the file below it is read: each read is either the folder's own file or a refusal,
// never the file outside. The swap is one atomic exchange of two names, so at every
// moment "snd" is either the folder or the link.
TEST(DataFile, AFolderSwappedForALinkOutsideNeverLeadsOut) {
  test::TempDir root;
  const fs::path data = root.path() / "data", outside = root.path() / "outside";
  fs::create_directories(data / "snd");
  fs::create_directories(outside);
  Put(data / "snd/x.wav", "inside");
  Put(outside / "x.wav", "outside");
  Link(outside, data / "swap");
  const std::string a = (data / "snd").string(), b = (data / "swap").string();

  std::atomic<bool> stop = false;
  std::atomic<uint64_t> swaps = 0;
  std::thread swapper([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      ASSERT_EQ(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0)
          << std::strerror(errno);
      swaps.fetch_add(1, std::memory_order_relaxed);
    }
  });
  // Enough reads for the old way of judging one path and opening another to be caught
  // many times over, few enough to take well under a second.
  constexpr int kReads = 40000;
  int inside = 0, refused = 0, fromOutside = 0;
  std::string lastWhy;
  for (int i = 0; i < kReads; ++i) {
    std::string why;
    const auto bytes = ReadDataFile(data, "snd/x.wav", 100, &why);
    if (!bytes) {
      ++refused;
      lastWhy = why;
    } else if (std::string(bytes->begin(), bytes->end()) == "inside") {
      ++inside;
    } else {
      ++fromOutside;
    }
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(fromOutside, 0) << inside << " reads of the folder's file, " << refused
                            << " refused (the last: " << lastWhy << "), " << swaps.load()
                            << " swaps";
}

}  // namespace
}  // namespace marule
