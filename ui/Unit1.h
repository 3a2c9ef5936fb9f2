#pragma once

#include "document/Bitmap.h"
#include "document/ImageDocument.h"
#include "registration/RegistrationState.h"

#include <QMainWindow>
#include <QString>

class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class TImage;
class TMemo;
class TOpenPictureDialog;
class TPaintBox;
class TSpinEdit;
class TStatusBar;

// The main window: the picture with its overlay, the two coordinate lists,
// the toolbars, the menu and the status bar. Its handlers are thin wiring
// into registration/ and document/, named after the control and the event.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TRegistrationState& state() { return m_state; }
    const TRegistrationState& state() const { return m_state; }
    const TBitmap& picture() const { return m_document.picture(); }
    const TImageDocument& document() const { return m_document; }

    // Handlers.
    void FormCreate();
    void Image1MouseMove(int X, int Y);
    void Image1Click();
    void PaintBox1MouseDown(Qt::MouseButton button, int X, int Y);
    void SpinEdit3Change();
    void SpinEdit4Change();
    void SpeedButton_RandClick();
    void Randen1Click();
    void Afsluiten1Click();
    void SpeedButton_NieuwClick();
    void Nieuwebitmap1Click();
    void SpeedButton_OpenenClick();
    void Bitmapopenen1Click();
    void SpeedButton_BitmapOpslaanClick();
    void Bitmapopslaanals1Click();
    void ComboBox_SchaalChange();
    // Replaces the picture by the file's; on failure the picture stays.
    void LoadPictureFile(const QString& FileName);

    // Controls, by the names the rest of the program and the tests use.
    QScrollArea* ScrollBox1 = nullptr;
    TImage* Image1 = nullptr;
    TPaintBox* PaintBox1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    TMemo* Memo1 = nullptr;
    TMemo* Memo2 = nullptr;
    TSpinEdit* SpinEdit1 = nullptr;
    TSpinEdit* SpinEdit2 = nullptr;
    TSpinEdit* SpinEdit3 = nullptr;
    TSpinEdit* SpinEdit4 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QToolButton* SpeedButton_Rand = nullptr;
    QAction* Randen1 = nullptr;
    QToolButton* SpeedButton_Openen = nullptr;
    QAction* Bitmapopenen1 = nullptr;
    QToolButton* SpeedButton_Nieuw = nullptr;
    QAction* Nieuwebitmap1 = nullptr;
    QToolButton* SpeedButton_BitmapOpslaan = nullptr;
    QAction* Bitmapopslaanals1 = nullptr;
    QToolButton* SpeedButton_Kopieren = nullptr;
    QAction* Kopiren1 = nullptr;
    QToolButton* SpeedButton_Ongedaan = nullptr;
    QAction* Ongedaanmaken1 = nullptr;
    QAction* Afsluiten1 = nullptr;
    QComboBox* ComboBox_Schaal = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QToolBar* Toolbar97_Standaard = nullptr;
    QToolBar* Toolbar97_Opties = nullptr;
    QToolBar* Toolbar97_Bitmapinstellingen = nullptr;

protected:
    QMenu* createPopupMenu() override;

private:
    void buildControls();
    QToolButton* addSpeedButton(QToolBar* toolbar, QAction* action, const QString& name);
    void fitOverlayToImage();
    void showPictureAtOneToOne();
    void writeSizeAndOriginPanels();
    void zoomReset();
    void startNewRun();
    void disableCopyAndUndo();
    // The file dialogs are made anew for each command, so that every one
    // starts with an empty name field; what a user expects to carry over
    // (the folder, the filter last chosen to open with) is kept here.
    QString askOpenPicture();
    QString askSaveName(const QString& title, int filterNumber);

    TRegistrationState m_state;
    TImageDocument m_document;
    QString m_openFolder;
    QString m_openFilter;
    QString m_saveFolder;
};
