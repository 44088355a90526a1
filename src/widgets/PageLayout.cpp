#include "widgets/PageLayout.h"

#include "widgets/UserPrompts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace PageLayout {

ScrollPage scrollPage(QWidget* page, int margin, int spacing, Frame frame)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    ScrollPage parts;
    parts.scroll = new QScrollArea(page);
    parts.scroll->setWidgetResizable(true);
    if (frame == Frame::Flush) {
        outer->setSpacing(0);
        parts.scroll->setFrameShape(QFrame::NoFrame);
    }
    outer->addWidget(parts.scroll);
    parts.content = new QWidget(parts.scroll);
    parts.layout = new QVBoxLayout(parts.content);
    parts.layout->setContentsMargins(margin, margin, margin, margin);
    parts.layout->setSpacing(spacing);
    parts.scroll->setWidget(parts.content);
    return parts;
}

QLabel* titleLabel(const QString& text, int extraPoints, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(font.pointSize() + extraPoints);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QPushButton* button(const QString& text, const QString& objectName, QWidget* parent, QBoxLayout* row)
{
    auto* pushButton = new QPushButton(text, parent);
    pushButton->setObjectName(objectName);
    if (row)
        row->addWidget(pushButton);
    return pushButton;
}

QLineEdit* lineEdit(const QString& objectName, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}

QString chooseDatabaseFile(QWidget* parent, const QString& caption)
{
    return UserPrompts::openFileName(parent, caption, QString(),
                                     QStringLiteral("SQLite Database (*.db);;All Files (*.*)"));
}

} // namespace PageLayout
