#pragma once

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

// A measurement aid for the start-time bench (bench/start_time.py), out of the driver's way: only when the
// environment holds QUILLMERE_SHOWN_SINCE_NS (a CLOCK_REALTIME time in nanoseconds, taken by the launcher
// just before it started the process) does the window print "shown <milliseconds since then>" on stdout
// at its first painted frame and end the process at once, as a kill would (nothing is saved, a backup under
// way is left unfinished for the next start to clear). Header-only, so that the bench's empty window
// measures itself the same way.
namespace FirstPaintProbe {

class Watch : public QObject
{
public:
    Watch(QWidget* window, qint64 since) : QObject(window), m_since(since)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // once the frame this paint belongs to is done
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void report() const
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const qint64 ns = qint64(now.tv_sec) * 1000000000 + now.tv_nsec - m_since;
        std::printf("shown %.3f\n", double(ns) / 1e6);
        std::fflush(stdout);
        std::_Exit(0);
    }

    qint64 m_since = 0;
    bool m_painted = false;
};

// Watches window when the environment asks for it; call before the window is first shown.
inline void watchIfAsked(QWidget* window)
{
    const QByteArray since = qgetenv("QUILLMERE_SHOWN_SINCE_NS");
    if (!since.isEmpty())
        new Watch(window, since.toLongLong());
}

} // namespace FirstPaintProbe
