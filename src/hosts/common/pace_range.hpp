// How fast emulated time may run against real time, in percent: the one
// range that --pace accepts and the window's pacer and sound hold to.
#pragma once

namespace hosts::common {

inline constexpr int kNormalPacePercent = 100;
inline constexpr int kSlowestPacePercent = 1;
inline constexpr int kFastestPacePercent = 10000;

}  // namespace hosts::common
