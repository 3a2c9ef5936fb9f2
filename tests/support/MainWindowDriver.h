#pragma once

// What the main-window tests do to the window as a user would: point and
// click on the overlay, read the status panels.

#include "ui/PictureView.h"
#include "ui/StatusBar.h"
#include "ui/Unit1.h"

#include <QTest>

class MainWindowDriver {
protected:
    TPaintBox* overlay() const { return form->findChild<TPaintBox*>("PaintBox1"); }
    QString panel(int i) const { return form->StatusBar1->panelText(i); }
    void clickAt(QPoint p)
    {
        QTest::mouseMove(overlay(), p);
        QTest::mouseClick(overlay(), Qt::LeftButton, {}, p);
    }

    TForm1* form = nullptr;
};
