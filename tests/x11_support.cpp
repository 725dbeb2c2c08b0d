#include "x11_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern char** environ;

namespace marule::test {

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs) {
  const Stopwatch watch;
  // The condition is tested before the clock, so a timeout of 0 still tests it once;
  // Child::Wait(0) relies on this to ask whether the child has ended. A slow condition can overrun
  // the timeout, as the clock is read only between tests.
  while (!done()) {
    if (watch.ElapsedMs() > timeoutMs) return false;
    SleepMs(pollMs);
  }
  return true;
}

std::string ScaledMismatches(const Surface& shot, int w, int h, const Surface& picture) {
  const int pw = picture.width(), ph = picture.height();
  // For a 480 x 360 picture, 1000 x 800 gives min(2, 2) = 2, and margins of (1000 - 960) / 2 = 20
  // and (800 - 720) / 2 = 40. A 1 x 1 window gives 0, raised to 1, and margins of -239 and -179:
  // its one pixel must then be the picture's (239, 179).
  const int scale = std::max(1, std::min(w / pw, h / ph));
  const int left = (w - pw * scale) / 2, top = (h - ph * scale) / 2;
  int wrong = 0;
  std::string first;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const int px = x - left, py = y - top;
      // Tested before the division below: -1 / 2 is 0 in C++, so a pixel just left of the picture
      // would otherwise be taken for its first column.
      const bool inside = px >= 0 && py >= 0 && px < pw * scale && py < ph * scale;
      const Rgb want = inside ? picture.At(px / scale, py / scale) : RGB(0, 0, 0);
      if (shot.At(x, y) != want && wrong++ == 0)
        first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  }
  return wrong ? std::to_string(wrong) + " wrong pixels, " + first : "";
}

std::string PixelText(const Surface& s, int x, int y) {
  if (x < 0 || y < 0 || x >= s.width() || y >= s.height()) return "(none)";
  const Rgb p = s.At(x, y);
  return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

bool WindowView::WaitFor(const std::function<bool(const Surface&)>& shows, int timeoutMs) {
  return WaitUntil(
      [&] {
        // Stored before it is judged, so last() holds the matching picture after success and the
        // latest failing one after a timeout.
        last_ = Shot();
        return shows(last_);
      },
      timeoutMs);
}

namespace {
bool Same(const Surface& a, const Surface& b) {
  // Row lengths must agree before the rows are compared, as std::equal reads a.width() pixels from
  // both.
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (!std::equal(a.Row(y), a.Row(y) + a.width(), b.Row(y))) return false;
  return true;
}
}  // namespace

bool WindowView::Shows(const Surface& picture) {
  last_ = Shot();
  return Same(last_, picture);
}

bool WindowView::WaitForPicture(const Surface& picture, int timeoutMs) {
  return WaitFor([&](const Surface& shot) { return Same(shot, picture); }, timeoutMs);
}

bool WindowView::WaitForNewPictures(int count, int timeoutMs) {
  Surface before = Shot();
  int changes = 0;
  return WaitFor(
      [&](const Surface& shot) {
        if (!Same(shot, before)) {
          ++changes;
          // Each change becomes the new reference, so going from A to B and back to A counts as
          // two. Changes that fall between two captures count as one.
          before = shot;
        }
        return changes >= count;
      },
      timeoutMs);
}

std::string WindowView::DifferenceFrom(const Surface& picture) const {
  if (last_.width() != picture.width() || last_.height() != picture.height())
    return "no picture of that size";
  int wrong = 0;
  std::string first;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      // The counter rises only for differing pixels, since || stops at an equal one. The first
      // difference gets past this line and fills in the message; later ones are just counted.
      if (last_.At(x, y) == picture.At(x, y) || wrong++ > 0) continue;
      first = " first at (" + std::to_string(x) + ", " + std::to_string(y) +
              "): " + PixelText(last_, x, y) + " for " + PixelText(picture, x, y);
    }
  }
  return std::to_string(wrong) + " pixels differ," + first;
}

