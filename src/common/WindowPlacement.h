#pragma once

#include <QList>
#include <QRect>

// Where a restored window goes: where it was, when enough of it and its title bar lie on one of the
// screens there are now; otherwise on the first (primary) screen, centred and no larger than it.
namespace WindowPlacement {

inline constexpr int kMinVisibleWidth = 120;
inline constexpr int kMinVisibleHeight = 60;

QRect placeOnScreens(const QRect& frame, const QList<QRect>& availableScreens);
bool isReachable(const QRect& frame, const QList<QRect>& availableScreens);

} // namespace WindowPlacement
