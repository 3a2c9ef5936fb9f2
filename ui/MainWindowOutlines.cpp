// Several outlines on one picture: the panel "Omtrekken" that lists them
// (name, role, point count; the current one selected), the commands that
// make, remove, rename, close them and make one a hole, stepping through
// them with Ctrl+PageUp and Ctrl+PageDown, and the tabs showing the current
// outline's lists. The session decides every command; this file builds the
// panel and turns its events into the session's requests.
#include "ui/Unit1.h"

#include "ui/ErrorBox.h"
#include "ui/Glyphs.h"
#include "ui/MainWindowParts.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/PictureView.h"

#include <QAction>
#include <QDockWidget>
#include <QFontMetrics>
#include <QScrollBar>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr const char* SnapSetting = "omtrekken/aanPuntenVastklikken";
constexpr int EyeWidth = 16;
constexpr int SwatchSize = 12;
}

void TForm1::createOutlineCommands()
{
    Nieuweomtrek1 = MakeAction(this, "Nieuweomtrek1", QStringLiteral("Nieuwe omtrek"), QStringLiteral("Nieuwe omtrek"),
                               TGlyph::NewOutline);
    Omtrekverwijderen1 = MakeAction(this, "Omtrekverwijderen1", QStringLiteral("Omtrek verwijderen"),
                                    QStringLiteral("Omtrek verwijderen"), TGlyph::RemoveOutline);
    Omtrekhernoemen1 = MakeAction(this, "Omtrekhernoemen1", QStringLiteral("Omtrek hernoemen..."),
                                  QStringLiteral("Omtrek hernoemen"), TGlyph::RenameOutline);
    Gat1 = MakeAction(this, "Gat1", QStringLiteral("Gat"), QStringLiteral("Gat: de omtrek snijdt uit de vorm"),
                      TGlyph::Hole);
    Gat1->setCheckable(true);
    Omtreksluiten1 = MakeAction(this, "Omtreksluiten1", QStringLiteral("Omtrek sluiten"),
                                QStringLiteral("Omtrek sluiten"), TGlyph::CloseOutline);
    Omtrekverbergen1 = MakeAction(this, "Omtrekverbergen1", QStringLiteral("Omtrek verbergen"),
                                  QStringLiteral("Omtrek verbergen: niet op het beeld, neemt geen klikken"),
                                  TGlyph::EyeClosed);
    Omtrekverbergen1->setCheckable(true);
    // The step keys are the window's own, as F10 is: the menu names them
    // but binds no shortcut to an item.
    const QKeySequence previousKey(Qt::CTRL | Qt::Key_PageUp);
    const QKeySequence nextKey(Qt::CTRL | Qt::Key_PageDown);
    Vorigeomtrek1 = new QAction(QStringLiteral("Vorige omtrek\t") + previousKey.toString(QKeySequence::NativeText), this);
    Vorigeomtrek1->setObjectName(QStringLiteral("Vorigeomtrek1"));
    Volgendeomtrek1 = new QAction(QStringLiteral("Volgende omtrek\t") + nextKey.toString(QKeySequence::NativeText), this);
    Volgendeomtrek1->setObjectName(QStringLiteral("Volgendeomtrek1"));
    auto* previous = new QShortcut(previousKey, this);
    previous->setObjectName(QStringLiteral("VorigeomtrekKey"));
    connect(previous, &QShortcut::activated, Vorigeomtrek1, &QAction::trigger);
    auto* next = new QShortcut(nextKey, this);
    next->setObjectName(QStringLiteral("VolgendeomtrekKey"));
    connect(next, &QShortcut::activated, Volgendeomtrek1, &QAction::trigger);
    Bewerken1->addSeparator();
    for (QAction* action : {Nieuweomtrek1, Omtrekverwijderen1, Omtrekhernoemen1, Gat1, Omtreksluiten1,
                            Omtrekverbergen1, Vorigeomtrek1, Volgendeomtrek1})
        Bewerken1->addAction(action);

    Aanpuntenvastklikken1 = new QAction(QStringLiteral("Aan punten vastklikken"), this);
    Aanpuntenvastklikken1->setObjectName(QStringLiteral("Aanpuntenvastklikken1"));
    Aanpuntenvastklikken1->setCheckable(true);
    Aanpuntenvastklikken1->setChecked(QSettings().value(QLatin1String(SnapSetting), true).toBool());
    Aanpuntenvastklikken1->setToolTip(
        QStringLiteral("Een klik bij een punt of lijn van een andere omtrek komt daar precies op"));
    Opties1->addAction(Aanpuntenvastklikken1);
    m_session->setSnapping(Aanpuntenvastklikken1->isChecked());

    // The panel: its buttons above the list of outlines.
    DockOmtrekken = new QDockWidget(QStringLiteral("Omtrekken"), DockHost);
    DockOmtrekken->setObjectName(QStringLiteral("DockOmtrekken"));
    DockOmtrekken->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* panel = new QWidget(DockOmtrekken);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    Toolbar_Omtrekken = new QToolBar(panel);
    Toolbar_Omtrekken->setObjectName(QStringLiteral("Toolbar_Omtrekken"));
    SpeedButton_Nieuweomtrek = AddSpeedButton(Toolbar_Omtrekken, Nieuweomtrek1, "SpeedButton_Nieuweomtrek");
    SpeedButton_Omtrekverwijderen = AddSpeedButton(Toolbar_Omtrekken, Omtrekverwijderen1, "SpeedButton_Omtrekverwijderen");
    SpeedButton_Omtrekhernoemen = AddSpeedButton(Toolbar_Omtrekken, Omtrekhernoemen1, "SpeedButton_Omtrekhernoemen");
    SpeedButton_Gat = AddSpeedButton(Toolbar_Omtrekken, Gat1, "SpeedButton_Gat");
    SpeedButton_Omtreksluiten = AddSpeedButton(Toolbar_Omtrekken, Omtreksluiten1, "SpeedButton_Omtreksluiten");
    layout->addWidget(Toolbar_Omtrekken);
    ListBox_Omtrekken = new QListWidget(panel);
    ListBox_Omtrekken->setObjectName(QStringLiteral("ListBox_Omtrekken"));
    ListBox_Omtrekken->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line: a row's new count lays out that row, not all
    // of them, however many outlines there are.
    ListBox_Omtrekken->setUniformItemSizes(true);
    // Each row: an eye that shows or hides the outline, its colour, its text.
    ListBox_Omtrekken->setIconSize(QSize(EyeWidth + SwatchSize + 2, 16));
    ListBox_Omtrekken->viewport()->installEventFilter(this);
    ListBox_Omtrekken->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ListBox_Omtrekken);
    DockOmtrekken->setWidget(panel);
    // On the right of the picture: the picture sits at the view's left, so a
    // panel that appears there in the middle of clicking (a click after a
    // closed outline starts the second outline) never moves it under the
    // pointer.
    DockHost->addDockWidget(Qt::RightDockWidgetArea, DockOmtrekken);
    // With one outline there is nothing to choose between: the panel takes
    // no room until a second outline is made.
    DockOmtrekken->hide();
    // As narrow as its buttons: the picture keeps the room.
    ListBox_Omtrekken->setMinimumWidth(Toolbar_Omtrekken->sizeHint().width());
    DockHost->resizeDocks({DockOmtrekken}, {Toolbar_Omtrekken->sizeHint().width() + 8}, Qt::Horizontal);

    const auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { RunGuarded([&] { (this->*handler)(); }); };
    };
    connect(Nieuweomtrek1, &QAction::triggered, this, guarded(&TForm1::NieuweomtrekClick));
    connect(Omtrekverwijderen1, &QAction::triggered, this, guarded(&TForm1::OmtrekverwijderenClick));
    connect(Omtrekhernoemen1, &QAction::triggered, this, guarded(&TForm1::OmtrekhernoemenClick));
    connect(Gat1, &QAction::triggered, this, guarded(&TForm1::GatClick));
    connect(Omtreksluiten1, &QAction::triggered, this, guarded(&TForm1::OmtreksluitenClick));
    connect(Aanpuntenvastklikken1, &QAction::triggered, this, guarded(&TForm1::AanpuntenvastklikkenClick));
    connect(Vorigeomtrek1, &QAction::triggered, this, [this] { RunGuarded([this] { stepOutline(-1); }); });
    connect(Volgendeomtrek1, &QAction::triggered, this, [this] { RunGuarded([this] { stepOutline(1); }); });
    connect(ListBox_Omtrekken, &QListWidget::currentRowChanged, this, guarded(&TForm1::ListBox_OmtrekkenClick));
    connect(Omtrekverbergen1, &QAction::triggered, this, guarded(&TForm1::OmtrekverbergenClick));
    // The panel's own menu: the outline commands, for the row pressed on.
    connect(ListBox_Omtrekken, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        RunGuarded([&] {
            if (QListWidgetItem* item = ListBox_Omtrekken->itemAt(at))
                ListBox_Omtrekken->setCurrentItem(item); // the commands act on it
            QMenu menu(this);
            menu.setObjectName(QStringLiteral("OmtrekkenMenu"));
            for (QAction* action : {Nieuweomtrek1, Omtrekverwijderen1, Omtrekhernoemen1, Gat1, Omtreksluiten1,
                                    Omtrekverbergen1})
                menu.addAction(action);
            menu.exec(ListBox_Omtrekken->viewport()->mapToGlobal(at));
        });
    });
    // A double click on a row renames it; on its eye it only shows or hides.
    connect(ListBox_Omtrekken, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        RunGuarded([&] {
            if (m_eyePressed)
                return;
            ListBox_Omtrekken->setCurrentItem(item);
            OmtrekhernoemenClick();
        });
    });
}

