// The run contract: every run function reads its own item just behind the
// RunPointer and pulls its operands by advancing the pointer and calling
// their functions. No central loop, no decoding: one indirect call per item.
#pragma once

#include <cstdint>

#include "graphics/map.h"
#include "graphics/pictures.h"
#include "graphics/sprite.h"
#include "sound/music.h"
#include "sound/sound.h"
#include "values/text.h"

namespace arbor {

struct RunItem;

// Run functions by result kind. Handle kinds assign their result to a value
// the caller constructed.
using CommandFunction = void (*)();
using NumberFunction = double (*)();
using BooleanFunction = std::uint8_t (*)();
using TextFunction = void (*)(Text&);
using IconFunction = void (*)(Icon&);
using MapFunction = void (*)(Map&);
using PictureFunction = void (*)(Picture&);
using SpriteFunction = void (*)(Sprite&);
using SoundFunction = void (*)(Sound&);
using MusicFunction = void (*)(Music&);

// One function pointer of the kind the item's construct has; the compiler
// writes the member that the caller will read.
union RunFunction {
  CommandFunction command;
  NumberFunction number;
  BooleanFunction boolean;
  TextFunction text;
  IconFunction icon;
  MapFunction map;
  PictureFunction picture;
  SpriteFunction sprite;
  SoundFunction sound;
  MusicFunction music;

  RunFunction() : command(nullptr) {}
  RunFunction(CommandFunction f) : command(f) {}
  RunFunction(NumberFunction f) : number(f) {}
  RunFunction(BooleanFunction f) : boolean(f) {}
  RunFunction(TextFunction f) : text(f) {}
  RunFunction(IconFunction f) : icon(f) {}
  RunFunction(MapFunction f) : map(f) {}
  RunFunction(PictureFunction f) : picture(f) {}
  RunFunction(SpriteFunction f) : sprite(f) {}
  RunFunction(SoundFunction f) : sound(f) {}
  RunFunction(MusicFunction f) : music(f) {}
  // The pointer's bits, for telling functions apart at compile time.
  const void* Address() const { return reinterpret_cast<const void*>(command); }
};

struct RunItem {
  RunFunction function;
  std::int32_t param1 = 0;
  std::int32_t param2 = -1;
  std::int32_t ItemsBelow = 0;
  // Filled by the fusing pass (in what would be padding): for a plain number
  // leaf its leaf code (see leaf_operands.h), for the head of a fused item
  // that reads only plain leaves the largest local offset it touches.
  std::int32_t extra = 0;
};

// BreakFlags bits.
inline constexpr std::uint32_t kBreakQuit = 1;    // the program must end
inline constexpr std::uint32_t kBreakReturn = 2;  // leave the current function
inline constexpr std::uint32_t kBreakLoop = 4;    // leave the innermost loop

inline constexpr std::int32_t kCallDepthLimit = 200;
inline constexpr std::int32_t kLoopTimeSlice = 50;

// The interpreter's hot state: plain globals, reset by every new runtime.
extern RunItem* RunPointer;
extern std::uint32_t BreakFlags;
extern std::int32_t CallDepth;
extern bool Paused;
extern std::int32_t LoopTimeSlice;

void ResetRunState();

// The item whose function is running.
inline const RunItem& OwnItem() { return RunPointer[-1]; }

// Runs the next operand; afterwards RunPointer is past its whole subtree.
inline void RunNextCommand() { (RunPointer++)->function.command(); }
inline double NextNumber() { return (RunPointer++)->function.number(); }
inline bool NextBoolean() { return (RunPointer++)->function.boolean() != 0; }
inline void NextText(Text& out) { (RunPointer++)->function.text(out); }
inline void NextIcon(Icon& out) { (RunPointer++)->function.icon(out); }
inline void NextMap(Map& out) { (RunPointer++)->function.map(out); }
inline void NextPicture(Picture& out) { (RunPointer++)->function.picture(out); }
inline void NextSprite(Sprite& out) { (RunPointer++)->function.sprite(out); }
inline void NextSound(Sound& out) { (RunPointer++)->function.sound(out); }
inline void NextMusic(Music& out) { (RunPointer++)->function.music(out); }

// Moves past the next construct without running it.
inline void SkipNext() { RunPointer += RunPointer->ItemsBelow; }

// Sequences.
void CommandList();
void SingleCommand();
void NoOperation();
// A command list whose commands can neither break nor wait (the fusing pass
// finds them): BreakFlags is looked at once, before the first.
void QuietCommandList();

// The lengths in items of the commands of quiet command lists, one run of
// them per list, whose `extra` says where its run begins (the fusing pass
// fills them).
extern const std::int32_t* g_quiet_lengths;

// Runs the commands of the quiet list whose head is `s`, and leaves
// RunPointer at its end. Where each command begins is known beforehand
// rather than read back from RunPointer, so that one command need not wait
// for the one before it to store its end.
inline void RunQuietCommands(RunItem* s) {
  const std::int32_t* length = g_quiet_lengths + s->extra;
  RunItem* c = s + 1;
  for (std::int32_t n = s->param1; n >= 0; --n) {
    RunPointer = c + 1;
    c->function.command();
    c += *length++;
  }
  RunPointer = c;
}

// Runs the next command as RunNextCommand does, doing the work of a single
// command or a command list (the sequences of bodies and branches) in
// place rather than in a call of its own.
inline void RunSequenceNext() {
  RunItem* const s = RunPointer;
  const CommandFunction f = s->function.command;
  if (f == QuietCommandList) {
    if (BreakFlags != 0) {
      RunPointer = s + 1 + s[1].ItemsBelow;
      return;
    }
    RunQuietCommands(s);
    return;
  }
  if (f == SingleCommand) {
    if (BreakFlags != 0) {
      RunPointer = s + 1 + s[1].ItemsBelow;
      return;
    }
    RunPointer = s + 2;
    s[1].function.command();
    return;
  }
  RunPointer = s + 1;
  if (f == CommandList) {
    for (std::int32_t n = s->param1; n >= 0; --n) {
      if (BreakFlags != 0) {
        SkipNext();  // the command's ItemsBelow reaches the sequence's end
        return;
      }
      RunNextCommand();
    }
    return;
  }
  f();
}

// Starts the program at the start item; returns when it has ended.
void RunProgram();

// Every 50 rounds of a loop: lets a due tick run (and waits while paused).
// True in those rounds: only then can a loop see the display's refresh
// countdown move (a wait in the body refreshes by itself).
bool PollMessagesDue();
inline bool PollMessages() {
  if (--LoopTimeSlice > 0) return false;
  return PollMessagesDue();
}

}  // namespace arbor
