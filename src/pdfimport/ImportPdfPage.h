#pragma once

#include "app/PageCallbacks.h"

#include <QWidget>

// Placeholder until the Import PDF page is built.
class ImportPdfPage : public QWidget
{
    Q_OBJECT
public:
    explicit ImportPdfPage(QWidget* parent = nullptr);

Q_SIGNALS:
    void importAppliedSuccessfully();
};
