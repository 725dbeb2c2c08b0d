// Reading the data folder on Windows. The name is checked as a name first: relative, no
// step up, no stream (":"), and none of its parts one of the names Windows gives its
// devices in every folder ("con.wav" is the console, "snd\NUL" the null device). The file
// is then looked at through a handle that may only read its attributes, opened with the
// whole path in the \\?\ form, which Windows takes literally: no device name, no trailing
// dot or space is reinterpreted. Where the handle leads (links and junctions resolved by
// the system) is read from the handle itself and must lie below the data folder, read the
// same way; it must be a plain file on a disk within the size cap. The bytes are read
// through that very object, reopened by its handle for reading, never by its name again.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string_view>
#include <system_error>

#include "files/data_file.h"
#include "files/data_file_rules.h"

namespace marule {

namespace {

bool Fail(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

// A wide string of the system's as text for a message (UTF-8).
std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

// A path as the user knows it: the \\?\ prefix the system's own answers carry left out.
std::string Shown(std::wstring_view path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + Utf8(path.substr(8));
  if (path.starts_with(L"\\\\?\\")) return Utf8(path.substr(4));
  return Utf8(path);
}

std::string SystemMessage(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

// Why a path could not be looked at, in words: a missing file or folder is "not found".
std::string LookUpFailure(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
      error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY)
    return data_file::kNotFound;
  return "cannot be read: " + SystemMessage(error);
}

// The device Windows opens for this part of a name wherever it stands, or empty: CON,
// PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 (also with the superscript digits 1 to 3),
// whatever follows a dot and whatever trailing spaces, in any case.
std::wstring DeviceNamed(std::wstring part) {
  part = part.substr(0, part.find(L'.'));
  while (!part.empty() && part.back() == L' ') part.pop_back();
  for (wchar_t& c : part) c = static_cast<wchar_t>(std::towupper(c));
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (part == device) return part;
  if (part.size() == 4 && (part.starts_with(L"COM") || part.starts_with(L"LPT")) &&
      ((part[3] >= L'1' && part[3] <= L'9') || part[3] == L'\u00b9' || part[3] == L'\u00b2' ||
       part[3] == L'\u00b3'))
    return part;
  return {};
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (ok()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// Opens `path` (the \\?\ form) to look at it: attributes only, links followed, a folder as
// well as a file, while others may go on reading, writing or deleting it.
HANDLE OpenToLookAt(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Where an open handle leads, every link resolved, in the \\?\ form; empty on failure.
std::wstring FinalPath(HANDLE h) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < path.size()) return path.substr(0, n);
    path.resize(n + 1);
  }
}

// The \\?\ form of an absolute path, with the system's separators.
std::wstring Literal(const std::filesystem::path& path) {
  std::wstring p = path.wstring();
  std::replace(p.begin(), p.end(), L'/', L'\\');
  if (p.starts_with(L"\\\\?\\")) return p;
  if (p.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + p.substr(2);
  return L"\\\\?\\" + p;
}

// True when `path` lies strictly below `folder`; both final paths of handles.
bool Below(std::wstring_view folder, std::wstring_view path) {
  std::wstring prefix(folder);
  if (!prefix.ends_with(L'\\')) prefix += L'\\';
  return path.size() > prefix.size() && path.starts_with(prefix);
}

bool Judge(const std::filesystem::path& folder, const std::filesystem::path& file, size_t cap,
           std::vector<uint8_t>* bytes, std::string* why) {
  // The name itself stays below the folder: relative, never a step up, no stream of a file.
  if (!data_file::IsNameWithinFolder(file) || file.native().find(L':') != std::wstring::npos)
    return Fail(why, data_file::kNotAName);
  for (const auto& part : file) {
    const std::wstring device = DeviceNamed(part.native());
    if (!device.empty()) return Fail(why, "names the device " + Utf8(device) + ", not a file");
  }

  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (error) return Fail(why, "cannot be read: " + error.message());
  const Handle home(OpenToLookAt(Literal(absolute)));
  if (!home.ok()) return Fail(why, LookUpFailure(GetLastError()));
  const std::wstring homePath = FinalPath(home.get());
  if (homePath.empty()) return Fail(why, "cannot be read: " + SystemMessage(GetLastError()));

  const Handle looked(OpenToLookAt(Literal(absolute / file)));
  if (!looked.ok()) return Fail(why, LookUpFailure(GetLastError()));
  const std::wstring realPath = FinalPath(looked.get());
  if (realPath.empty()) return Fail(why, "cannot be read: " + SystemMessage(GetLastError()));
  if (realPath == homePath) return Fail(why, data_file::kFolder);
  if (!Below(homePath, realPath))
    return Fail(why, "leads out of the data folder, to " + Shown(realPath));

  switch (GetFileType(looked.get())) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_PIPE:
      return Fail(why, "is not a regular file but a named pipe");
    case FILE_TYPE_CHAR:
      return Fail(why, "is not a regular file but a character device");
    default:
      return Fail(why, "is not a regular file but of an unknown kind");
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(looked.get(), &info))
    return Fail(why, "cannot be read: " + SystemMessage(GetLastError()));
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Fail(why, data_file::kFolder);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
    return Fail(why, "is not a regular file but a device");
  const uint64_t size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size > cap) return Fail(why, data_file::TooLarge(size, cap));

  // The object judged, for reading: by its handle, so nothing put under its name since
  // is read instead.
  const Handle reader(ReOpenFile(looked.get(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 FILE_FLAG_SEQUENTIAL_SCAN));
  if (!reader.ok()) return Fail(why, "cannot be opened: " + SystemMessage(GetLastError()));

  const auto read = [&](uint8_t* into, size_t count, std::string* failure) -> std::ptrdiff_t {
    // One read holds at most what a DWORD counts.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
    DWORD n = 0;
    if (ReadFile(reader.get(), into, want, &n, nullptr)) return n;
    *failure = SystemMessage(GetLastError());
    return -1;
  };
  return data_file::ReadWhole(size, cap, read, bytes, why);
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadDataFile(const std::filesystem::path& folder,
                                                 const std::filesystem::path& file, size_t cap,
                                                 std::string* why) {
  std::vector<uint8_t> bytes;
  if (!Judge(folder, file, cap, &bytes, why)) return std::nullopt;
  return bytes;
}

}  // namespace marule
