#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

// Product identity, version and build date, and the licence text read from a file beside the program.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    // looks for the licence in the given folders instead of the program's and the working folder
    AboutDialog(const QString& applicationDir, const QString& workingDir, QWidget* parent = nullptr);

    static QStringList licenseCandidates(const QString& applicationDir, const QString& workingDir);
    // the first candidate with text after trimming, or the not-found text
    static QString loadLicenseText(const QString& applicationDir, const QString& workingDir);
    static QString notFoundText();
    static QString versionText();

    QPlainTextEdit* licenseView() const { return m_licenseView; }

private:
    void build(const QString& licenseText);

    QPlainTextEdit* m_licenseView = nullptr;
};
