/*
 * Holds compile-time lengths for gaps and for padding around content. The single spacings reach
 * QML through the map that KavloTokensObject builds, while the inset sets are plain C++ values
 * that this map leaves out.
 */
#pragma once
//! Spacings and edge-inset sets in points.

namespace kavlo {

//! Four lengths in the order top, leading, bottom, trailing.
struct KavloEdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    friend constexpr bool operator==(const KavloEdgeInsets &, const KavloEdgeInsets &) = default;
};

namespace KavloSpacing {

// The map in KavloTokensObject's constructor lists these by hand, so a spacing added here is
// visible to QML only after it gets an entry there.
inline constexpr double xxs = 2;
inline constexpr double micro = 3;
inline constexpr double xs = 4;
inline constexpr double tight = 6;
inline constexpr double badge = 7;
inline constexpr double sm = 8;
inline constexpr double compact = 10;
inline constexpr double md = 12;
inline constexpr double comfortable = 14;
inline constexpr double base = 16;
inline constexpr double section = 18;
inline constexpr double panel = 20;
inline constexpr double overlay = 22;
inline constexpr double lg = 24;
inline constexpr double xl = 32;
inline constexpr double xxl = 48;
inline constexpr double xxxl = 64;
inline constexpr double xxxxl = 96;

// The insets are literal numbers, not references to the spacings above: changing `base` leaves
// them at 16.
inline constexpr KavloEdgeInsets contentInsets { 16, 16, 16, 16 };
inline constexpr KavloEdgeInsets compactInsets { 12, 12, 12, 12 };
// In the struct's order this is 12 above and below, and 16 at the leading and trailing edges.
inline constexpr KavloEdgeInsets cardInsets { 12, 16, 12, 16 };
inline constexpr KavloEdgeInsets listRowInsets { 8, 16, 8, 16 };
inline constexpr KavloEdgeInsets sidebarInsets { 8, 12, 8, 12 };

} // namespace KavloSpacing

} // namespace kavlo
