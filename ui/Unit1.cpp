#include "ui/Unit1.h"

#include "document/ImageDocument.h"
#include "registration/Registration.h"
#include "ui/ErrorBox.h"
#include "ui/Glyphs.h"
#include "ui/Memo.h"
#include "ui/OpenPictureDialog.h"
#include "ui/PictureView.h"
#include "ui/SpinEdit.h"
#include "ui/StatusBar.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Panels by number: the coordinate, the origin, the bitmap size, the zoom.
enum Panel { PanelX, PanelY, PanelOriginX, PanelOriginY, PanelWidth, PanelHeight, PanelZoom };

const QString OpenFilter = QStringLiteral("Bitmaps BMP, JPG|*.BMP;*.JPG|BMP-bestanden|*.BMP|JPG-bestanden|*.JPG");
const QString SaveFilter =
    QStringLiteral("Alle bestanden|*.*|BMP-bestanden|*.BMP|TXT-bestanden|*.TXT|PAS-bestanden|*.PAS");

// Filters are numbered from 1, as the commands name them.
void SelectFilter(QFileDialog* dialog, int number)
{
    const QStringList filters = dialog->nameFilters();
    if (number >= 1 && number <= filters.size())
        dialog->selectNameFilter(filters[number - 1]);
}

QAction* MakeAction(QObject* parent, const QString& name, const QString& caption, const QString& hint,
                    TGlyph glyph)
{
    auto* action = new QAction(Glyph(glyph), caption, parent);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setIconVisibleInMenu(false);
    return action;
}

QToolBar* MakeToolbar(QMainWindow* window, const QString& name, const QString& caption)
{
    auto* toolbar = new QToolBar(caption, window);
    toolbar->setObjectName(name);
    toolbar->setMovable(true);
    toolbar->setFloatable(true);
    toolbar->setAllowedAreas(Qt::AllToolBarAreas);
    toolbar->setIconSize(QSize(16, 16));
    // No command shows or hides a toolbar, so none may be closed either.
    toolbar->toggleViewAction()->setVisible(false);
    window->addToolBar(Qt::TopToolBarArea, toolbar);
    return toolbar;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Zavik 1.5 : Coördinaten registreren"));
    setWindowIcon(ZavikIcon());
    // "MS Sans Serif" is not on this system; an Arial-compatible face keeps
    // the window's proportions closest to its design.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                QStringLiteral("Liberation Sans")});
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    resize(663, 291);
    buildControls();
    FormCreate();
}

TForm1::~TForm1()
{
    // The view points at the picture, which goes before the widgets do.
    Image1->setBitmap(nullptr);
}

QToolButton* TForm1::addSpeedButton(QToolBar* toolbar, QAction* action, const QString& name)
{
    auto* button = new QToolButton(toolbar);
    button->setObjectName(name);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setFixedSize(25, 25);
    button->setIconSize(QSize(16, 16));
    toolbar->addWidget(button);
    return button;
}

