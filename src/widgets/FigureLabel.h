#pragma once

#include <QLabel>

// A line of figures that changes with every trip shown (hours, net per hour, the editors' totals). Its
// minimum width grows to the widest text it has shown and does not shrink back, so figures of varying
// length stay steady instead of moving the fields around them.
class FigureLabel : public QLabel
{
    Q_OBJECT
public:
    explicit FigureLabel(const QString& text = QString(), QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    mutable int m_widest = 0; // the widest minimum width asked for since the font was set
};
