#pragma once

#include <QGroupBox>
#include <QPixmap>

// A group box whose fields change with every trip shown. Qt draws a box's frame again under every
// field that repaints (the Fusion frame is a scaled picture, the dearest thing on the Trips page), so
// this box draws its frame and title once for each size, state and look, and then copies what lies
// under the field.
class StillFrameGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit StillFrameGroupBox(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap m_frame;     // the frame and title as drawn at this size; null when it must be drawn again
    QString m_frameLook; // the title, alignment and flatness it was drawn with
};