void TForm1::buildControls()
{
    // Toolbars.
    Toolbar97_Standaard = MakeToolbar(this, QStringLiteral("Toolbar97_Standaard"), QStringLiteral("Standaard"));
    Toolbar97_Opties = MakeToolbar(this, QStringLiteral("Toolbar97_Opties"), QStringLiteral("Opties"));
    Toolbar97_Bitmapinstellingen = MakeToolbar(this, QStringLiteral("Toolbar97_Bitmapinstellingen"),
                                               QStringLiteral("Bitmap instellingen"));

    // Toolbar "Standaard" and the commands behind its buttons.
    Bitmapopenen1 = MakeAction(this, QStringLiteral("Bitmapopenen1"), QStringLiteral("Bitmap openen ..."),
                               QStringLiteral("Bitmap openen"), TGlyph::Open);
    Nieuwebitmap1 = MakeAction(this, QStringLiteral("Nieuwebitmap1"), QStringLiteral("Nieuwe bitmap"),
                               QStringLiteral("Nieuwe bitmap"), TGlyph::New);
    Bitmapopslaanals1 = MakeAction(this, QStringLiteral("Bitmapopslaanals1"), QStringLiteral("Bitmap opslaan als ..."),
                                   QStringLiteral("Bitmap opslaan als ..."), TGlyph::SaveBitmap);
    Kopiren1 = MakeAction(this, QStringLiteral("Kopiren1"), QStringLiteral("Kopiëren"), QStringLiteral("Kopiëren"),
                          TGlyph::Copy);
    Ongedaanmaken1 = MakeAction(this, QStringLiteral("Ongedaanmaken1"),
                                QStringLiteral("Laatste bewerking ongedaan maken"),
                                QStringLiteral("Ongedaan maken"), TGlyph::Undo);
    Kopiren1->setEnabled(false);
    Ongedaanmaken1->setEnabled(false);
    SpeedButton_Openen = addSpeedButton(Toolbar97_Standaard, Bitmapopenen1, QStringLiteral("SpeedButton_Openen"));
    SpeedButton_Nieuw = addSpeedButton(Toolbar97_Standaard, Nieuwebitmap1, QStringLiteral("SpeedButton_Nieuw"));
    SpeedButton_BitmapOpslaan =
        addSpeedButton(Toolbar97_Standaard, Bitmapopslaanals1, QStringLiteral("SpeedButton_BitmapOpslaan"));
    Toolbar97_Standaard->addSeparator()->setObjectName(QStringLiteral("ToolbarSep971"));
    SpeedButton_Kopieren = addSpeedButton(Toolbar97_Standaard, Kopiren1, QStringLiteral("SpeedButton_Kopieren"));
    SpeedButton_Ongedaan = addSpeedButton(Toolbar97_Standaard, Ongedaanmaken1, QStringLiteral("SpeedButton_Ongedaan"));
    const auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(Bitmapopenen1, &QAction::triggered, this, guarded(&TForm1::SpeedButton_OpenenClick));
    connect(Nieuwebitmap1, &QAction::triggered, this, guarded(&TForm1::SpeedButton_NieuwClick));
    connect(Bitmapopslaanals1, &QAction::triggered, this, guarded(&TForm1::SpeedButton_BitmapOpslaanClick));

    // Toolbar "Opties".
    Randen1 = MakeAction(this, QStringLiteral("Randen1"), QStringLiteral("Coördinaten t.o.v randen"),
                         QStringLiteral("Coördinaten t.o.v de randen"), TGlyph::EdgeRelative);
    Randen1->setCheckable(true);
    SpeedButton_Rand = addSpeedButton(Toolbar97_Opties, Randen1, QStringLiteral("SpeedButton_Rand"));
    connect(Randen1, &QAction::triggered, this, guarded(&TForm1::SpeedButton_RandClick));
    ComboBox_Schaal = new QComboBox(Toolbar97_Opties);
    ComboBox_Schaal->setObjectName(QStringLiteral("ComboBox_Schaal"));
    for (const char* item : ZoomItems)
        ComboBox_Schaal->addItem(QString::fromLatin1(item));
    ComboBox_Schaal->setMinimumWidth(55);
    Toolbar97_Opties->addWidget(ComboBox_Schaal);
    // Only a choice by the user changes the zoom; the program's own
    // selection (the zoom reset) does not.
    connect(ComboBox_Schaal, &QComboBox::activated, this, guarded(&TForm1::ComboBox_SchaalChange));

    // Toolbar "Bitmap instellingen".
    SpinEdit1 = new TSpinEdit(20, 1000, 200, Toolbar97_Bitmapinstellingen);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setToolTip(QStringLiteral("Breedte nieuwe bitmap"));
    SpinEdit2 = new TSpinEdit(20, 1000, 200, Toolbar97_Bitmapinstellingen);
    SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
    SpinEdit2->setToolTip(QStringLiteral("Hoogte nieuwe bitmap"));
    SpinEdit3 = new TSpinEdit(-500, 500, 0, Toolbar97_Bitmapinstellingen);
    SpinEdit3->setObjectName(QStringLiteral("SpinEdit3"));
    SpinEdit3->setToolTip(QStringLiteral("Nulpunt X-as"));
    SpinEdit4 = new TSpinEdit(-500, 500, 0, Toolbar97_Bitmapinstellingen);
    SpinEdit4->setObjectName(QStringLiteral("SpinEdit4"));
    SpinEdit4->setToolTip(QStringLiteral("Nulpunt Y-as"));
    for (TSpinEdit* edit : {SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4})
        Toolbar97_Bitmapinstellingen->addWidget(edit);
    connect(SpinEdit3, &TSpinEdit::changed, this, guarded(&TForm1::SpinEdit3Change));
    connect(SpinEdit4, &TSpinEdit::changed, this, guarded(&TForm1::SpinEdit4Change));

    // The current coordinate lives in two labels that are never shown.
    Label1 = new QLabel(QStringLiteral("Label1"), Toolbar97_Bitmapinstellingen);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->hide();
    Label2 = new QLabel(QStringLiteral("Label2"), Toolbar97_Bitmapinstellingen);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();

    // Menu.
    QMenu* bestand = menuBar()->addMenu(QStringLiteral("Bestand"));
    bestand->setObjectName(QStringLiteral("Bestand1"));
    bestand->addAction(Bitmapopenen1);
    bestand->addAction(Nieuwebitmap1);
    bestand->addSeparator()->setObjectName(QStringLiteral("N2"));
    bestand->addAction(Bitmapopslaanals1);
    bestand->addSeparator()->setObjectName(QStringLiteral("N1"));
    Afsluiten1 = new QAction(QStringLiteral("Afsluiten"), this);
    Afsluiten1->setObjectName(QStringLiteral("Afsluiten1"));
    bestand->addAction(Afsluiten1);
    connect(Afsluiten1, &QAction::triggered, this, [this] { Afsluiten1Click(); });
    QMenu* bewerken = menuBar()->addMenu(QStringLiteral("Bewerken"));
    bewerken->setObjectName(QStringLiteral("Bewerken1"));
    bewerken->addAction(Kopiren1);
    bewerken->addSeparator()->setObjectName(QStringLiteral("N3"));
    bewerken->addAction(Ongedaanmaken1);
    QMenu* opties = menuBar()->addMenu(QStringLiteral("Opties"));
    opties->setObjectName(QStringLiteral("Opties1"));
    opties->addAction(Randen1);


    // Status bar.
    const Qt::Alignment centre = Qt::AlignHCenter;
    StatusBar1 = new TStatusBar({{QStringLiteral("X : "), 50, centre},
                                 {QStringLiteral("Y : "), 50, centre},
                                 {QStringLiteral("Nulpunt X :"), 90, centre},
                                 {QStringLiteral("Nulpunt Y :"), 90, centre},
                                 {QStringLiteral("Breedte : "), 90, centre},
                                 {QStringLiteral("Hoogte : "), 90, centre},
                                 {QStringLiteral("1:1"), 30, centre},
                                 {QString(), 50, Qt::AlignLeft}},
                                this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);

    // The lists on their tabs, left of the picture.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(3);
    splitter->setChildrenCollapsible(false);
    auto* panel2 = new QWidget(splitter);
    panel2->setObjectName(QStringLiteral("Panel2"));
    auto* panelLayout = new QVBoxLayout(panel2);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(panel2);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Both tab captions must fit the narrow panel, as they would on tabs of
    // the window's own small font.
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));
    PageControl1->setUsesScrollButtons(false);
    panelLayout->addWidget(PageControl1);
    Memo1 = new TMemo;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2 = new TMemo;
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    PageControl1->addTab(Memo1, QStringLiteral("Komma's"));
    PageControl1->addTab(Memo2, QStringLiteral("Array TPoint"));

    // The picture area: the image, and the overlay lying exactly over it.
    ScrollBox1 = new QScrollArea(splitter);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* pictureArea = new QWidget;
    pictureArea->setObjectName(QStringLiteral("PictureArea"));
    Image1 = new TImage(pictureArea);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setCursor(Qt::CrossCursor);
    PaintBox1 = new TPaintBox(pictureArea);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->raise();
    ScrollBox1->setWidget(pictureArea);
    ScrollBox1->setFocusPolicy(Qt::StrongFocus);
    connect(PaintBox1, &TPaintBox::mouseMove, this,
            [this](QPoint p) { RunGuarded([&] { Image1MouseMove(p.x(), p.y()); }); });
    connect(PaintBox1, &TPaintBox::mouseDown, this, [this](Qt::MouseButton b, QPoint p) {
        RunGuarded([&] { PaintBox1MouseDown(b, p.x(), p.y()); });
    });
    connect(PaintBox1, &TPaintBox::clicked, this, [this] { RunGuarded([this] { Image1Click(); }); });

    splitter->addWidget(panel2);
    splitter->addWidget(ScrollBox1);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({150, 510});
    setCentralWidget(splitter);
    ScrollBox1->setFocus();
}

