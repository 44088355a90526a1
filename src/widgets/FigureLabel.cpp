#include "widgets/FigureLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>

namespace {
// the width a wrapped line asks for when it has the room, as a QLabel's wrapped text does
constexpr int kWrappedHintChars = 20;
constexpr int kTallest = 1 << 20;
} // namespace

FigureLabel::FigureLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::Label);
    setSizePolicy(policy);
    setAccessibleName(text);
    noteWidths();
}

int FigureLabel::textFlags() const
{
    const int align = int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter));
    return align | (m_wordWrap ? int(Qt::TextWordWrap) : 0);
}

bool FigureLabel::noteWidths()
{
    const QFontMetrics metrics(font());
    bool grew = false;
    m_measured = true;
    m_lineWidth = metrics.horizontalAdvance(m_text);
    m_heightFor = {-1, 0};
    if (m_lineWidth > m_widest) {
        m_widest = m_lineWidth;
        grew = true;
    }
    // no word is wider than the whole line
    if (m_wordWrap && m_lineWidth > m_widestWord) {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        int word = 0;
        for (const QString& part : m_text.split(space, Qt::SkipEmptyParts))
            word = std::max(word, metrics.horizontalAdvance(part));
        if (word > m_widestWord) {
            m_widestWord = word;
            grew = true;
        }
    }
    return grew;
}

void FigureLabel::measure() const
{
    if (!m_measured)
        const_cast<FigureLabel*>(this)->noteWidths();
}

void FigureLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    const bool shown = isVisible();
    // a wrapped line already laid out keeps its place while its height at its width stays the same
    const bool laidOutWrapped = shown && m_wordWrap && contentsRect().width() > 0;
    const int heightBefore = laidOutWrapped ? heightForWidth(width()) : 0;
    m_text = text;
    setAccessibleName(text); // read out as a label's text is
    if (!shown) {
        // a line on a hidden tab measures its text when it is shown, or when a layout asks first:
        // going down a week's trips measures no totals nobody sees
        m_measured = false;
        return;
    }
    bool needsRoom = noteWidths();
    if (!needsRoom && laidOutWrapped)
        needsRoom = heightForWidth(width()) != heightBefore;
    if (needsRoom)
        updateGeometry();
    update();
}

void FigureLabel::setWordWrap(bool wrap)
{
    if (wrap == m_wordWrap)
        return;
    m_wordWrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    noteWidths();
    updateGeometry();
    update();
}

QSize FigureLabel::sizeHint() const
{
    measure();
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    const int extraWidth = margins.left() + margins.right();
    if (!m_wordWrap)
        return QSize(m_widest + extraWidth, metrics.height() + margins.top() + margins.bottom());
    const int width = std::min(m_widest, metrics.averageCharWidth() * kWrappedHintChars) + extraWidth;
    return QSize(width, heightForWidth(width));
}

QSize FigureLabel::minimumSizeHint() const
{
    if (!m_wordWrap)
        return sizeHint();
    // as a wrapped QLabel: as narrow as the widest word, as low as one line (its layout asks the
    // height for the width it gives)
    measure();
    const QMargins margins = contentsMargins();
    const int width = m_widestWord + margins.left() + margins.right();
    const int oneLine = QFontMetrics(font()).height() + margins.top() + margins.bottom();
    return QSize(width, std::min(oneLine, sizeHint().height()));
}

int FigureLabel::heightForWidth(int width) const
{
    measure();
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    const int inner = std::max(1, width - margins.left() - margins.right());
    // a text that fits on one line needs no wrapping to be measured; the layouts ask the same width
    // again and again
    if (m_text.isEmpty() || m_lineWidth <= inner)
        return metrics.height() + margins.top() + margins.bottom();
    if (m_heightFor.first != inner) {
        const int textHeight =
            metrics.boundingRect(QRect(0, 0, inner, kTallest), textFlags(), m_text).height();
        m_heightFor = {inner, std::max(metrics.height(), textHeight)};
    }
    return m_heightFor.second + margins.top() + margins.bottom();
}

void FigureLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), textFlags(), palette(), isEnabled(), m_text,
                          foregroundRole());
}

void FigureLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // the steady widths were measured in the old font
        m_widest = 0;
        m_widestWord = 0;
        noteWidths();
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

void FigureLabel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // a text set while hidden may need more room than it has
    const bool grew = !m_measured && noteWidths();
    if (grew || heightOutOfDate())
        updateGeometry();
}

void FigureLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // a layout that kept a height measured for an earlier text at this width asks again
    if (heightOutOfDate())
        updateGeometry();
}

bool FigureLabel::heightOutOfDate() const
{
    return m_wordWrap && heightForWidth(width()) != height();
}
