#include "ui/Unit1.h"

#include "registration/Registration.h"
#include "ui/ErrorBox.h"
#include "ui/Glyphs.h"
#include "ui/Memo.h"
#include "ui/PictureView.h"
#include "ui/SpinEdit.h"
#include "ui/StatusBar.h"

#include <QAction>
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

    Randen1 = MakeAction(this, QStringLiteral("Randen1"), QStringLiteral("Coördinaten t.o.v randen"),
                         QStringLiteral("Coördinaten t.o.v de randen"), TGlyph::EdgeRelative);
    Randen1->setCheckable(true);
    SpeedButton_Rand = addSpeedButton(Toolbar97_Opties, Randen1, QStringLiteral("SpeedButton_Rand"));
    connect(Randen1, &QAction::triggered, this, [this] { RunGuarded([this] { SpeedButton_RandClick(); }); });

    SpinEdit3 = new TSpinEdit(-500, 500, 0, Toolbar97_Bitmapinstellingen);
    SpinEdit3->setObjectName(QStringLiteral("SpinEdit3"));
    SpinEdit3->setToolTip(QStringLiteral("Nulpunt X-as"));
    SpinEdit4 = new TSpinEdit(-500, 500, 0, Toolbar97_Bitmapinstellingen);
    SpinEdit4->setObjectName(QStringLiteral("SpinEdit4"));
    SpinEdit4->setToolTip(QStringLiteral("Nulpunt Y-as"));
    Toolbar97_Bitmapinstellingen->addWidget(SpinEdit3);
    Toolbar97_Bitmapinstellingen->addWidget(SpinEdit4);
    connect(SpinEdit3, &TSpinEdit::changed, this, [this] { RunGuarded([this] { SpinEdit3Change(); }); });
    connect(SpinEdit4, &TSpinEdit::changed, this, [this] { RunGuarded([this] { SpinEdit4Change(); }); });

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
    auto* afsluiten = new QAction(QStringLiteral("Afsluiten"), this);
    afsluiten->setObjectName(QStringLiteral("Afsluiten1"));
    bestand->addAction(afsluiten);
    connect(afsluiten, &QAction::triggered, this, [this] { Afsluiten1Click(); });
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

void TForm1::FormCreate()
{
    m_picture = TBitmap::Blank(200, 200);
    Image1->setBitmap(&m_picture);
    Image1->resize(m_picture.width(), m_picture.height());
    m_state.formCreate(Image1->width(), Image1->height());
    StatusBar1->setPanelText(PanelWidth, QStringLiteral("Breedte : %1").arg(m_state.BitmapWidth));
    StatusBar1->setPanelText(PanelHeight, QStringLiteral("Hoogte : %1").arg(m_state.BitmapHeight));
    StatusBar1->setPanelText(PanelOriginX, QStringLiteral("Nulpunt X : 0"));
    StatusBar1->setPanelText(PanelOriginY, QStringLiteral("Nulpunt Y : 0"));
    fitOverlayToImage();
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
