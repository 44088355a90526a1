/*
 * Runs the PDF extraction under a window-modal progress dialog and returns its result to the
 * caller when it ends. The extractor's own event loops keep the dialog alive meanwhile: the
 * observer turns each report into label and bar and hands back the Cancel button's state when
 * asked, while an application-wide event filter swallows input meant for other windows.
 */
#include "statements/ExtractionProgress.h"

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QWindow>

namespace {

// While the tools run only the progress dialog takes clicks and keys. Before it shows itself a second
// click on the button that started the scan would otherwise start another extraction inside this one.
class InputOnlyForDialog : public QObject
{
public:
    explicit InputOnlyForDialog(QWidget* dialog) : m_dialog(dialog) { qApp->installEventFilter(this); }
    ~InputOnlyForDialog() override { qApp->removeEventFilter(this); }
    InputOnlyForDialog(const InputOnlyForDialog&) = delete;
    InputOnlyForDialog& operator=(const InputOnlyForDialog&) = delete;

    // Returning true swallows the event. Types not listed, such as painting and timers, pass, so
    // other windows still redraw.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            break;
        default:
            return false;
        }
        if (auto* widget = qobject_cast<QWidget*>(watched))
            return widget != m_dialog && !m_dialog->isAncestorOf(widget);
        // Input reaches the native window before its widgets, so the dialog's own window must pass
        // or Cancel would get no clicks.
        if (auto* window = qobject_cast<QWindow*>(watched))
            return window != m_dialog->windowHandle();
        return false;
    }

private:
    QWidget* m_dialog;
};

} // namespace

PdfExtractionResult extractWithProgress(QWidget* parent, const QString& pdfPath)
{
    QProgressDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("extractionProgressDialog"));
    dialog.setWindowTitle(QStringLiteral("Reading Settlement PDF"));
    dialog.setLabelText(QStringLiteral("Starting PDF text extraction..."));
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // a quick text PDF finishes before the dialog would only flash up
    dialog.setMinimumDuration(400);
    dialog.setRange(0, 0);
    dialog.setValue(0);

    ExtractionObserver observer;
    // Pages count from 1 and the bar shows pages completed: page 3 of 10 sets 2. Without a page
    // count the range 0 to 0 gives a busy bar.
    observer.progress = [&dialog](const QString& step, int page, int pageCount) {
        dialog.setLabelText(step);
        if (pageCount > 0) {
            dialog.setRange(0, pageCount);
            dialog.setValue(page - 1);
        } else {
            dialog.setRange(0, 0);
            dialog.setValue(0);
        }
    };
    observer.cancelRequested = [&dialog] { return dialog.wasCanceled(); };

    PdfExtractionResult result;
    {
        // The block ends the filter before the dialog is hidden.
        const InputOnlyForDialog holdInput(&dialog);
        result = PdfTextExtractor::extract(pdfPath, &observer);
    }
    dialog.reset();
    dialog.hide();
    return result;
}