namespace {
// Xlib's default handler ends the whole test process on any protocol error (say, reading
// a window that just went away), leaving the server and the game behind.
int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}
}  // namespace

XServer::XServer(const std::string& screen) : server_(screen) {
  // The handler is set for the whole process, before the connection opens. With it, a request on a
  // window that has gone returns failure to its caller.
  XSetErrorHandler(IgnoreXErrors);
  if (!server_.name().empty()) display_ = XOpenDisplay(server_.name().c_str());
}

XServer::~XServer() {
  // This runs before server_ is destroyed, so the connection closes while the server is still
  // there.
  if (display_) XCloseDisplay(display_);
}

namespace {

// Sets "NAME=VALUE" in `environment`, in place of the variable's value there.
void SetVariable(std::vector<std::string>& environment, const std::string& entry) {
  // The name keeps its '=', so setting "LANG=C" erases "LANG=..." but leaves "LANGUAGE=..." alone.
  const std::string name = entry.substr(0, entry.find('=') + 1);
  std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name); });
  environment.push_back(entry);
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             bool ownGroup)
    : ownGroup_(ownGroup) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  // The game's own Japanese, which the tests look for, whatever the locale of the one who
  // runs them; a test that wants another names it in `env`.
  for (const char* name : {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES="})
    std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name); });
  // Set before `env` is applied, so a LANG given there replaces it. The three variables erased
  // above would outrank LANG if they stayed.
  SetVariable(environment, "LANG=C");
  for (const auto& e : env) SetVariable(environment, e);
  std::vector<char*> args, envp;
  // These pointers borrow from argv and `environment`; neither may change until posix_spawn has
  // returned. Both lists need the closing null pointer.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (ownGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid, which is why -pid_ reaches the
    // whole group later.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  // posix_spawn does not search PATH, so args[0] must be a path. On failure pid_ is -1, which the
  // other methods check first: kill(-1, ...) would signal every process the user may signal.
  if (posix_spawn(&pid_, args[0], nullptr, &attributes, args.data(), envp.data()) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
}

