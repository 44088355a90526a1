#include "widgets/FigureLabel.h"

#include <QEvent>

#include <algorithm>

FigureLabel::FigureLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QSize FigureLabel::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    m_widest = std::max(m_widest, hint.width());
    hint.setWidth(m_widest);
    return hint;
}

QSize FigureLabel::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    const int least = minimumSizeHint().width();
    if (hint.width() < least) {
        // a wrapped line given more width needs no more lines than it had
        hint = QSize(least, wordWrap() ? heightForWidth(least) : hint.height());
    }
    return hint;
}

int FigureLabel::heightForWidth(int width) const
{
    // a wrapped line on a tab in the back has no width of its own yet (a page never shown is 100 pixels
    // wide): it asks for one line until it is shown at the width its tab gives
    if (!isVisible())
        return minimumSizeHint().height();
    return QLabel::heightForWidth(width);
}

void FigureLabel::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    // a text set while hidden may need more lines than were asked for
    if (wordWrap())
        updateGeometry();
}

void FigureLabel::changeEvent(QEvent* event)
{
    // the widths shown so far were measured in the old font
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_widest = 0;
    QLabel::changeEvent(event);
}
