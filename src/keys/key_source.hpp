// Who types the keys. Every way of playing (the person at the window, a
// script, a recording, the computer player, a bot, the peer across the
// network) is a source that types key strings into one sink at the host's
// pace points, exactly as a person at the PC's keyboard would; nothing else
// reaches the game. A recording listens at the one sink that feeds the
// type-ahead, so any match, however its keys arrived, replays exactly with no
// source present.
#pragma once

#include "keys/host_moment.hpp"
#include "services/keyboard.hpp"
#include "services/machine.hpp"

namespace keys {

// Where keystrokes go: the machine's type-ahead, or something standing in
// front of it (the online session assigns them to a later poll).
class KeySink {
 public:
  virtual ~KeySink() = default;
  // False when the keystroke was dropped (a full type-ahead drops it, as the
  // PC's did).
  virtual bool type(const services::Keystroke& keystroke) = 0;
  // The break key: the break note, which also silences any tone.
  virtual void press_break() = 0;
};

// Hears every keystroke that reaches the type-ahead (the recorder).
class KeyListener {
 public:
  virtual ~KeyListener() = default;
  virtual void key_typed(const services::Keystroke& keystroke) = 0;
  virtual void break_pressed() = 0;
};

// A source of keystrokes. A host calls each of its sources at every pace
// point and every rest, in the order they were added, after telling its
// recorder of the call. A source may read the machine (and a game state it
// was given, read-only); it types only through `sink`, never sleeps and never
// reads the wall clock to decide a key.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual void at_moment(const HostMoment& now, const services::Machine& machine,
                         KeySink& sink) = 0;
};

// The machine's own type-ahead as a sink: the one point where every key
// enters, and so where a recording taps the merged stream.
class TypeAhead final : public KeySink {
 public:
  explicit TypeAhead(services::Machine& machine) : machine_(machine) {}

  // The recorder; it must outlive this sink, or be taken away first.
  void listen(KeyListener* listener) { listener_ = listener; }

  bool type(const services::Keystroke& keystroke) override;
  void press_break() override;

 private:
  services::Machine& machine_;
  KeyListener* listener_ = nullptr;
};

}  // namespace keys