QMenu* TForm1::createPopupMenu()
{
    // The toolbars cannot be closed, so there is no menu to hide them with.
    return nullptr;
}

void TForm1::fitOverlayToImage()
{
    PaintBox1->setGeometry(0, 0, Image1->width(), Image1->height());
    if (QWidget* area = ScrollBox1->widget())
        area->resize(Image1->size());
}

void TForm1::showPictureAtOneToOne()
{
    Image1->resize(picture().width(), picture().height());
    Image1->update();
}

void TForm1::writeSizeAndOriginPanels()
{
    StatusBar1->setPanelText(PanelWidth, QStringLiteral("Breedte : %1").arg(m_state.BitmapWidth));
    StatusBar1->setPanelText(PanelHeight, QStringLiteral("Hoogte : %1").arg(m_state.BitmapHeight));
    StatusBar1->setPanelText(PanelOriginX, QStringLiteral("Nulpunt X : %1").arg(SpinEdit3->value()));
    StatusBar1->setPanelText(PanelOriginY, QStringLiteral("Nulpunt Y : %1").arg(SpinEdit4->value()));
}

void TForm1::zoomReset()
{
    ComboBox_Schaal->setCurrentIndex(0);
    StatusBar1->setPanelText(PanelZoom, QStringLiteral("1:1"));
}