Child::~Child() {
  if (pid_ <= 0) return;
  // Once code_ is set the child has been reaped and its pid may belong to another process, so it
  // is killed only while unset. The waitpid leaves no zombie.
  if (!code_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (ownGroup_) kill(-pid_, SIGKILL);  // what it started and left behind
}

void Child::Signal(int signal) const {
  if (pid_ > 0) kill(ownGroup_ ? -pid_ : pid_, signal);
}

std::optional<int> Child::Wait(int timeoutMs) {
  // A child can be reaped just once, so later calls answer from code_.
  if (code_ || pid_ <= 0) return code_;
  WaitUntil(
      [&] {
        int status;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        // Death by a signal is reported as a shell does it: SIGTERM, 15, gives 143.
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      timeoutMs, 10);
  return code_;
}

namespace {

// Searches depth first from w, itself included. A window with the right name that is not viewable
// yet is passed over, so a polling caller gets it only once it can be captured.
Window FindNamed(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = title == name;
    XFree(name);
    XWindowAttributes a;
    if (match && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = FindNamed(d, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

}  // namespace

std::optional<WindowInfo> WaitForWindow(Display* d, const std::string& title, int timeoutMs) {
  std::optional<WindowInfo> found;
  WaitUntil(
      [&] {
        const Window w = FindNamed(d, DefaultRootWindow(d), title);
        if (!w) return false;
        XWindowAttributes a;
        XGetWindowAttributes(d, w, &a);
        found = WindowInfo{w, a.width, a.height};
        return true;
      },
      timeoutMs, 50);
  return found;
}

namespace {

// The first viewable child of the root window, or 0.
Window FirstMapped(Display* d) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
        found = children[i];
    }
    if (children) XFree(children);
  }
  return found;
}

}  // namespace

unsigned long WaitForAnyWindow(Display* d, int timeoutMs) {
  Window found = 0;
  // The assignment inside the test carries the window out; after a timeout it holds the 0 of the
  // last try.
  WaitUntil([&] { return (found = FirstMapped(d)) != 0; }, timeoutMs, 50);
  return found;
}

bool WaitForNoWindow(Display* d, int timeoutMs) {
  return WaitUntil([&] { return FirstMapped(d) == 0; }, timeoutMs, 20);
}

Surface Capture(Display* d, unsigned long window, int width, int height) {
  Surface s(width, height);
  // XGetImage fails if the window is unmapped or the rectangle reaches past the screen, hence the
  // clipping in CaptureVisible. The surface is then returned without any pixels copied in.
  XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return s;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) s.Row(y)[x] = XGetPixel(image, x, y) & 0xFFFFFF;
  XDestroyImage(image);
  return s;
}

WindowInfo Geometry(Display* d, unsigned long window) {
  XWindowAttributes a{};
  XGetWindowAttributes(d, window, &a);
  return WindowInfo{window, a.width, a.height};
}

Surface CaptureVisible(Display* d, unsigned long window) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, window, &a)) return Surface();
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, window, a.root, 0, 0, &x, &y, &child);
  // A 5000 x 4000 window at the corner of a 1920 x 1200 screen is cut to 1920 x 1200, and a 3 x
  // 9000 one to 3 x 1200.
  const int width = std::min(a.width, WidthOfScreen(a.screen) - x);
  const int height = std::min(a.height, HeightOfScreen(a.screen) - y);
  if (width <= 0 || height <= 0) return Surface();
  return Capture(d, window, width, height);
}

void ResizeWindow(Display* d, unsigned long window, int width, int height) {
  XMoveResizeWindow(d, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // Waits for the server only; the program redraws in its own time, so callers still have to poll
  // for the new picture.
  XSync(d, False);
}

void RequestClose(Display* d, unsigned long window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
}

void TypeKey(Display* d, const char* keysym, int holdMs) {
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym));
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  // A tap's press goes out with its release, in one flush: a test held up between the two
  // would otherwise leave the key down for as long.
  if (holdMs > 0) {
    XFlush(d);
    SleepMs(holdMs);
  }
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
}

void SendKey(Display* d, const char* keysym, bool down) {
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XStringToKeysym(keysym)), down ? True : False,
                    CurrentTime);
  XFlush(d);
}

void FocusNothing(Display* d) {
  XSetInputFocus(d, None, RevertToNone, CurrentTime);
  XSync(d, False);
}

void FocusWindow(Display* d, unsigned long window) {
  XSetInputFocus(d, window, RevertToNone, CurrentTime);
  XSync(d, False);
}

bool HoldKeyUntil(Display* d, const char* keysym, const std::function<bool()>& taken,
                  int timeoutMs) {
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym));
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XFlush(d);
  const bool done = WaitUntil(taken, timeoutMs);
  // Sent after a timeout too, so a key that was not taken does not stay down for the next step.
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
  return done;
}

void TypeChord(Display* d, const std::vector<std::string>& keysyms, int holdMs) {
  std::vector<KeyCode> codes;
  for (const auto& k : keysyms) codes.push_back(XKeysymToKeycode(d, XStringToKeysym(k.c_str())));
  for (KeyCode c : codes) {
    XTestFakeKeyEvent(d, c, True, CurrentTime);
    XFlush(d);
    // The gap comes on top of holdMs: with two keys and 120 ms, the first is down for at least 140
    // ms.
    SleepMs(10);
  }
  SleepMs(holdMs);
  for (auto c = codes.rbegin(); c != codes.rend(); ++c)
    XTestFakeKeyEvent(d, *c, False, CurrentTime);
  XFlush(d);
}

}  // namespace marule::test
