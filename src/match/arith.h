// The number rules of the match logic, in one place.
//
// Int(x) is the largest integer not above x; CInt and CLng round to the nearest integer
// with halves to the even neighbour; integer division truncates toward zero (C++'s own).
// Every formula is computed in int (or float where the rules say single) and only then
// stored into its field, so a byte never wraps below 0.
#pragma once

#include <cmath>

namespace marule {

// Int(x) of a single-precision value.
inline int IntOf(float x) {
  return static_cast<int>(std::floor(x));
}

// CInt / CLng of a single-precision value: halves go to the even neighbour.
inline int RoundHalfEven(float x) {
  return static_cast<int>(std::nearbyint(x));
}

// The eight lines of three cells, always taken in this order.
inline constexpr int kLines[8][3] = {
    {0, 1, 2}, {3, 4, 5}, {6, 7, 8},  // rows
    {0, 3, 6}, {1, 4, 7}, {2, 5, 8},  // columns
    {0, 4, 8}, {2, 4, 6},             // diagonals
};

}  // namespace marule
