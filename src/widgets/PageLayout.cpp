#include "widgets/PageLayout.h"

#include "widgets/UserPrompts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace PageLayout {

ScrollPage scrollPage(QWidget* page, int margin, int spacing, Frame frame)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    ScrollPage parts;
    parts.scroll = new QScrollArea(page);
    // Lets the content widget follow the width of the scroll area instead of keeping its own size.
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

namespace {

const char* const kExtraPoints = "pageTitleExtraPoints";

void applyTitleFont(QLabel* label, const QFont& base)
{
    QFont font = base;
    // A font sized in pixels reports a point size of -1; it is only made bold. Otherwise a 10
    // point base with 4 extra points gives 14.
    if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() + label->property(kExtraPoints).toInt());
    font.setBold(true);
    label->setFont(font);
}

// A title set once would keep its size when the UI scale changes the application font and end up smaller
// than the text under it. The application hears of a new font first; this keeps every title the same
// number of points above it.
class TitlesFollowScale : public QObject
{
public:
    using QObject::QObject;

    static void follow(QLabel* label)
    {
        if (!qApp)
            return;
        static TitlesFollowScale* instance = nullptr;
        if (!instance) {
            // One filter serves all titles and belongs to the application object, so it lives as
            // long as that does.
            instance = new TitlesFollowScale(qApp);
            qApp->installEventFilter(instance);
        }
        // Pointers to deleted labels have become null; dropping them here keeps the list from
        // growing as pages come and go.
        instance->m_titles.removeAll(nullptr);
        instance->m_titles << label;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Starts from the application font, not the label's current one, or the extra points would
        // be added again at each change.
        if (watched == qApp && event->type() == QEvent::ApplicationFontChange)
            for (const QPointer<QLabel>& label : std::as_const(m_titles))
                if (label)
                    applyTitleFont(label, QApplication::font());
        // The event is only observed and must still reach the application.
        return false;
    }

private:
    QList<QPointer<QLabel>> m_titles;
};

// Keeps a widget's minimum height at what its layout needs at its width. A tab widget (and a splitter)
// ask the pages only for the minimum height they need at no particular width, where wrapped text takes
// one line; at the width they give, it takes more, and the widgets below it were pushed over each other.
class RoomForWrappedText : public QObject
{
public:
    explicit RoomForWrappedText(QWidget* watched) : QObject(watched), m_watched(watched)
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_watched &&
            (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            fit();
        return false;
    }

private:
    void fit()
    {
        const QLayout* layout = m_watched->layout();
        if (!layout || !layout->hasHeightForWidth() || m_watched->width() <= 0)
            return;
        const int needed = layout->totalMinimumHeightForWidth(m_watched->width());
        if (needed != m_watched->minimumHeight())
            m_watched->setMinimumHeight(needed);
    }

    QWidget* m_watched;
};

} // namespace

void keepRoomForWrappedText(QWidget* widget)
{
    new RoomForWrappedText(widget);
}

QLabel* titleLabel(const QString& text, int extraPoints, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Set before the font is applied, because applyTitleFont reads it.
    label->setProperty(kExtraPoints, extraPoints);
    applyTitleFont(label, label->font());
    TitlesFollowScale::follow(label);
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
