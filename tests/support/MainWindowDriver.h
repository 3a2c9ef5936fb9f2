#pragma once

// What the main-window tests do to the window as a user would: open it,
// point and click on the overlay, read the status panels; and what they
// need around it: a folder of their own and the messages the error box
// would have shown.

#include "ui/ErrorBox.h"
#include "ui/PictureView.h"
#include "ui/StatusBar.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class MainWindowDriver {
protected:
    TPaintBox* overlay() const { return form->findChild<TPaintBox*>("PaintBox1"); }
    QString panel(int i) const { return form->StatusBar1->panelText(i); }
    void clickAt(QPoint p)
    {
        QTest::mouseMove(overlay(), p);
        QTest::mouseClick(overlay(), Qt::LeftButton, {}, p);
    }
    // The current outline labelled through "Omtrek hernoemen", as a user does.
    void labelOutline(const QString& label)
    {
        QTimer::singleShot(0, form, [label] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->findChild<QLineEdit*>(QStringLiteral("Edit_Label"))->setText(label);
            dialog->accept();
        });
        form->Omtrekhernoemen1->trigger();
    }
    // The colour the overlay shows at a view point, the outlines on it.
    QRgb shownAt(QPoint p) const { return form->ScrollBox1->viewport()->grab().toImage().pixel(p); }

    // A window on the screen, a fresh folder, and the error box's messages
    // collected instead of shown. Returns false when the window never shows.
    bool openWindow(QSize size = QSize())
    {
        folder = std::make_unique<QTemporaryDir>();
        dir = folder.get();
        errors.clear();
        SetErrorPresenter([this](const QString&, const QString& text) { errors << text; });
        form = new TForm1;
        if (size.isValid())
            form->resize(size);
        form->show();
        return QTest::qWaitForWindowExposed(form);
    }
    void closeWindow()
    {
        delete form;
        form = nullptr;
        folder.reset();
        dir = nullptr;
        SetErrorPresenter({});
    }

    TForm1* form = nullptr;
    QTemporaryDir* dir = nullptr;
    QStringList errors;

private:
    std::unique_ptr<QTemporaryDir> folder;
};
