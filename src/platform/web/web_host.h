// What the page offers the web backend: the functions of web/library.js, which hand over
// to the page's scripts (web/page/). Only the backend's own files call these; natively, a
// test fakes them (tests/web_platform_test.cpp).
#pragma once

#include <cstdint>

extern "C" {

// Titles the page and sizes the canvas to the picture.
void marule_host_open(const char* caption, int width, int height);
// The page's monotonic clock: ms since the page began, with a fraction.
double marule_host_now();
// Shows the picture of width x height pixels, 4 bytes each (red, green, blue, 255), where
// it changed since the last call: in `count` boxes, 4 numbers each in `boxes` (x, y, width,
// height), which do not overlap. No box: nothing changed. The first call's boxes cover the
// whole picture.
void marule_host_present(const uint8_t* rgba, int width, int height, const int32_t* boxes,
                         int count);
// The next keyboard event since the last call, or -1: (key << 1) | 1 for a press,
// (key << 1) for a release, with the game's key numbers (match/keys.h); kWebLetGo when
// the page lost the keyboard; kWebTouchInput added for the on-screen controls.
int marule_host_next_input();
// Fills kWebPadValues values per gamepad slot: connected (0/1), the pressed buttons of
// the standard layout as bits (platform/gamepad.h), the left stick's x and y in
// -kStickFullLean..kStickFullLean.
void marule_host_poll_pads(int32_t* state, int slots);
// Returns once the page's monotonic clock (ms since the page began) reaches `deadline`.
// The game's stack is kept by asyncify meanwhile.
void marule_host_sleep_until(double deadline);
// Frame wait number `frame` (1, 2, ...) begins. Returns at once unless a test holds the
// game there (the stack is kept by asyncify meanwhile).
void marule_host_frame_begins(uint32_t frame);
// The game's run has ended: its sound stops. A page runs the game anew after that (its
// window opens again, its frames numbered from 1), as starting the program again would.
void marule_host_close();
// The game cannot go on: the page shows `text` in place of the picture.
void marule_host_fatal(const char* text);

// Sound channels. `url` is relative to the page; empty opens the channel on nothing.
// `tune` marks the music, which streams instead of being decoded whole.
void marule_host_audio_open(int channel, const char* url, int tune);
void marule_host_audio_play(int channel);
void marule_host_audio_stop(int channel);
void marule_host_audio_close(int channel);
}

namespace marule {

// The numbers the page shares with the backend. The page's copy (constants.js) is written
// at build time (tools/web_constants) from these, the game's key numbers, the stick's
// full lean, the picture's size and the data folder, so each is set in one place.
//
// marule_host_next_input's event for "every key the keyboard held is let go".
inline constexpr int kWebLetGo = 100;
// The on-screen controls' events are kWebTouchInput plus the keyboard's encoding: they
// are a holder of keys of their own, so a finger and a key on the same key do not let go
// of each other's.
inline constexpr int kWebTouchInput = 128;
// Gamepad slots marule_host_poll_pads fills; the Gamepad API itself offers four.
inline constexpr int kWebPadSlots = 4;
// Values per slot: connected, buttons, stick x, stick y.
inline constexpr int kWebPadValues = 4;

}  // namespace marule