QString TForm1::outlineItemText(int index) const
{
    const TOutline& o = m_session->outlineAt(index);
    const int n = o.size();
    // A label, where there is one other than the name, after the name:
    // "Punten2 \u201ccup\u201d".
    const QString named = o.label().isEmpty() || o.label() == o.name() ? o.name() : QStringLiteral("%1 \u201c%2\u201d").arg(o.name(), o.label());
    return QStringLiteral("%1 \u2014 %2 \u2014 %3 %4%5")
        .arg(named, o.hole() ? QStringLiteral("Gat") : QStringLiteral("Vorm"))
        .arg(n)
        .arg(n == 1 ? QStringLiteral("punt") : QStringLiteral("punten"))
        .arg(o.closed() ? QStringLiteral(", gesloten") : QString());
}

void TForm1::showOutlines(bool all)
{
    if (!ListBox_Omtrekken)
        return;
    const QSignalBlocker quiet(ListBox_Omtrekken); // showing is no choosing
    const int count = m_session->outlineCount();
    const int current = m_session->currentOutline();
    if (!all && ListBox_Omtrekken->count() == count) {
        // A click changes the current outline's count only.
        ListBox_Omtrekken->item(current)->setText(outlineItemText(current));
        ListBox_Omtrekken->item(current)->setToolTip(outlineItemText(current));
        return;
    }
    while (ListBox_Omtrekken->count() > count)
        delete ListBox_Omtrekken->takeItem(ListBox_Omtrekken->count() - 1);
    while (ListBox_Omtrekken->count() < count)
        ListBox_Omtrekken->addItem(QString());
    for (int i = 0; i < count; ++i) {
        ListBox_Omtrekken->item(i)->setText(outlineItemText(i));
        ListBox_Omtrekken->item(i)->setToolTip(outlineItemText(i)); // whole, however narrow the panel
        ListBox_Omtrekken->item(i)->setIcon(outlineItemIcon(i));
    }
    ListBox_Omtrekken->setCurrentRow(current);
    const bool appearing = count > 1 && DockOmtrekken->isHidden();
    DockOmtrekken->setVisible(count > 1);
    if (appearing)
        fitOutlinePanel();
}

