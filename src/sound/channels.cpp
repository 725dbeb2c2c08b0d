/*
 * Maps each Alias to a name and a sound file through one table, and turns the game's sound
 * requests into calls on the media device. The settings are not stored here: applying one closes
 * the channels concerned and reopens them on their files or on nothing. Play then needs no check
 * of its own, since what a channel was last opened on decides what is heard.
 */
#include "sound/channels.h"

#include <array>

#include "platform/platform.h"

namespace marule {

namespace {

struct ChannelFile {
  std::string_view name;
  std::string_view file;
};

// Indexed by Alias, which is also the channel's number on the media device.
static_assert(kAliasCount <= kMediaChannels);
// Row order matters: a row out of place would give an alias another one's name and file, and
// AliasFromName would return the wrong alias.
constexpr std::array<ChannelFile, kAliasCount> kChannels = {{
    {"BGM", "snd/bgm.mid"},
    {"Move", "snd/move.wav"},
    {"SetO", "snd/seto.wav"},
    {"SetX", "snd/setx.wav"},
    {"Ready", "snd/rdy.wav"},
    {"Attack", "snd/attack.wav"},
    {"Block", "snd/block.wav"},
    {"Vanish", "snd/vanish.wav"},
    {"Penalty", "snd/penalty.wav"},
    {"BingoO", "snd/bgo_o.wav"},
    {"BingoX", "snd/bgo_x.wav"},
    {"WinO", "snd/win_o.wav"},
    {"WinX", "snd/win_x.wav"},
    {"Sus", "snd/sus.wav"},
    {"Crs", "snd/crs.wav"},
    {"Dec", "snd/dec.wav"},
}};

// The effects are closed in this order (Ready after Sus) ...
constexpr std::array<Alias, kAliasCount - 1> kEffectCloseOrder = {
    Alias::Move,   Alias::SetO,    Alias::SetX,   Alias::Attack, Alias::Block,
    Alias::Vanish, Alias::Penalty, Alias::BingoO, Alias::BingoX, Alias::WinO,
    Alias::WinX,   Alias::Sus,     Alias::Ready,  Alias::Crs,    Alias::Dec};
// ... and opened in the order of the table.
constexpr std::array<Alias, kAliasCount - 1> kEffectOpenOrder = {
    Alias::Move,  Alias::SetO,   Alias::SetX,    Alias::Ready,  Alias::Attack,
    Alias::Block, Alias::Vanish, Alias::Penalty, Alias::BingoO, Alias::BingoX,
    Alias::WinO,  Alias::WinX,   Alias::Sus,     Alias::Crs,    Alias::Dec};

}  // namespace

std::string_view AliasName(Alias alias) {
  return kChannels[static_cast<size_t>(alias)].name;
}
std::string_view AliasFile(Alias alias) {
  return kChannels[static_cast<size_t>(alias)].file;
}

// Searches the table and turns the matching row's index back into the alias: "SetO" is found at
// index 2, while "seto" matches no row.
std::optional<Alias> AliasFromName(std::string_view name) {
  for (size_t i = 0; i < kChannels.size(); ++i) {
    if (kChannels[i].name == name) return static_cast<Alias>(i);
  }
  return std::nullopt;
}

MediaChannel SoundChannels::Channel(Alias alias) {
  return {static_cast<int>(alias), AliasName(alias)};
}

void SoundChannels::Close(Alias alias) {
  media_.Close(Channel(alias));
}

void SoundChannels::Open(Alias alias, bool on) {
  // An effect or tune that is off still gets its channel opened, just without a file.
  media_.Open(Channel(alias), on ? AliasFile(alias) : std::string_view());
}

void SoundChannels::ApplyMusicSetting(OnOff musicSetting) {
  Close(Alias::BGM);
  Open(Alias::BGM, musicSetting == OnOff::On);
}

void SoundChannels::ApplySoundSetting(OnOff soundSetting) {
  // Every effect is closed before the first is reopened. BGM is in neither list, so the music is
  // left alone.
  for (Alias a : kEffectCloseOrder) Close(a);
  for (Alias a : kEffectOpenOrder) Open(a, soundSetting == OnOff::On);
}

void SoundChannels::Play(Alias alias) {
  media_.Play(Channel(alias));
}

void SoundChannels::StopMusic() {
  media_.Stop(Channel(Alias::BGM));
}

void SoundChannels::CloseAll() {
  for (Alias a : kEffectCloseOrder) Close(a);
  // The effects' list leaves out BGM, so it needs its own close.
  Close(Alias::BGM);
}

}  // namespace marule
