// The Debian package's own files against the rest of the tree: one version, and nothing the
// package needs that scripts/install-deps would not install.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace marule {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = MARULE_SOURCE_DIR;

using test::Quoted;
using test::ReadText;

std::string Trim(const std::string& s) {
  const size_t from = s.find_first_not_of(" \t\n");
  if (from == std::string::npos) return "";
  return s.substr(from, s.find_last_not_of(" \t\n") - from + 1);
}

// The value of a field of debian/control, its continuation lines joined; "" when absent.
std::string ControlField(const std::string& control, const std::string& name) {
  std::istringstream in(control);
  std::string value;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (inside && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      value += " " + line;
      continue;
    }
    inside = line.rfind(name + ":", 0) == 0;
    if (inside) value = line.substr(name.size() + 1);
  }
  return value;
}

// A relationship field as its groups of alternatives, package names only: versions,
// architectures and build profiles left out.
std::vector<std::vector<std::string>> Relations(const std::string& field) {
  std::vector<std::vector<std::string>> groups;
  std::string stripped;
  char closer = 0;  // the bracket that ends the qualifier being skipped
  for (char c : field) {
    if (closer == 0 && (c == '(' || c == '[' || c == '<')) {
      closer = c == '(' ? ')' : c == '[' ? ']' : '>';
    } else if (closer == 0) {
      stripped += c;
    } else if (c == closer) {
      closer = 0;
    }
  }
  std::istringstream commas(stripped);
  for (std::string group; std::getline(commas, group, ',');) {
    std::vector<std::string> names;
    std::istringstream bars(group);
    for (std::string name; std::getline(bars, name, '|');)
      if (!Trim(name).empty()) names.push_back(Trim(name));
    if (!names.empty()) groups.push_back(names);
  }
  return groups;
}

// What `scripts/install-deps deb` installs.
std::set<std::string> InstalledByScript() {
  std::string listed;
  EXPECT_EQ(test::RunProgram(
                "{ " + Quoted(kSource / "scripts/install-deps") + " --list deb 1>&2; }", &listed),
            0);
  std::set<std::string> names;
  std::istringstream in(listed);
  for (std::string name; std::getline(in, name);) names.insert(name);
  return names;
}

// On a fresh machine `make deb` and `make test-deb` start from scripts/install-deps: every
// build dependency of the package and everything it needs at run time must be on its list,
// or dpkg-buildpackage stops at its dependency check and the installed game misses a part.
TEST(DebianPackage, InstallDepsInstallsWhatThePackageNeeds) {
  const std::set<std::string> script = InstalledByScript();
  ASSERT_FALSE(script.empty());
  const std::string control = ReadText(kSource / "debian/control");
  const std::string tests = ReadText(kSource / "debian/tests/control");
  struct Field {
    const std::string* text;
    const char* name;
  };
  for (const Field& field : {Field{&control, "Build-Depends"}, Field{&control, "Depends"},
                             Field{&control, "Recommends"}, Field{&tests, "Depends"}}) {
    const auto groups = Relations(ControlField(*field.text, field.name));
    EXPECT_FALSE(groups.empty()) << field.name;
    for (const auto& names : groups) {
      bool met = false;
      for (std::string name : names) {
        if (name[0] == '$' || name == "@") met = true;  // substitutions, the package itself
        if (name == "debhelper-compat") name = "debhelper";
        met = met || script.count(name) > 0;
      }
      EXPECT_TRUE(met) << field.name << ": " << names.front()
                       << " is not installed by scripts/install-deps deb";
    }
  }
}

// The version has one source, the project's: --version, the Debian changelog's upstream
// part and the metainfo's newest release all say the same.
TEST(CommandLine, VersionAgreesWithThePackageAndTheMetainfo) {
  std::string out;
  ASSERT_EQ(
      test::RunProgram("{ " + Quoted(test::BuildDir() / "marule") + " --version 1>&2; }", &out), 0);
  ASSERT_EQ(out.rfind("marule ", 0), 0u) << out;
  const std::string version = out.substr(7, out.find('\n') - 7);

  // The first line: "marule (0.1-1) unstable; urgency=medium".
  const fs::path source = MARULE_SOURCE_DIR;
  std::istringstream changelog(ReadText(source / "debian/changelog"));
  std::string line;
  std::getline(changelog, line);
  const size_t open = line.find('('), dash = line.rfind('-', line.find(')'));
  ASSERT_NE(open, std::string::npos) << line;
  ASSERT_NE(dash, std::string::npos) << line;
  EXPECT_EQ(line.substr(0, open), "marule ");
  EXPECT_EQ(line.substr(open + 1, dash - open - 1), version) << line;

  // Releases are listed newest first.
  const std::string metainfo = ReadText(source / "data/io.github.marule.Marule.metainfo.xml");
  const std::string release = "<release version=\"";
  const size_t at = metainfo.find(release);
  ASSERT_NE(at, std::string::npos);
  const size_t from = at + release.size();
  EXPECT_EQ(metainfo.substr(from, metainfo.find('"', from) - from), version);
}

}  // namespace
}  // namespace marule
