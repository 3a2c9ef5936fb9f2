// TForm1's construction, by role: the work area, the commands, the menu,
// the toolbars, the status bar, and the wiring of events to handlers.
#include "ui/Unit1.h"
#include "ui/MainWindowParts.h"

#include "ui/ErrorBox.h"
#include "ui/Glyphs.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/PictureView.h"
#include "ui/SpinEdit.h"
#include "ui/StatusBar.h"
#include "ui/Toolbar97.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the main window's contents in stages: work area, actions, menus, toolbars, status bar
// and, last, the signal connections. The stages share their results through TForm1's members, so
// order matters: DockHost must exist before the menus, toolbars and status bar are attached to it,
// and the actions before the menus and buttons that show them. One QAction stands behind both a
// menu item and its button, so enabled and checked state is kept once. A click travels from the
// item or button to the action's triggered signal, then through a guarded wrapper to a TForm1
// handler.
QAction* MakeAction(QObject* parent, const char* name, const QString& caption, const QString& hint, TGlyph glyph)
{
    auto* action = new QAction(Glyph(glyph), caption, parent);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    // The glyph is there for the toolbar button; menu items made from the same action show text
    // only.
    action->setIconVisibleInMenu(false);
    return action;
}

// The button holds no state of its own: the default action supplies icon, tooltip, enabled and
// checked state, and a click triggers that action. This is why wireEvents connects actions, not
// buttons.
QToolButton* AddSpeedButton(QToolBar* toolbar, QAction* action, const char* name)
{
    auto* button = new QToolButton(toolbar);
    button->setObjectName(QLatin1String(name));
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setFixedSize(25, 25);
    // The larger icon is chosen by the action's object name, so renaming that action would quietly
    // bring it back to 16 x 16.
    button->setIconSize(action->objectName() == QLatin1String("Allesselecteren1") ? QSize(17, 17) : QSize(16, 16));
    toolbar->addWidget(button);
    return button;
}

namespace {

void AddSeparator(QToolBar* toolbar, const char* name)
{
    toolbar->addSeparator()->setObjectName(QLatin1String(name));
}

// The three numbers after the hint are minimum, maximum and starting value, in that order; width
// is only a lower bound. With a width of 41, a rangeWidth of 48 gives 48 pixels, and one of 35
// leaves 41.
TSpinEdit* AddSpinEdit(QToolBar* toolbar, const char* name, const QString& hint, int min, int max, int value,
                       int width)
{
    auto* edit = new TSpinEdit(min, max, value, toolbar);
    edit->setObjectName(QLatin1String(name));
    edit->setToolTip(hint);
    // Set before rangeWidth is asked below, so the width is worked out with the edit already in
    // the toolbar's font.
    edit->setFont(toolbar->font());
    // As designed, unless the font needs more to show the range's values whole.
    edit->setFixedWidth(std::max(width, edit->rangeWidth()));
    toolbar->addWidget(edit);
    return edit;
}

// The width is fixed, setting minimum and maximum alike; a picker that should grow must have its
// maximum lifted afterwards, as createToolBars does for ComboBox_Schaal.
TPickerComboBox* AddPicker(QToolBar* toolbar, const char* name, int width)
{
    auto* picker = new TPickerComboBox(toolbar);
    picker->setObjectName(QLatin1String(name));
    picker->setFixedWidth(width);
    toolbar->addWidget(picker);
    return picker;
}

} // namespace