void TForm1::fitOutlinePanel()
{
    // As it appears: wide enough to read a row of a long outline whole, but
    // never taking most of the picture's room. After that it keeps its
    // width, so that the picture never moves under the pointer while
    // points are clicked; a row cut short shows whole as its tooltip.
    if (DockOmtrekken->isFloating())
        return;
    const QFontMetrics metrics(ListBox_Omtrekken->font());
    int widest = std::max(Toolbar_Omtrekken->sizeHint().width(),
                          metrics.horizontalAdvance(QStringLiteral("Punten10 \u2014 Vorm \u2014 1000 punten, gesloten")));
    for (int i = 0; i < ListBox_Omtrekken->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(ListBox_Omtrekken->item(i)->text()));
    const int frame = 2 * ListBox_Omtrekken->frameWidth() + ListBox_Omtrekken->verticalScrollBar()->sizeHint().width() + 8;
    DockHost->resizeDocks({DockOmtrekken}, {std::min(widest + frame, std::max(width() / 4, Toolbar_Omtrekken->sizeHint().width()))},
                          Qt::Horizontal);
}

void TForm1::showCurrentLists()
{
    // The tabs show the current outline's own lists: switching copies no
    // text, and what was typed stays with its outline.
    const int current = m_session->currentOutline();
    Memo1->showLines(static_cast<TTextLines*>(&m_session->commaListOf(current)));
    Memo2->showLines(static_cast<TTextLines*>(&m_session->assignmentListOf(current)));
}

void TForm1::NieuweomtrekClick()
{
    refresh(m_session->newOutline());
}

void TForm1::OmtrekverwijderenClick()
{
    refresh(m_session->removeOutline());
}