void TForm1::disableCopyAndUndo()
{
    Kopiren1->setEnabled(false);
    Ongedaanmaken1->setEnabled(false);
}

void TForm1::FormCreate()
{
    m_document.newBlank(200, 200);
    Image1->setBitmap(&m_document.picture());
    showPictureAtOneToOne();
    m_state.formCreate(Image1->width(), Image1->height());
    StatusBar1->setPanelText(PanelWidth, QStringLiteral("Breedte : %1").arg(m_state.BitmapWidth));
    StatusBar1->setPanelText(PanelHeight, QStringLiteral("Hoogte : %1").arg(m_state.BitmapHeight));
    StatusBar1->setPanelText(PanelOriginX, QStringLiteral("Nulpunt X : 0"));
    StatusBar1->setPanelText(PanelOriginY, QStringLiteral("Nulpunt Y : 0"));
    ComboBox_Schaal->setCurrentIndex(0);
    fitOverlayToImage();
}

void TForm1::SpeedButton_NieuwClick()
{
    // A size typed beyond the range and not yet corrected (the field still
    // has the focus) is brought to the nearest limit, and shown so.
    SpinEdit1->setValue(SpinEdit1->value());
    SpinEdit2->setValue(SpinEdit2->value());
    const int32_t width = SpinEdit1->value();
    const int32_t height = SpinEdit2->value();
    m_document.newBlank(width, height);
    showPictureAtOneToOne();
    m_state.newBitmap(width, height);
    writeSizeAndOriginPanels();
    Memo1->clear();
    Memo2->clear();
    zoomReset();
    disableCopyAndUndo();
    fitOverlayToImage();
}

void TForm1::Nieuwebitmap1Click()
{
    SpeedButton_NieuwClick();
}

void TForm1::LoadPictureFile(const QString& FileName)
{
    m_document.open(FileName);
    Image1->update();
}

