#include "common/WindowPlacement.h"

namespace WindowPlacement {

bool isReachable(const QRect& frame, const QList<QRect>& availableScreens)
{
    for (const QRect& screen : availableScreens) {
        const QRect visible = frame.intersected(screen);
        // the title bar must be on the screen, or the driver cannot drag the window back
        const bool titleOnScreen = frame.top() >= screen.top() && frame.top() < screen.bottom() - 20;
        if (visible.width() >= kMinVisibleWidth && visible.height() >= kMinVisibleHeight && titleOnScreen)
            return true;
    }
    return false;
}

QRect placeOnScreens(const QRect& frame, const QList<QRect>& availableScreens)
{
    if (availableScreens.isEmpty() || isReachable(frame, availableScreens))
        return frame;
    const QRect screen = availableScreens.first();
    QRect placed(QPoint(0, 0), frame.size().boundedTo(screen.size()));
    placed.moveCenter(screen.center());
    return placed;
}

} // namespace WindowPlacement
