// TForm1's help where the user looks: the keys people expect (Ctrl+N,
// Ctrl+Shift+O, Ctrl+Shift+S, Ctrl+Q, Ctrl+Z and redo), a command's key
// in its button's tooltip, the status bar telling what the mouse and keys
// do in the mode that is on, and the short help window of F1.
#include "ui/Unit1.h"

#include "registration/CutoutMode.h"
#include "registration/EdgeFollow.h"
#include "ui/ErrorBox.h"
#include "ui/Pickers.h"
#include "ui/PictureView.h"
#include "ui/StatusBar.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

QString KeyTipText(const QString& hint, const QKeySequence& key)
{
    return QStringLiteral("%1 (%2)").arg(hint, key.toString(QKeySequence::NativeText));
}

// A button's tooltip is its command's hint, as given; where the command
// has a key, the tip shown names it too.
class TKeyTip : public QObject {
public:
    TKeyTip(QToolButton* button, QKeySequence key) : QObject(button), m_key(std::move(key))
    {
        button->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* button = static_cast<QToolButton*>(watched);
        const QString hint = button->toolTip();
        if (hint.isEmpty())
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), KeyTipText(hint, m_key), button);
        return true;
    }

private:
    QKeySequence m_key;
};

} // namespace

void TForm1::createKeyCommands()
{
    // The keys are the window's own, as Ctrl+S and Ctrl+O are: the items of
    // the menus keep their captions and no shortcut of their own.
    const auto bind = [this](const char* name, const QKeySequence& key, auto slot) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setObjectName(QLatin1String(name));
        connect(shortcut, &QShortcut::activated, this, [this, slot] { RunGuarded([&] { slot(); }); });
        return shortcut;
    };
    bind("NieuwebitmapKey", QKeySequence(Qt::CTRL | Qt::Key_N), [this] { Nieuwebitmap1->trigger(); });
    bind("BitmapopenenKey", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [this] { Bitmapopenen1->trigger(); });
    bind("WerkopslaanalsKey", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { Werkopslaanals1->trigger(); });
    bind("AfsluitenKey", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { Afsluiten1->trigger(); });
    // A text field takes Ctrl+Z for what was typed in it (it claims the key
    // before a shortcut fires); anywhere else it is the undo command, or in
    // a mode that mode's own step back.
    bind("OngedaanKey", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undoKey(false); });
    bind("OpnieuwKey", QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { undoKey(true); });
    bind("OpnieuwShiftKey", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { undoKey(true); });
    Werkopslaanals1->setText(Werkopslaanals1->text() + u'\t'
                             + QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S).toString(QKeySequence::NativeText));

    // F1: the short help, on the menu bar beside Info (which acts at once,
    // without a drop-down of its own).
    const QKeySequence f1(Qt::Key_F1);
    Sneltoetsen1 = new QAction(QStringLiteral("Sneltoetsen"), this);
    Sneltoetsen1->setObjectName(QStringLiteral("Sneltoetsen1"));
    Sneltoetsen1->setToolTip(QStringLiteral("De modi, toetsen en muisknoppen (F1)"));
    DockHost->menuBar()->insertAction(Info1, Sneltoetsen1);
    connect(Sneltoetsen1, &QAction::triggered, this, [this] { RunGuarded([this] { Sneltoetsen1Click(); }); });
    bind("SneltoetsenKey", f1, [this] { Sneltoetsen1->trigger(); });

    // A command's key in its button's tooltip.
    const std::pair<QToolButton*, QKeySequence> keyed[] = {
        {SpeedButton_Openen, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {SpeedButton_Nieuw, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {SpeedButton_AllesSelecteren, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {SpeedButton_Kopieren, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {SpeedButton_Ongedaan, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {SpeedButton_WerkOpenen, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {SpeedButton_WerkOpslaan, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {findChild<QToolButton*>(QStringLiteral("SpeedButton_Passend")), QKeySequence(Qt::CTRL | Qt::Key_0)},
    };
    for (const auto& [button, key] : keyed)
        if (button)
            new TKeyTip(button, key);

    // What the mouse and keys do in the mode that is on, after the panels.
    StatusHelp = new QLabel(StatusBar1);
    StatusHelp->setObjectName(QStringLiteral("StatusHelp"));
    StatusBar1->addWidget(StatusHelp, 1);
    connect(ScrollBox1, &TPictureView::spaceHeldChanged, this, &TForm1::showModeHelp);

    // The pickers say what they choose.
    ComboBox1->setToolTip(QStringLiteral("Kleur van de volgende lijn"));
    ComboBox2->setToolTip(QStringLiteral("Dikte van de volgende lijn"));
    ComboBox_Schaal->setToolTip(
        QStringLiteral("Zoom: Ctrl+wiel of Ctrl++ en Ctrl+- stappen, Ctrl+0 de hele afbeelding (Passend)"));
}

void TForm1::undoKey(bool redo)
{
    // The mode that is on takes the key first: the edit mode walks its
    // history; a path or a cut under way takes its last step back.
    if (m_session->editing()) {
        const QKeyEvent key(QEvent::KeyPress, redo ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier);
        editKey(key);
        return;
    }
    if (!redo && ((m_follow && m_follow->started()) || m_cut->hasBox())) {
        const QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        ScrollBox1->takeModeKey(backspace);
        return;
    }
    QAction* command = redo ? Opnieuw1 : Ongedaanmaken1;
    if (command->isEnabled())
        command->trigger();
}

QString TForm1::modeHelpText() const
{
    if (ScrollBox1->spaceHeld())
        return QStringLiteral("Spatie: slepen verschuift het beeld");
    if (m_session->editing())
        return QStringLiteral("Punten bewerken: slepen verplaatst, Ctrl+klik voegt in, Delete wist");
    if (m_following) {
        if (!m_follow || !m_follow->started())
            return QStringLiteral("klik op de rand: eerste anker, Esc: uit");
        return QStringLiteral("klik: anker, Shift: recht, klik op het eerste anker sluit, Enter registreert, "
                              "Backspace terug, Esc laat vallen");
    }
    if (m_cutting) {
        if (!m_cut->hasBox())
            return QStringLiteral("sleep een vak om het object, Esc: uit");
        if (!m_cut->arrived())
            return QStringLiteral("bezig: een nieuw vak komt in de plaats, Esc breekt af");
        return QStringLiteral("links: wel object, rechts: geen object, Enter registreert, Backspace terug, "
                              "Esc laat vallen");
    }
    if (Omtrekzoeken1 && Omtrekzoeken1->isChecked())
        return QStringLiteral("Omtrek zoeken: klik in de vorm waarvan de omtrek gezocht wordt");
    return QString();
}

void TForm1::showModeHelp()
{
    if (StatusHelp)
        StatusHelp->setText(modeHelpText());
}

void TForm1::Sneltoetsen1Click()
{
    if (!m_keysHelp) {
        auto* dialog = new QDialog(this, Qt::Tool);
        dialog->setObjectName(QStringLiteral("SneltoetsenDialog"));
        dialog->setWindowTitle(QStringLiteral("Sneltoetsen"));
        auto* layout = new QVBoxLayout(dialog);
        auto* text = new QTextBrowser(dialog);
        text->setObjectName(QStringLiteral("SneltoetsenTekst"));
        const auto row = [](const char* keys, const char* what) {
            return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                .arg(QString::fromUtf8(keys), QString::fromUtf8(what));
        };
        QString html = QStringLiteral("<h3>Muis</h3><table cellspacing=4>");
        html += row("Klik links", "registreert een punt (met een lijn als Lijn tekenen aan is)");
        html += row("Ctrl+wiel", "zoomt in en uit rond de muis");
        html += row("Middelste knop slepen, of Spatie + slepen", "verschuift het beeld");
        html += QStringLiteral("</table><h3>Modi</h3><table cellspacing=4>");
        html += row("Punten bewerken", "slepen verplaatst, Ctrl+klik voegt in, Delete wist, pijltjes schuiven, "
                                       "Tab kiest het volgende punt, Ctrl+Z / Ctrl+Y");
        html += row("Rand volgen", "klik zet een anker, Shift recht, klik op het eerste anker sluit, Enter "
                                   "registreert, Backspace terug, Esc laat vallen");
        html += row("Object uitsnijden", "sleep een vak; daarna links: wel object, rechts: geen object, Enter "
                                         "registreert, Backspace terug, Esc laat vallen");
        html += row("Omtrek zoeken", "klik in een vorm");
        html += QStringLiteral("</table><h3>Toetsen</h3><table cellspacing=4>");
        html += row("Ctrl+N", "Nieuwe bitmap");
        html += row("Ctrl+Shift+O", "Bitmap openen");
        html += row("Ctrl+O / Ctrl+S / Ctrl+Shift+S", "Werk openen / opslaan / opslaan als");
        html += row("Ctrl+Z", "Ongedaan maken (in een lijst: wat daar getypt is)");
        html += row("Ctrl+Y, Ctrl+Shift+Z", "Opnieuw (bij Punten bewerken)");
        html += row("Ctrl+A, Ctrl+C", "Alles selecteren, Kopiëren in de lijsten");
        html += row("Ctrl++ / Ctrl+- / Ctrl+0", "Inzoomen / Uitzoomen / Passend");
        html += row("Ctrl+PageUp / Ctrl+PageDown", "Vorige / volgende omtrek");
        html += row("F10", "het menu");
        html += row("Ctrl+Q", "Afsluiten");
        html += QStringLiteral("</table>");
        text->setHtml(html);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
        layout->addWidget(buttons);
        dialog->resize(560, 520);
        m_keysHelp = dialog;
    }
    m_keysHelp->show();
    m_keysHelp->raise();
    m_keysHelp->activateWindow();
}