void TForm1::createWorkArea()
{
    // The docks, the menu bar and the status bar come from a main window
    // embedded as a plain child in our client area.
    DockHost = new QMainWindow(clientArea());
    DockHost->setObjectName(QStringLiteral("DockHost"));
    // QMainWindow makes itself a top-level window even when given a parent. Resetting the flags
    // turns it into an ordinary child; without this it would open as a separate window instead of
    // filling the client area.
    DockHost->setWindowFlags(Qt::Widget);
    DockHost->setContextMenuPolicy(Qt::NoContextMenu); // toolbars cannot be hidden
    // A toolbar let go over a dock is in it at once, not after an animation,
    // so the dock change is known when the drag ends.
    DockHost->setAnimated(false);
    auto* clientLayout = new QVBoxLayout(clientArea());
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->addWidget(DockHost);

    Splitter1 = new QSplitter(Qt::Horizontal, DockHost);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    // Dragging the handle stops at a child's minimum size, so neither the text panel nor the
    // picture can be folded away to nothing.
    Splitter1->setChildrenCollapsible(false);

    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* panelLayout = new QVBoxLayout(Panel2);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(Panel2);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Both tab captions fit the narrow panel, as on tabs of the window's
    // own small font.
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));
    PageControl1->setUsesScrollButtons(false);
    panelLayout->addWidget(PageControl1);
    // Both memos are made without a parent; addSheet below puts each into a sheet's layout, which
    // gives it its owner.
    Memo1 = new TMemo;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setTypingUndo(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2 = new TPairedMemo;
    Memo2->setObjectName(QStringLiteral("Memo2"));
    // Read-only stops typing by the user, not changes by the program. Text set from code still
    // emits textChanged, which wireEvents connects to Memo2Change.
    Memo2->setReadOnly(true);
    Memo2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Wraps a memo in a page of its own with no margins. The layout makes the sheet the memo's
    // parent and addTab hands the sheet to PageControl1. The order of the calls sets the tab
    // indexes: Memo1 is on tab 0, Memo2 on tab 1.
    const auto addSheet = [this](TMemo* memo, const char* name, const QString& caption) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QLatin1String(name));
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(memo);
        PageControl1->addTab(sheet, caption);
    };
    addSheet(Memo1, "TabSheet1", QStringLiteral("Komma's"));
    addSheet(Memo2, "TabSheet2", QStringLiteral("Array TPoint"));

    ScrollBox1 = new TPictureView(Splitter1);
    // These three are second names for widgets the picture view holds, not new ones; they must not
    // be deleted here or used after ScrollBox1 is gone.
    Image1 = ScrollBox1->Image1;
    Image5 = ScrollBox1->Image5;
    PaintBox1 = ScrollBox1->PaintBox1;

    // The order fixes the indexes used below: 0 is the panel, 1 the picture. Swapping the two
    // lines would swap their stretch factors and starting sizes too.
    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(ScrollBox1);
    // With factors 0 and 1, extra width from enlarging the window goes to the picture while the
    // panel keeps its own.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // Starting widths in pixels, 660 together. If the splitter is wider or narrower than that, Qt
    // shares out the difference by these weights.
    Splitter1->setSizes({150, 510});
    DockHost->setCentralWidget(Splitter1);
}

