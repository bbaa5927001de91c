#pragma once
//! Corner radii in points.

namespace kavlo::KavloRadius {

inline constexpr double none = 0;
inline constexpr double sm = 4;
inline constexpr double md = 8;
inline constexpr double badge = 11;
inline constexpr double lg = 12;
inline constexpr double xl = 16;
inline constexpr double group = 18;
inline constexpr double toolbar = 20;
inline constexpr double bubble = 22;
inline constexpr double panel = 24;
inline constexpr double hero = 30;
//! A finite radius so large that any shape of realistic size drawn with it becomes a capsule.
inline constexpr double full = 9999;
inline constexpr double control = 12;
inline constexpr double selection = 16;

} // namespace kavlo::KavloRadius