QString TForm1::askOpenPicture()
{
    TOpenPictureDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenPictureDialog1"));
    dialog.setWindowTitle(QStringLiteral("Bitmap openen"));
    dialog.setNameFilters(NameFilters(OpenFilter));
    if (!m_openFilter.isEmpty())
        dialog.selectNameFilter(m_openFilter);
    if (!m_openFolder.isEmpty())
        dialog.setDirectory(m_openFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    m_openFolder = dialog.directory().absolutePath();
    m_openFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

QString TForm1::askSaveName(const QString& title, int filterNumber)
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setWindowTitle(title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Any name is taken as typed: no extension added, nothing asked before
    // an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFilters(SaveFilter));
    SelectFilter(&dialog, filterNumber);
    if (!m_saveFolder.isEmpty())
        dialog.setDirectory(m_saveFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    m_saveFolder = dialog.directory().absolutePath();
    return dialog.selectedFiles().constFirst();
}

void TForm1::SpeedButton_OpenenClick()
{
    const QString fileName = askOpenPicture();
    if (fileName.isEmpty()) {
        fitOverlayToImage();
        return;
    }
    // Nothing is reset before the file has been read whole: a file that
    // fails leaves picture, lists and state as they were.
    LoadPictureFile(fileName);
    showPictureAtOneToOne();
    Memo1->clear();
    Memo2->clear();
    m_state.openPicture(Image1->width(), Image1->height());
    zoomReset();
    writeSizeAndOriginPanels();
    disableCopyAndUndo();
    fitOverlayToImage();
}

void TForm1::Bitmapopenen1Click()
{
    SpeedButton_OpenenClick();
}

void TForm1::SpeedButton_BitmapOpslaanClick()
{
    const QString fileName = askSaveName(QStringLiteral("Bitmap opslaan"), 2);
    if (!fileName.isEmpty())
        m_document.save(fileName);
}

void TForm1::Bitmapopslaanals1Click()
{
    SpeedButton_BitmapOpslaanClick();
}

void TForm1::ComboBox_SchaalChange()
{
    const int index = ComboBox_Schaal->currentIndex();
    m_state.zoomChange(uint8_t(index), ZoomFactorOfItem(ComboBox_Schaal->currentText()));
    const int factor = m_state.ZoomFactor;
    Image1->resize(int(int64_t{factor} * m_state.BitmapWidth), int(int64_t{factor} * m_state.BitmapHeight));
    Image1->repaint();
    fitOverlayToImage();
    PaintBox1->repaint();
    StatusBar1->setPanelText(PanelZoom, QStringLiteral("%1:1").arg(factor));
}

void TForm1::Image1MouseMove(int X, int Y)
{
    const TCoordinateTexts texts = PointerMove(m_state, TPoint{X, Y}, SpinEdit3->value(), SpinEdit4->value());
    Label1->setText(texts.X);
    Label2->setText(texts.Y);
    StatusBar1->setPanelText(PanelX, QStringLiteral("X : ") + texts.X);
    StatusBar1->setPanelText(PanelY, QStringLiteral("Y : ") + texts.Y);
}

void TForm1::PaintBox1MouseDown(Qt::MouseButton, int X, int Y)
{
    m_state.buttonDown(TPoint{X, Y});
}

void TForm1::Image1Click()
{
    TClickInput input;
    input.current = TCoordinateTexts{Label1->text(), Label2->text()};
    input.edgeRelative = SpeedButton_Rand->isChecked();
    // The offsets are read now, after the texts were made at the last move.
    input.xOffset = SpinEdit3->value();
    input.yOffset = SpinEdit4->value();
    RegisterClick(m_state, *Memo1, *Memo2, input);
}

void TForm1::SpinEdit3Change()
{
    StatusBar1->setPanelText(PanelOriginX, QStringLiteral("Nulpunt X : %1").arg(SpinEdit3->value()));
}

void TForm1::SpinEdit4Change()
{
    StatusBar1->setPanelText(PanelOriginY, QStringLiteral("Nulpunt Y : %1").arg(SpinEdit4->value()));
}

void TForm1::SpeedButton_RandClick()
{
    Randen1->setChecked(SpeedButton_Rand->isChecked());
}

void TForm1::Randen1Click()
{
    Randen1->setChecked(!Randen1->isChecked());
    SpeedButton_RandClick();
}

void TForm1::Afsluiten1Click()
{
    close();
}
