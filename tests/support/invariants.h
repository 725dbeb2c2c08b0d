// The invariants of the match state, checked frame by frame.
#pragma once

#include <string>

#include "match/match_state.h"

namespace marule {

// Watches one match: Start after the match start, then Check after every frame (the frame
// step and the result decision). Some invariants compare a frame with the one before it,
// such as one set or removal per player and round.
class InvariantWatch {
 public:
  void Start(const MatchState& s);
  // False once an invariant is broken; Failure() then says which, and where.
  bool Check(const MatchState& s);
  const std::string& Failure() const { return failure_; }

 private:
  bool Fail(const std::string& what);

  MatchState prev_;
  int acts_[kPlayers] = {};  // pieces set or removed by each player in this round
  long frame_ = 0;
  std::string failure_;
};

}  // namespace marule
