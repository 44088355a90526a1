#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

// Work the first frame does not show (an icon, a question, a worker's start) waits until that frame is
// painted, so the window appears first. A window not shown by the next turn of the event loop (a test's
// window) gets the work then, as a zero timer would.
namespace AfterFirstFrame {

class Waiter : public QObject
{
public:
    Waiter(QWidget* window, std::function<void()> work)
        : QObject(window), m_window(window), m_work(std::move(work))
    {
        window->installEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            if (!m_window->isVisible())
                runSoon();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint)
            runSoon();
        return QObject::eventFilter(watched, event);
    }

private:
    void runSoon()
    {
        if (m_queued)
            return;
        m_queued = true;
        m_window->removeEventFilter(this);
        // after the frame this paint belongs to is done
        QTimer::singleShot(0, this, [this] {
            const std::function<void()> work = std::move(m_work);
            deleteLater();
            if (work)
                work();
        });
    }

    QWidget* m_window;
    std::function<void()> m_work;
    bool m_queued = false;
};

inline void run(QWidget* window, std::function<void()> work)
{
    new Waiter(window, std::move(work));
}

} // namespace AfterFirstFrame
