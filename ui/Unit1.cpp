#include "ui/Unit1.h"

#include "registration/CutoutMode.h"
#include "registration/EdgeFollow.h"

#include "ui/Glyphs.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/PictureView.h"
#include "ui/SpinEdit.h"
#include "ui/StatusBar.h"
#include "ui/Toolbar97.h"
#include "work/WorkAutosave.h"

#include <QAction>
#include <QScreen>
#include <algorithm>
#include <QTabWidget>
#include <QTextDocument>

namespace {

TStoredForm Form1Stored()
{
    TStoredForm stored;
    stored.caption = QStringLiteral("*Zavik 1.5 : Coördinaten registreren");
    stored.borderStyle = TBorderStyle::bsSizeable;
    stored.size = QSize(663, 291);
    stored.screenCenter = true;
    return stored;
}

// Status panels by number.
enum Panel { PanelX, PanelY, PanelOriginX, PanelOriginY, PanelWidth, PanelHeight, PanelZoom };

} // namespace

TForm1::TForm1(QWidget* parent) : TGradientForm(Form1Stored(), parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(ZavikIcon());
    createWorkArea();
    // Every outline's two lists are texts of their own, children of this
    // window; the tabs show the current outline's.
    m_session = std::make_unique<TRegistrationSession>([this](bool assignment) -> std::unique_ptr<ILineList> {
        std::unique_ptr<TTextLines> lines;
        if (assignment)
            lines = std::make_unique<TPairedTextLines>(this);
        else
            lines = std::make_unique<TTextLines>(this);
        // Typing and registering alike change the work.
        connect(lines->document(), &QTextDocument::contentsChanged, this, &TForm1::noteWorkChange);
        return lines;
    });
    showCurrentLists();
    createActions();
    createMenus();
    createToolBars();
    createEditCommands();
    createStatusBar();
    createBeyondMenus();
    createTraceMenu();
    createEdgeFollowCommands();
    createCutoutCommands();
    createOutlineCommands();
    createWorkCommands();
    createZoomCommands();
    createKeyCommands();
    createRecentFiles();
    createSetCommands();
    wireEvents();
    FormCreate();
    fitRestoredSize();
    SpeedButton_KruisClick(); // the pointer over the picture follows the cross's start state
    // The picture area has the keyboard focus when the window is first shown.
    ScrollBox1->setFocus();
}

TForm1::~TForm1()
{
    // A clean close takes the autosave along; changes not saved in a work
    // file are kept first, for "Vorig werk terughalen" to bring back.
    if (m_workModified)
        keepReplacedWork();
}

void TForm1::fitRestoredSize()
{
    // The window opens maximised; un-maximised, 663 x 291 cut the toolbars
    // Zavik has grown. It is as wide as its toolbars in one row (within the
    // screen) and tall enough for a picture to be seen, centred as ever.
    int toolbars = 0;
    for (TToolbar97* toolbar : {Toolbar97_Standaard, Toolbar97_Opties, Toolbar97_Bitmapinstellingen})
        toolbars += toolbar->sizeHint().width() + 4;
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    const int frame = width() - clientArea()->width();
    const QSize size(std::clamp(toolbars + frame + 8, 663, std::max(663, screen.width())),
                     std::clamp(560, 291, std::max(291, screen.height())));
    resize(size);
    move(screen.center() - rect().center());
}

void TForm1::FormCreate()
{
    refresh(m_session->formCreate());
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);
    // The start is no change of the user's.
    m_workModified = false;
    updateActions();
}

void TForm1::refresh(const TChanges& changes)
{
    const TRegistrationState& s = m_session->state();
    if (changes.zoomReset) {
        showZoomEntry(); // a zoom below 100 % goes with its entry
        ComboBox_Schaal->setCurrentIndex(0);
        StatusBar1->setPanelText(PanelZoom, QStringLiteral("1:1"));
        writeOriginPanels();
    }
    if (changes.pictureReplaced) {
        ScrollBox1->showPicture(&m_session->picture().image(), QSize(s.BitmapWidth, s.BitmapHeight),
                                m_session->zoomMapping());
        writeSizePanels();
    } else if (!changes.pixels.isEmpty() || changes.repaint) {
        ScrollBox1->pictureChanged(changes.pixels);
    }
    if (changes.outlines || changes.pictureReplaced) {
        showSetLabels();
        showCurrentLists();
        showOutlines(true);
    } else if (changes.outline) {
        showOutlines(false); // the current outline's count
    }
    if (changes.outline || changes.outlines || changes.pictureReplaced) {
        followEditMode();
        showHandles();
    }
    showOutlineLayers();
    refreshPreview();
    if (changes.outlines || !changes.pixels.isEmpty())
        noteWorkChange();
    updateActions();
}

void TForm1::writeSizePanels()
{
    StatusBar1->setPanelText(PanelWidth, QStringLiteral("Breedte : %1").arg(state().BitmapWidth));
    StatusBar1->setPanelText(PanelHeight, QStringLiteral("Hoogte : %1").arg(state().BitmapHeight));
}

void TForm1::writeOriginPanels()
{
    StatusBar1->setPanelText(PanelOriginX, QStringLiteral("Nulpunt X : %1").arg(SpinEdit3->value()));
    StatusBar1->setPanelText(PanelOriginY, QStringLiteral("Nulpunt Y : %1").arg(SpinEdit4->value()));
}

void TForm1::updateActions()
{
    // Button and menu item share one action, so each pair is enabled and
    // ticked together.
    Ongedaanmaken1->setEnabled(m_session->undoEnabled());
    if (Opnieuw1) {
        Opnieuw1->setEnabled(m_session->redoEnabled());
        Puntenbewerken1->setChecked(m_session->editing());
    }
    Kopiren1->setEnabled(m_session->copyEnabled());
    const bool lineMode = Lijn1->isChecked();
    ComboBox1->setEnabled(lineMode);
    ComboBox2->setEnabled(lineMode);
    if (Vormbekijken1) {
        bool region = false;
        for (int o = 0; o < m_session->outlineCount() && !region; ++o)
            region = !m_session->outlineAt(o).hole() && m_session->outlineAt(o).size() >= 3;
        Vormbekijken1->setEnabled(region);
    }
    if (Vorigwerkterughalen1)
        Vorigwerkterughalen1->setEnabled(m_keptWorks);
    showModeHelp();
    if (Omtrekverwijderen1) {
        Omtrekverwijderen1->setEnabled(m_session->outlineCount() > 1);
        Gat1->setChecked(m_session->outline().hole());
        Omtreksluiten1->setEnabled(m_session->canCloseOutline());
        Vorigeomtrek1->setEnabled(m_session->outlineCount() > 1);
        Volgendeomtrek1->setEnabled(m_session->outlineCount() > 1);
    }
}

QPlainTextEdit* TForm1::visibleList() const
{
    return PageControl1->currentIndex() == 0 ? static_cast<QPlainTextEdit*>(Memo1) : Memo2;
}

TColor TForm1::ColorOfIndex(int Index) const
{
    return ::ColorOfIndex(Index);
}
