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
#include <cstring>
#include <thread>

extern char** environ;

namespace marule::test {

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {
// Xlib's default handler ends the whole test process on any protocol error (say, reading
// a window that just went away), leaving the server and the game behind.
int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}
}  // namespace

XServer::XServer(const std::string& screen) : server_(screen) {
  XSetErrorHandler(IgnoreXErrors);
  if (!server_.name().empty()) display_ = XOpenDisplay(server_.name().c_str());
}

XServer::~XServer() {
  if (display_) XCloseDisplay(display_);
}

namespace {

// Sets "NAME=VALUE" in `environment`, in place of the variable's value there.
void SetVariable(std::vector<std::string>& environment, const std::string& entry) {
  const std::string name = entry.substr(0, entry.find('=') + 1);
  std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name); });
  environment.push_back(entry);
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  // The game's own Japanese, which the tests look for, whatever the locale of the one who
  // runs them; a test that wants another names it in `env`.
  for (const char* name : {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES="})
    std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name); });
  SetVariable(environment, "LANG=C");
  for (const auto& e : env) SetVariable(environment, e);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
}

Child::~Child() {
  if (pid_ > 0 && !code_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> Child::Wait(int timeoutMs) {
  if (code_ || pid_ <= 0) return code_;
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return code_;
    }
    SleepMs(10);
  }
  return std::nullopt;
}

namespace {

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
  for (int waited = 0; waited <= timeoutMs; waited += 50) {
    if (Window w = FindNamed(d, DefaultRootWindow(d), title)) {
      XWindowAttributes a;
      XGetWindowAttributes(d, w, &a);
      return WindowInfo{w, a.width, a.height};
    }
    SleepMs(50);
  }
  return std::nullopt;
}

unsigned long WaitForAnyWindow(Display* d, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 50) {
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
    if (found) return found;
    SleepMs(50);
  }
  return 0;
}

Surface Capture(Display* d, unsigned long window, int width, int height) {
  Surface s(width, height);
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
  const int width = std::min(a.width, WidthOfScreen(a.screen) - x);
  const int height = std::min(a.height, HeightOfScreen(a.screen) - y);
  if (width <= 0 || height <= 0) return Surface();
  return Capture(d, window, width, height);
}

void ResizeWindow(Display* d, unsigned long window, int width, int height) {
  XMoveResizeWindow(d, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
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
  XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
}

void TypeKey(Display* d, const char* keysym, int holdMs) {
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym));
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XFlush(d);
  SleepMs(holdMs);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
}

void TypeChord(Display* d, const std::vector<std::string>& keysyms, int holdMs) {
  std::vector<KeyCode> codes;
  for (const auto& k : keysyms) codes.push_back(XKeysymToKeycode(d, XStringToKeysym(k.c_str())));
  for (KeyCode c : codes) {
    XTestFakeKeyEvent(d, c, True, CurrentTime);
    XFlush(d);
    SleepMs(10);
  }
  SleepMs(holdMs);
  for (auto c = codes.rbegin(); c != codes.rend(); ++c)
    XTestFakeKeyEvent(d, *c, False, CurrentTime);
  XFlush(d);
}

}  // namespace marule::test