// All actions belong to the form, so they outlive a rebuilt menu or toolbar. The object names are
// plain strings that AddSpeedButton compares, so they are more than labels.
void TForm1::createActions()
{
    Bitmapopenen1 = MakeAction(this, "Bitmapopenen1", QStringLiteral("Bitmap openen ..."),
                               QStringLiteral("Bitmap openen"), TGlyph::Open);
    Nieuwebitmap1 = MakeAction(this, "Nieuwebitmap1", QStringLiteral("Nieuwe bitmap"),
                               QStringLiteral("Nieuwe bitmap"), TGlyph::New);
    Bitmapopslaanals1 = MakeAction(this, "Bitmapopslaanals1", QStringLiteral("Bitmap opslaan als ..."),
                                   QStringLiteral("Bitmap opslaan als ..."), TGlyph::SaveBitmap);
    Cordinatenopslaanals1 = MakeAction(this, "Cordinatenopslaanals1", QStringLiteral("Coördinaten opslaan als ..."),
                                       QStringLiteral("Coördinaten opslaan als"), TGlyph::SaveCoordinates);
    // Made directly rather than through MakeAction, as it appears only in the menu and needs
    // neither glyph nor hint.
    Afsluiten1 = new QAction(QStringLiteral("Afsluiten"), this);
    Afsluiten1->setObjectName(QStringLiteral("Afsluiten1"));
    Allesselecteren1 = MakeAction(this, "Allesselecteren1", QStringLiteral("Alles selecteren"),
                                  QStringLiteral("Alles selecteren"), TGlyph::SelectAll);
    Kopiren1 = MakeAction(this, "Kopiren1", QStringLiteral("Kopiëren"), QStringLiteral("Kopiëren"), TGlyph::Copy);
    Cordinatenenlijnenwissen1 =
        MakeAction(this, "Cordinatenenlijnenwissen1", QStringLiteral("Coördinaten en lijnen wissen"),
                   QStringLiteral("Coördinaten en lijnen wissen"), TGlyph::Clear);
    Ongedaanmaken1 = MakeAction(this, "Ongedaanmaken1", QStringLiteral("Laatste bewerking ongedaan maken"),
                                QStringLiteral("Ongedaan maken"), TGlyph::Undo);
    Randen1 = MakeAction(this, "Randen1", QStringLiteral("Coördinaten t.o.v randen"),
                         QStringLiteral("Coördinaten t.o.v de randen"), TGlyph::EdgeRelative);
    Kruis1 = MakeAction(this, "Kruis1", QStringLiteral("Kruisvormige muispijl"),
                        QStringLiteral("Kruisvormige muispijl"), TGlyph::Cross);
    Lijn1 = MakeAction(this, "Lijn1", QStringLiteral("Lijn tekenen"), QStringLiteral("Lijn tekenen"), TGlyph::Line);
    Info1 = new QAction(QStringLiteral("Info"), this);
    Info1->setObjectName(QStringLiteral("Info1"));
    for (QAction* toggle : {Randen1, Kruis1, Lijn1})
        toggle->setCheckable(true);
    Randen1->setChecked(false);
    // The cross starts on, button and item and pointer alike.
    Kruis1->setChecked(true);
    // setChecked emits toggled but not triggered, and the handlers listen to triggered. Setting a
    // start state therefore runs no click handler, even if the wiring were done earlier.
    Lijn1->setChecked(true);
}

void TForm1::createMenus()
{
    // The first call to menuBar creates the bar, and DockHost owns it.
    QMenuBar* bar = DockHost->menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    Bestand1 = bar->addMenu(QStringLiteral("Bestand"));
    Bestand1->setObjectName(QStringLiteral("Bestand1"));
    Bestand1->addAction(Bitmapopenen1);
    Bestand1->addAction(Nieuwebitmap1);
    Bestand1->addSeparator()->setObjectName(QStringLiteral("N2"));
    Bestand1->addAction(Bitmapopslaanals1);
    Bestand1->addAction(Cordinatenopslaanals1);
    Bestand1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Bestand1->addAction(Afsluiten1);

    Bewerken1 = bar->addMenu(QStringLiteral("Bewerken"));
    Bewerken1->setObjectName(QStringLiteral("Bewerken1"));
    Bewerken1->addAction(Allesselecteren1);
    Bewerken1->addAction(Kopiren1);
    Bewerken1->addSeparator()->setObjectName(QStringLiteral("N3"));
    Bewerken1->addAction(Cordinatenenlijnenwissen1);
    Bewerken1->addAction(Ongedaanmaken1);

    Opties1 = bar->addMenu(QStringLiteral("Opties"));
    Opties1->setObjectName(QStringLiteral("Opties1"));
    Opties1->addAction(Randen1);
    Opties1->addAction(Kruis1);
    Opties1->addAction(Lijn1);

    // "Info" acts straight from the menu bar, without a drop-down.
    bar->addAction(Info1);

    // F10 opens the menu bar, as Alt alone does; no item gets a shortcut.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setObjectName(QStringLiteral("MenuKey"));
    // The first action is the Bestand menu, because it was added first. constFirst needs a list
    // that is not empty, so the shortcut relies on the menus built above.
    connect(f10, &QShortcut::activated, this, [bar] { bar->setActiveAction(bar->actions().constFirst()); });
}