void TForm1::OmtrekhernoemenClick()
{
    // The name (an identifier the exports name its array by) and the label
    // (what it is, in free words: repeats allowed), asked together.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OmtrekHernoemen1"));
    dialog.setWindowTitle(QStringLiteral("Omtrek hernoemen"));
    auto* name = new QLineEdit(m_session->outline().name(), &dialog);
    name->setObjectName(QStringLiteral("Edit_Naam"));
    auto* label = new QLineEdit(m_session->outline().label(), &dialog);
    label->setObjectName(QStringLiteral("Edit_Label"));
    label->setPlaceholderText(QStringLiteral("geen"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Naam van de omtrek (een naam voor Pascal):"), name);
    form->addRow(QStringLiteral("Label (vrije tekst, zoals andere programma's een klasse noemen):"), label);
    form->addRow(buttons);
    name->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A name that is no Pascal identifier, or is taken, is refused by the
    // session with a message that says why.
    refresh(m_session->renameOutline(name->text().trimmed(), label->text()));
}

void TForm1::GatClick()
{
    // The action has flipped already, from button or menu alike.
    refresh(m_session->setHole(Gat1->isChecked()));
}

void TForm1::OmtreksluitenClick()
{
    refresh(m_session->closeOutline(pickersPen(), Lijn1->isChecked()));
}

void TForm1::AanpuntenvastklikkenClick()
{
    m_session->setSnapping(Aanpuntenvastklikken1->isChecked());
    QSettings().setValue(QLatin1String(SnapSetting), Aanpuntenvastklikken1->isChecked());
}

void TForm1::ListBox_OmtrekkenClick()
{
    const int row = ListBox_Omtrekken->currentRow();
    if (row >= 0)
        refresh(m_session->selectOutline(row));
}

void TForm1::stepOutline(int direction)
{
    const int count = m_session->outlineCount();
    if (count < 2)
        return;
    refresh(m_session->selectOutline(((m_session->currentOutline() + direction) % count + count) % count));
}

QIcon TForm1::outlineItemIcon(int index) const
{
    QPixmap pixmap(EyeWidth + SwatchSize + 2, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    Glyph(m_session->outlineHidden(index) ? TGlyph::EyeClosed : TGlyph::Eye).paint(&painter, QRect(0, 0, EyeWidth, 16));
    const QRect swatch(EyeWidth + 2, (16 - SwatchSize) / 2, SwatchSize - 1, SwatchSize - 1);
    painter.fillRect(swatch, QColor(m_session->outlineColour(index)));
    painter.setPen(QColor(60, 60, 60));
    painter.drawRect(swatch);
    return QIcon(pixmap);
}

void TForm1::showOutlineLayers()
{
    // The outlines on the overlay, each in its colour, the current one
    // standing out; the hidden ones not at all.
    QList<TPaintBox::TOutlineLayer> layers;
    for (int o = 0; o < m_session->outlineCount(); ++o) {
        if (m_session->outlineHidden(o))
            continue;
        const TOutline& outline = m_session->outlineAt(o);
        layers.append({outline.points(), outline.closed(), m_session->outlineColour(o), o == m_session->currentOutline()});
    }
    ScrollBox1->showOutlines(layers);
    if (Omtrekverbergen1)
        Omtrekverbergen1->setChecked(m_session->outlineHidden(m_session->currentOutline()));
}

void TForm1::setOutlineHidden(int index, bool hidden)
{
    if (m_session->outlineHidden(index) == hidden)
        return;
    m_session->setOutlineHidden(index, hidden);
    if (ListBox_Omtrekken && index < ListBox_Omtrekken->count())
        ListBox_Omtrekken->item(index)->setIcon(outlineItemIcon(index));
    showOutlineLayers();
    showHandles();
}

void TForm1::OmtrekverbergenClick()
{
    // The action has flipped already, from the menu and the panel alike.
    setOutlineHidden(m_session->currentOutline(), Omtrekverbergen1->isChecked());
}

bool TForm1::outlinePanelPress(QObject* watched, QEvent* event)
{
    // A press on a row's eye shows or hides that outline and chooses nothing.
    if (!ListBox_Omtrekken || watched != ListBox_Omtrekken->viewport())
        return false;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) {
        if (event->type() == QEvent::MouseButtonRelease)
            m_eyePressed = false;
        return false;
    }
    const auto* press = static_cast<QMouseEvent*>(event);
    QListWidgetItem* item = ListBox_Omtrekken->itemAt(press->position().toPoint());
    m_eyePressed = false;
    if (!item || press->button() != Qt::LeftButton)
        return false;
    const QRect row = ListBox_Omtrekken->visualItemRect(item);
    if (press->position().x() >= row.left() + EyeWidth + 4)
        return false;
    m_eyePressed = true;
    if (event->type() == QEvent::MouseButtonPress) {
        const int index = ListBox_Omtrekken->row(item);
        RunGuarded([&] { setOutlineHidden(index, !m_session->outlineHidden(index)); });
    }
    return true;
}
