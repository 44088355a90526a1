#pragma once

#include <QPair>
#include <QString>
#include <QWidget>

// A line of figures that changes with every trip shown (hours, net per hour, the editors' totals).
// A QLabel asks its layout for room again on every new text, which lays out and repaints the whole
// page around it; this line asks only when the new text needs more room than it was given (or,
// wrapped, another number of lines at its width), and otherwise repaints itself alone. Its width
// grows to its widest text and does not shrink back, so figures of varying length stay steady.
class FigureLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit FigureLabel(const QString& text = QString(), QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wrap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wordWrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int textFlags() const;
    // widens the steady widths to take the current text; true when one of them grew
    bool noteWidths();
    // measures a text set while the line was hidden
    void measure() const;
    // wrapped: its height is not the one its text needs at its width
    bool heightOutOfDate() const;

    QString m_text;
    bool m_wordWrap = false;
    int m_widest = 0;        // the widest single line shown since the font was set
    int m_widestWord = 0;    // wrapped: the widest word shown, below which a line cannot shrink
    int m_lineWidth = 0;     // the current text on one line
    bool m_measured = false; // the widths above take the current text
    mutable QPair<int, int> m_heightFor{-1, 0}; // wrapped: the text's height at one inner width
};