void TForm1::createToolBars()
{
    Toolbar97_Standaard = new TToolbar97(QStringLiteral("Toolbar97_Standaard"), QStringLiteral("Standaard"), DockHost);
    Toolbar97_Opties = new TToolbar97(QStringLiteral("Toolbar97_Opties"), QStringLiteral("Opties"), DockHost);
    Toolbar97_Bitmapinstellingen = new TToolbar97(QStringLiteral("Toolbar97_Bitmapinstellingen"),
                                                  QStringLiteral("Bitmap instellingen"), DockHost);
    // All three go into the same dock area, and the order of this list is the order in which they
    // are placed there.
    for (TToolbar97* toolbar : {Toolbar97_Standaard, Toolbar97_Opties, Toolbar97_Bitmapinstellingen})
        DockHost->addToolBar(Dock971, toolbar);

    QToolBar* standaard = Toolbar97_Standaard;
    SpeedButton_Openen = AddSpeedButton(standaard, Bitmapopenen1, "SpeedButton_Openen");
    SpeedButton_Nieuw = AddSpeedButton(standaard, Nieuwebitmap1, "SpeedButton_Nieuw");
    SpeedButton_BitmapOpslaan = AddSpeedButton(standaard, Bitmapopslaanals1, "SpeedButton_BitmapOpslaan");
    SpeedButton_CoordOpslaan = AddSpeedButton(standaard, Cordinatenopslaanals1, "SpeedButton_CoordOpslaan");
    AddSeparator(standaard, "ToolbarSep971");
    SpeedButton_AllesSelecteren = AddSpeedButton(standaard, Allesselecteren1, "SpeedButton_AllesSelecteren");
    SpeedButton_Kopieren = AddSpeedButton(standaard, Kopiren1, "SpeedButton_Kopieren");
    SpeedButton_Ongedaan = AddSpeedButton(standaard, Ongedaanmaken1, "SpeedButton_Ongedaan");
    SpeedButton_Wissen = AddSpeedButton(standaard, Cordinatenenlijnenwissen1, "SpeedButton_Wissen");
    AddSeparator(standaard, "ToolbarSep972");
    // The menu bar would show the glyph instead of "Info"; the button has an
    // action of its own, always enabled like the menu item.
    auto* info = MakeAction(this, "SpeedButton_InfoAction", QStringLiteral("Info"), QStringLiteral("Info"), TGlyph::Info);
    // The action is kept in no member; wireEvents finds it again through the button's
    // defaultAction, so this button must keep its default action until then.
    SpeedButton_Info = AddSpeedButton(standaard, info, "SpeedButton_Info");

    QToolBar* opties = Toolbar97_Opties;
    SpeedButton_Rand = AddSpeedButton(opties, Randen1, "SpeedButton_Rand");
    SpeedButton_Kruis = AddSpeedButton(opties, Kruis1, "SpeedButton_Kruis");
    SpeedButton_Lijn = AddSpeedButton(opties, Lijn1, "SpeedButton_Lijn");
    ComboBox1 = AddPicker(opties, "ComboBox1", 41);
    // Each entry's text equals its index, 0 to 15, so index and shown number can stand for one
    // another. The entries are painted by the callback below, which receives only the index.
    for (int i = 0; i < 16; ++i)
        ComboBox1->addItem(QString::number(i));
    ComboBox1->setDrawItem([this](QPainter& canvas, int index, const QRect& rect) {
        ComboBox1DrawItem(canvas, index, rect);
    });
    ComboBox2 = AddPicker(opties, "ComboBox2", 41);
    for (int i = 0; i < 5; ++i)
        ComboBox2->addItem(QString::number(i));
    ComboBox2->setDrawItem([this](QPainter& canvas, int index, const QRect& rect) {
        ComboBox2DrawItem(canvas, index, rect);
    });
    ComboBox_Schaal = AddPicker(opties, "ComboBox_Schaal", 55);
    // The factor travels with each entry as its user data, so the zoom can be read from the item
    // without parsing its text.
    for (const TZoomItem& item : ZoomItems)
        ComboBox_Schaal->addItem(QLatin1String(item.text), item.factor);
    // 55 pixels hold "800 %" beside a small arrow; a style with a wider one
    // gets what it needs.
    ComboBox_Schaal->setMinimumWidth(55);
    // Undoes the upper half of AddPicker's fixed width. With only the minimum left at 55,
    // AdjustToContents can widen the box to its longest entry.
    ComboBox_Schaal->setMaximumWidth(QWIDGETSIZE_MAX);
    ComboBox_Schaal->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Tab goes from ComboBox2 to ComboBox1 and then to ComboBox_Schaal, although ComboBox1 stands
    // first on the toolbar. The calls chain: each starts from the widget where the previous one
    // ended.
    setTabOrder(ComboBox2, ComboBox1);
    setTabOrder(ComboBox1, ComboBox_Schaal);

    QToolBar* instellingen = Toolbar97_Bitmapinstellingen;
    // The starting values are given here, before wireEvents connects the changed signals, so
    // building these edits runs no handler.
    SpinEdit1 = AddSpinEdit(instellingen, "SpinEdit1", QStringLiteral("Breedte nieuwe bitmap"), 20, 1000, 200, 41);
    SpinEdit2 = AddSpinEdit(instellingen, "SpinEdit2", QStringLiteral("Hoogte nieuwe bitmap"), 20, 1000, 200, 41);
    SpinEdit3 = AddSpinEdit(instellingen, "SpinEdit3", QStringLiteral("Nulpunt X-as"), -500, 500, 0, 41);
    SpinEdit4 = AddSpinEdit(instellingen, "SpinEdit4", QStringLiteral("Nulpunt Y-as"), -500, 500, 0, 43);
    // The current coordinate lives in two labels that are never shown.
    Label1 = new QLabel(QStringLiteral("Label1"), instellingen);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The label is a child of the toolbar but was never added with addWidget, so it has no place
    // in its layout. Without hide it would appear on top of the buttons when the toolbar is shown.
    Label1->hide();
    Label2 = new QLabel(QStringLiteral("Label2"), instellingen);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();
}

void TForm1::createStatusBar()
{
    const Qt::Alignment centre = Qt::AlignHCenter;
    // The order of the entries is the order of the panels, counted from 0: the scale "1:1" is
    // panel 6, and panel 7 starts empty and is the only one aligned left.
    StatusBar1 = new TStatusBar({{QStringLiteral("X : "), 50, centre},
                                 {QStringLiteral("Y : "), 50, centre},
                                 {QStringLiteral("Nulpunt X :"), 90, centre},
                                 {QStringLiteral("Nulpunt Y :"), 90, centre},
                                 {QStringLiteral("Breedte : "), 90, centre},
                                 {QStringLiteral("Hoogte : "), 90, centre},
                                 {QStringLiteral("1:1"), 30, centre},
                                 {QString(), 50, Qt::AlignLeft}},
                                DockHost);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    DockHost->setStatusBar(StatusBar1);
}

// Runs last, because it dereferences widgets from the earlier stages, and connecting a null sender
// only prints a warning and leaves that command dead.
void TForm1::wireEvents()
{
    // Every handler runs guarded: an error becomes the error box and the
    // window carries on as the handler left it.
    const auto guarded = [this](void (TForm1::*handler)()) {
        // Both captures are copies, since this lambda is called long after guarded has returned.
        // It takes no arguments, so it fits signals such as triggered(bool) and activated(int),
        // whose values Qt drops; handlers must read the state from the widget.
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    // One row per action, not per button. The Info button needs its own row because its action is
    // separate from the menu's; for other shared actions a second row would run the handler twice.
    const std::pair<QAction*, void (TForm1::*)()> commands[] = {
        {Bitmapopenen1, &TForm1::SpeedButton_OpenenClick},
        {Nieuwebitmap1, &TForm1::SpeedButton_NieuwClick},
        {Bitmapopslaanals1, &TForm1::SpeedButton_BitmapOpslaanClick},
        {Cordinatenopslaanals1, &TForm1::SpeedButton_CoordOpslaanClick},
        {Afsluiten1, &TForm1::Afsluiten1Click},
        {Allesselecteren1, &TForm1::SpeedButton_AllesSelecterenClick},
        {Kopiren1, &TForm1::SpeedButton_KopierenClick},
        {Cordinatenenlijnenwissen1, &TForm1::SpeedButton_WissenClick},
        {Ongedaanmaken1, &TForm1::SpeedButton_OngedaanClick},
        // A toggle's action has flipped already, from button or menu alike.
        {Randen1, &TForm1::SpeedButton_RandClick},
        {Kruis1, &TForm1::SpeedButton_KruisClick},
        {Lijn1, &TForm1::SpeedButton_LijnClick},
        {Puntenbewerken1, &TForm1::SpeedButton_BewerkenClick},
        {Randvolgen1, &TForm1::SpeedButton_RandvolgenClick},
        {Randafwijking1, &TForm1::Randafwijking1Click},
        {Opnieuw1, &TForm1::Opnieuw1Click},
        {Info1, &TForm1::SpeedButton_InfoClick},
        {SpeedButton_Info->defaultAction(), &TForm1::SpeedButton_InfoClick},
    };
    for (const auto& [action, handler] : commands)
        connect(action, &QAction::triggered, this, guarded(handler));

    // Only a choice by the user changes pen or zoom; the program's own
    // selections (the zoom reset, the restore after docking) do not.
    connect(ComboBox1, &QComboBox::activated, this, guarded(&TForm1::ComboBox1Change));
    connect(ComboBox2, &QComboBox::activated, this, guarded(&TForm1::ComboBox2Change));
    // activated also fires when the user picks the entry that is already current, so these
    // handlers must cope with a choice that changes nothing.
    connect(ComboBox_Schaal, &QComboBox::activated, this, guarded(&TForm1::ComboBox_SchaalChange));
    // While a mode is on, a choice in a picker hands the focus back to the
    // picture, where the mode's keys are meant to go.
    for (QComboBox* picker : {static_cast<QComboBox*>(ComboBox1), static_cast<QComboBox*>(ComboBox2),
                              static_cast<QComboBox*>(ComboBox_Schaal)})
        connect(picker, &QComboBox::activated, this, [this] {
            // Qt calls slots in the order they were connected. This one comes after the pickers'
            // handlers above, so modeKeysOn is asked once the choice has taken effect.
            if (ScrollBox1->modeKeysOn())
                ScrollBox1->setFocus();
        });
    // On the application object the filter sees the events of all widgets before they do, not just
    // the form's. TForm1's eventFilter must therefore stay quick and return false for whatever it
    // does not mean to swallow.
    qApp->installEventFilter(this);
    connect(Toolbar97_Opties, &TToolbar97::dockChanged, this, guarded(&TForm1::Toolbar97_OptiesDockChanged));
    connect(SpinEdit3, &TSpinEdit::changed, this, guarded(&TForm1::SpinEdit3Change));
    connect(SpinEdit4, &TSpinEdit::changed, this, guarded(&TForm1::SpinEdit4Change));
    connect(Memo2, &QPlainTextEdit::textChanged, this, guarded(&TForm1::Memo2Change));
    connect(ScrollBox1, &TPictureView::resized, this, guarded(&TForm1::ScrollBox1Resize));

    connect(PaintBox1, &TPaintBox::mouseMove, this,
            [this](QPoint p) { RunGuarded([&] { Image1MouseMove(p.x(), p.y()); }); });
    // The mode is asked at every press, so switching it needs no rewiring. Only the editing path
    // receives the modifier keys. The inner lambda refers to this slot's parameters, so RunGuarded
    // must call it before returning and not store it.
    connect(PaintBox1, &TPaintBox::mouseDown, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) {
        RunGuarded([&] {
            // While points are edited a press takes a point, not the band's anchor.
            if (m_session->editing())
                editPress(b, m, p);
            else
                PaintBox1MouseDown(b, p.x(), p.y());
        });
    });
    // Unlike the press, the release is passed on without asking whether points are being edited,
    // so editRelease has to accept a release that ends no edit.
    connect(PaintBox1, &TPaintBox::released, this, [this](QPoint) { RunGuarded([&] { editRelease(); }); });
    connect(PaintBox1, &TPaintBox::clicked, this, guarded(&TForm1::Image1Click));
    connect(PaintBox1, &TPaintBox::zoomStep, this, [this](int steps, QPoint p) {
        // The paint box moves with scrolling while the viewport stays put, so the pointer's place
        // is converted first. With the box scrolled 300 pixels to the left, x = 340 in it becomes
        // 40 in the viewport.
        RunGuarded([&] { zoomStep(steps, PaintBox1->mapTo(ScrollBox1->viewport(), p)); });
    });
}
