#pragma once

#include "caption/GradientForm.h"
#include "registration/OutlineDrawing.h"
#include "exchange/OutlineExport.h"
#include "registration/RegistrationSession.h"

#include <QPoint>
#include <QString>
#include <memory>

class QAction;
class QKeyEvent;
class QComboBox;
class QDialog;
class QFileDialog;
class QIcon;
class QDockWidget;
class QLabel;
class QListWidget;
class QToolBar;
class QMainWindow;
class QMenu;
class QPainter;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolButton;
class QWidget;
class TImage;
class TMemo;
class TPaintBox;
class TPickerComboBox;
class TPictureView;
class TSpinEdit;
class TStatusBar;
class TShapePreview;
class TEdgeFollow;
class TCutoutMode;
class QTimer;
class TToolbar97;
class TWorkAutosave;
class QLineEdit;
class TPictureSet;

// The main window: the picture with its overlay, the two coordinate lists on
// their tabs, three dockable toolbars, the menu and the status bar, on the
// gradient caption form. It builds the controls and wires them; what a
// command does is decided by the registration session, and the handlers,
// named after the control and the event, ask it and refresh what changed.
//
// The class is spread over files by role: construction (MainWindowBuild),
// the File menu (MainWindowFile), the Edit menu (MainWindowEdit), the
// Options menu and pickers (MainWindowOptions), the picture's pointer events
// (MainWindowPicture), editing points (MainWindowPoints), following an edge
// (MainWindowEdgeFollow).
class TForm1 : public TGradientForm {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TRegistrationSession& session() { return *m_session; }
    const TRegistrationState& state() const { return m_session->state(); }
    TRegistrationState& state() { return m_session->state(); }
    const TBitmap& picture() const { return m_session->picture(); }
    const TImageDocument& document() const { return m_session->document(); }

    // Window creation.
    void FormCreate();
    // Pointer events on the overlay.
    void Image1MouseMove(int X, int Y);
    void Image1Click();
    void PaintBox1MouseDown(Qt::MouseButton Button, int X, int Y);
    void ScrollBox1Resize();
    void SpinEdit3Change();
    void SpinEdit4Change();
    // File.
    void SpeedButton_OpenenClick();
    void Bitmapopenen1Click();
    void SpeedButton_NieuwClick();
    void Nieuwebitmap1Click();
    void SpeedButton_BitmapOpslaanClick();
    void Bitmapopslaanals1Click();
    void SpeedButton_CoordOpslaanClick();
    void Cordinatenopslaanals1Click();
    void Afsluiten1Click();
    // Edit.
    void SpeedButton_AllesSelecterenClick();
    void Allesselecteren1Click();
    void SpeedButton_KopierenClick();
    void Kopiren1Click();
    void SpeedButton_WissenClick();
    void Cordinatenenlijnenwissen1Click();
    void SpeedButton_OngedaanClick();
    void Ongedaanmaken1Click();
    void Memo2Change();
    // Options.
    void SpeedButton_RandClick();
    void Randen1Click();
    void SpeedButton_KruisClick();
    void Kruis1Click();
    void SpeedButton_LijnClick();
    void Lijn1Click();
    void ComboBox1Change();
    void ComboBox2Change();
    void ComboBox1DrawItem(QPainter& Canvas, int Index, const QRect& Rect);
    void ComboBox2DrawItem(QPainter& Canvas, int Index, const QRect& Rect);
    void ComboBox_SchaalChange();
    void Toolbar97_OptiesDockChanged();
    // Beyond the picker's factors: zooms below 100 %, reached by a step in
    // or out (Ctrl++, Ctrl+-, Ctrl and the wheel) and by fitting the whole
    // picture in the view (Ctrl+0).
    void Inzoomen1Click();
    void Uitzoomen1Click();
    void Passend1Click();
    // The short help window of the modes, keys and mouse buttons (F1).
    void Sneltoetsen1Click();
    // What the mouse and keys do in the mode that is on, as the status bar
    // shows it after the panels; empty when no mode is on.
    QString modeHelpText() const;
    // Info.
    void SpeedButton_InfoClick();
    void Info1Click();

    // Beyond the two lists: the outline in other languages, the region
    // previewed as a window, the pixel grid (MainWindowExport.cpp).
    void exportOutline(TOutlineFormat format);
    // Outlines from a file of another tool (or Zavik's own) registered on
    // the picture, after the question when it was made for another size.
    void ImporterenClick();
    void importOutlinesFile(const QString& fileName);
    void copyOutline(TOutlineFormat format);
    void VormBekijkenClick();
    void PixelrasterClick();
    // Editing the points (MainWindowPoints.cpp): a toggle like the other
    // three; while it is on, presses on the picture move, insert and delete
    // points, and undo and redo walk the edits.
    void SpeedButton_BewerkenClick();
    void Puntenbewerken1Click();
    void Opnieuw1Click();
    // Following an edge (MainWindowEdgeFollow.cpp): a toggle; while it is
    // on, clicks set anchors and the path between them follows the edge.
    void SpeedButton_RandvolgenClick();
    void Randvolgen1Click();
    void Randafwijking1Click();
    double edgeFollowDeviation() const;
    void setEdgeFollowDeviation(double deviation);
    // Cutting an object out (MainWindowCutout.cpp): a toggle; while it is
    // on, a drag draws a box round an object, strokes correct what was
    // found, Enter registers it.
    void SpeedButton_UitsnijdenClick();
    void Objectuitsnijden1Click();
    void Uitsnijafwijking1Click();
    double cutoutDeviation() const;
    // What the cutting mode holds and decides.
    TCutoutMode& cutoutMode() { return *m_cut; }
    // Finding an outline (MainWindowTrace.cpp).
    void OmtrekzoekenClick();
    void traceFrom(TPoint seed);
    // Registers points (bitmap pixels) as clicks at 1:1 would; a closed
    // outline (the trace's, a closed path) as a whole outline of its own.
    void registerPoints(const QList<TPoint>& points, bool closed = false, bool corners = false);
    // Whole outlines, with their names and roles, registered so (the import,
    // a cut with holes): one action for undo.
    void registerOutlines(const QList<TNamedOutline>& outlines);
    // The pen of the next line, as the pickers show it.
    TPen pickersPen() const;
    // Several outlines (MainWindowOutlines.cpp): the panel that lists them,
    // the commands on them, and the lists the two tabs show.
    void NieuweomtrekClick();
    void OmtrekverwijderenClick();
    void OmtrekhernoemenClick();
    void GatClick();
    void OmtreksluitenClick();
    void AanpuntenvastklikkenClick();
    void ListBox_OmtrekkenClick();
    // Hides or shows the current outline on the overlay (Omtrekverbergen1).
    void OmtrekverbergenClick();
    void setOutlineHidden(int index, bool hidden);
    // Ctrl+PageUp and Ctrl+PageDown: the outline before or after the current one.
    void stepOutline(int direction);
    // The work as a whole (MainWindowWork.cpp): a work file saved and
    // opened again, the autosave, recovery, and the works replaced.
    void WerkopslaanClick();
    void WerkopslaanalsClick();
    void WerkopenenClick();
    void VorigwerkterughalenClick();
    // Opens a work file; false when the user stopped on a question. A bad
    // file is a ZavikError and changes nothing.
    bool OpenWorkFile(const QString& fileName);
    // At start: offers the works of programs that ended without closing.
    void offerRecovery();
    const QString& workFileName() const { return m_workFile; }
    bool workReadOnly() const { return m_workReadOnly; }
    bool workModified() const;
    TWorkAutosave& autosave() const;
    // Opens a picture the user handed over (on the command line, or dropped
    // on the window) by the open command's rules; errors go to the error box.
    void OpenHandedFile(const QString& fileName);

    // A folder of pictures as one set (MainWindowSet.cpp): the panel that
    // lists its pictures, moving between them, each one's work saved as it
    // is left and a moment after every change, the done marks, the whole
    // set out and in. The window shows and asks; work/ decides.
    void MapopenenClick();
    // Opens the folder as a set and shows its first picture (or the one
    // shown last time); a damaged set file is a ZavikError, nothing changed.
    void openSet(const QString& folder);
    void VolgendeafbeeldingClick();
    void VorigeafbeeldingClick();
    void KlaarClick();
    void MapimporterenClick();
    void exportSet(int format); // a TSetFormat
    // Shows the set's picture with its work, the one shown before saved.
    void showSetPicture(int index);
    bool inSet() const;
    const TPictureSet* pictureSet() const;
    int setPicture() const; // the index shown, -1 outside a set
    // Waits until the works handed to the writer are on disk.
    void waitForSetWrites();
    // Waits until the picture read ahead is read (for the benchmark).
    void waitForSetPrefetch();
    // Whether the picture's work is this window's to write (no other
    // window holds it).
    bool setPictureWritable() const;

    TColor ColorOfIndex(int Index) const;
    // Replaces the picture by the file's; on failure nothing changes.
    void LoadPictureFile(const QString& FileName);

    // The docks: the tool bar areas of the embedded main window.
    static constexpr Qt::ToolBarArea Dock971 = Qt::TopToolBarArea;
    static constexpr Qt::ToolBarArea Dock972 = Qt::BottomToolBarArea;
    static constexpr Qt::ToolBarArea Dock973 = Qt::LeftToolBarArea;
    static constexpr Qt::ToolBarArea Dock974 = Qt::RightToolBarArea;

    // Controls, by the names the rest of the program and the tests use.
    QMainWindow* DockHost = nullptr;
    TToolbar97* Toolbar97_Standaard = nullptr;
    TToolbar97* Toolbar97_Opties = nullptr;
    TToolbar97* Toolbar97_Bitmapinstellingen = nullptr;
    QWidget* Panel2 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    TMemo* Memo1 = nullptr;
    TMemo* Memo2 = nullptr;
    TPictureView* ScrollBox1 = nullptr;
    TImage* Image1 = nullptr;
    TImage* Image5 = nullptr;
    TPaintBox* PaintBox1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;

    QToolButton* SpeedButton_Openen = nullptr;
    QToolButton* SpeedButton_Nieuw = nullptr;
    QToolButton* SpeedButton_BitmapOpslaan = nullptr;
    QToolButton* SpeedButton_CoordOpslaan = nullptr;
    QToolButton* SpeedButton_AllesSelecteren = nullptr;
    QToolButton* SpeedButton_Kopieren = nullptr;
    QToolButton* SpeedButton_Ongedaan = nullptr;
    QToolButton* SpeedButton_Wissen = nullptr;
    QToolButton* SpeedButton_Info = nullptr;
    QToolButton* SpeedButton_Rand = nullptr;
    QToolButton* SpeedButton_Kruis = nullptr;
    QToolButton* SpeedButton_Lijn = nullptr;
    TPickerComboBox* ComboBox1 = nullptr;
    TPickerComboBox* ComboBox2 = nullptr;
    TPickerComboBox* ComboBox_Schaal = nullptr;
    TSpinEdit* SpinEdit1 = nullptr;
    TSpinEdit* SpinEdit2 = nullptr;
    TSpinEdit* SpinEdit3 = nullptr;
    TSpinEdit* SpinEdit4 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

    QMenu* Bestand1 = nullptr;
    QMenu* Bewerken1 = nullptr;
    QMenu* Opties1 = nullptr;
    QAction* Bitmapopenen1 = nullptr;
    QAction* Nieuwebitmap1 = nullptr;
    QAction* Bitmapopslaanals1 = nullptr;
    QAction* Cordinatenopslaanals1 = nullptr;
    QAction* Afsluiten1 = nullptr;
    QAction* Allesselecteren1 = nullptr;
    QAction* Kopiren1 = nullptr;
    QAction* Cordinatenenlijnenwissen1 = nullptr;
    QAction* Ongedaanmaken1 = nullptr;
    QAction* Randen1 = nullptr;
    QAction* Kruis1 = nullptr;
    QAction* Lijn1 = nullptr;
    QAction* Info1 = nullptr;
    QAction* Inzoomen1 = nullptr;
    QAction* Uitzoomen1 = nullptr;
    QAction* Passend1 = nullptr;
    QAction* Sneltoetsen1 = nullptr;
    QMenu* Recentebestanden1 = nullptr;
    QLabel* StatusHelp = nullptr;
    QMenu* Exporterenals1 = nullptr;
    QAction* Importeren1 = nullptr;
    QMenu* Kopirenals1 = nullptr;
    QAction* Vormbekijken1 = nullptr;
    QAction* Pixelraster1 = nullptr;
    QAction* Omtrekzoeken1 = nullptr;
    QAction* Puntenbewerken1 = nullptr;
    QAction* Opnieuw1 = nullptr;
    QToolButton* SpeedButton_Bewerken = nullptr;
    QAction* Randvolgen1 = nullptr;
    QAction* Randvangen1 = nullptr;
    QAction* Randafwijking1 = nullptr;
    QToolButton* SpeedButton_Randvolgen = nullptr;
    QAction* Objectuitsnijden1 = nullptr;
    QAction* Uitsnijafwijking1 = nullptr;
    QToolButton* SpeedButton_Uitsnijden = nullptr;
    TShapePreview* ShapePreview = nullptr;
    QDockWidget* DockOmtrekken = nullptr;
    QListWidget* ListBox_Omtrekken = nullptr;
    QToolBar* Toolbar_Omtrekken = nullptr;
    QAction* Nieuweomtrek1 = nullptr;
    QAction* Omtrekverwijderen1 = nullptr;
    QAction* Omtrekhernoemen1 = nullptr;
    QAction* Gat1 = nullptr;
    QAction* Omtreksluiten1 = nullptr;
    QAction* Omtrekverbergen1 = nullptr;
    QAction* Aanpuntenvastklikken1 = nullptr;
    QAction* Vorigeomtrek1 = nullptr;
    QAction* Volgendeomtrek1 = nullptr;
    QToolButton* SpeedButton_Nieuweomtrek = nullptr;
    QToolButton* SpeedButton_Omtrekverwijderen = nullptr;
    QToolButton* SpeedButton_Omtrekhernoemen = nullptr;
    QToolButton* SpeedButton_Gat = nullptr;
    QToolButton* SpeedButton_Omtreksluiten = nullptr;
    QAction* Werkopenen1 = nullptr;
    QAction* Werkopslaan1 = nullptr;
    QAction* Werkopslaanals1 = nullptr;
    QAction* Vorigwerkterughalen1 = nullptr;
    QToolButton* SpeedButton_WerkOpenen = nullptr;
    QToolButton* SpeedButton_WerkOpslaan = nullptr;
    QAction* Mapopenen1 = nullptr;
    QMenu* Mapexporteren1 = nullptr;
    QAction* Mapimporteren1 = nullptr;
    QAction* Volgendeafbeelding1 = nullptr;
    QAction* Vorigeafbeelding1 = nullptr;
    QAction* Klaar1 = nullptr;
    QToolButton* SpeedButton_Mapopenen = nullptr;
    QDockWidget* DockAfbeeldingen = nullptr;
    QListWidget* ListBox_Afbeeldingen = nullptr;
    QLineEdit* Edit_Afbeeldingenfilter = nullptr;
    QToolBar* Toolbar_Afbeeldingen = nullptr;
    QLabel* Label_Klaar = nullptr;

    // What is enabled and ticked, decided in one place from the session and
    // the toggles; every handler that can change it ends here.
    void updateActions();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Construction, by role (MainWindowBuild.cpp).
    void createActions();
    void createMenus();
    void createToolBars();
    void createWorkArea();
    void createStatusBar();
    void createBeyondMenus();
    void createTraceMenu();
    void createEditCommands();
    void createEdgeFollowCommands();
    void createCutoutCommands();
    void createOutlineCommands();
    void createWorkCommands();
    void createZoomCommands();
    void createKeyCommands();
    // The un-maximised size: every toolbar in sight.
    void fitRestoredSize();
    // Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z where no text field takes them: the
    // mode's own step, else the undo or redo command (MainWindowHelp.cpp).
    void undoKey(bool redo);
    void showModeHelp();
    QDialog* m_keysHelp = nullptr;
    void createSetCommands();
    void wireEvents();
    // The panel's list and the two tabs follow the outlines: names, roles,
    // counts, the current one (MainWindowOutlines.cpp).
    void showOutlines(bool all);
    void fitOutlinePanel();
    void showCurrentLists();
    QString outlineItemText(int index) const;
    // A row's eye and colour; the outlines drawn on the overlay.
    QIcon outlineItemIcon(int index) const;
    void showOutlineLayers();
    bool outlinePanelPress(QObject* watched, QEvent* event);
    bool m_eyePressed = false;

    // The work (MainWindowWork.cpp). The work as the window shows it, its
    // picture's relative path taken from the work file's folder.
    TWork captureWork(const QString& workFile) const;
    // Refuses a name that holds the work's picture or another kind of file.
    void saveWork(const QString& fileName);
    // The picture file the work is on; empty for a blank bitmap.
    QString workPicture() const;
    bool restoreWork(const TWork& work, const QString& workFile, bool recovered);
    QString findWorkPicture(const TWork& work, const QString& workFile);
    // Something in the work changed: the caption's mark, the autosave.
    void noteWorkChange();
    void showWorkCaption();
    // The work file the window's work is now (empty: none), read-only when
    // another window has it open.
    void setWorkFile(const QString& fileName);
    // Shows the kept works, newest first; the chosen one's file, or empty.
    QString chooseKeptWork();
    // The set's picture (MainWindowSet.cpp): its work handed to the writer
    // now (`wait`: and on disk before this returns); before the picture is
    // replaced by another command, so that its last changes are kept.
    void saveSetPicture(bool wait);
    // In a set, the picture's labels join the set's, and every outline of
    // one is shown in its colour there, the same on every picture.
    void showSetLabels();
    void setWorkChanged();
    void showSetRow(int index);
    void showDoneCount();
    // New, open and clear: the work they replace is kept first; new and
    // open begin a work without a file.
    void keepReplacedWork();
    void startNewWork();

    // The edit mode's pointer and keys (MainWindowPoints.cpp).
    void editPress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    void editMove(QPoint position);
    void editRelease();
    bool editKey(const QKeyEvent& event);
    void leaveEditMode();
    // The window follows the session in or out of the edit mode: the
    // toggle, the keys the view takes, the comma list's editing, the pointer.
    void followEditMode();
    void showHandles();
    void showPointTexts(int index);
    // The pointer over the picture says what a press would do there.
    void updatePointerShape(Qt::KeyboardModifiers modifiers);
    void restorePointerShape();

    // The edge-following mode's pointer, clicks and keys
    // (MainWindowEdgeFollow.cpp).
    void edgeFollowMove(QPoint position);
    void edgeFollowClick();
    bool edgeFollowKey(const QKeyEvent& event);
    void finishEdgeFollow(bool closed);
    // The path under way goes; the mode stays.
    void cancelEdgeFollow();
    void leaveEdgeFollow();
    void showEdgeFollow();
    // After an undo: the panel that told of a registered path forgets it
    // when that path is what was taken back.
    void edgeFollowUndone();

    // The cutting mode's pointer and keys (MainWindowCutout.cpp).
    void cutoutPress(Qt::MouseButton button, QPoint position);
    void cutoutMove(QPoint position);
    void cutoutRelease(Qt::MouseButton button, QPoint position);
    bool cutoutKey(const QKeyEvent& event);
    TPoint cutoutPixel(QPoint position) const;
    // Registers the outline when Enter asked for it and it is there.
    void finishCutout();
    // The cut goes; the mode stays.
    void cancelCutout();
    void leaveCutout();
    void showCutout();

    // After a command: the view, the panels and the commands follow what
    // the session says changed.
    void refresh(const TChanges& changes);
    void writeSizePanels();
    void writeOriginPanels();
    QPlainTextEdit* visibleList() const;

    // The file dialogs are made anew for each command, so that every one
    // starts with an empty name field; what a user expects to carry over
    // (the folder, the filter last chosen to open with) is kept here.
    QString askOpenPicture();
    // Where every file dialog starts (MainWindowFile.cpp): the folder of the
    // work or picture in use, else the last one a dialog was left in.
    QString startFolder() const;
    void startInFolder(QFileDialog& dialog) const;
    // "Recente bestanden": a picture opened, a work opened or saved.
    void createRecentFiles();
    void showRecentFiles();
    void noteRecentFile(const QString& fileName, bool work);
    // Another file to open (a work, outlines): in the folder last opened from.
    QString askOpenFile(const char* objectName, const QString& title, const QString& filter);
    // `extra`: a labelled field the dialog shows below its own; its choice
    // stays in its "chosen" property when the dialog is accepted.
    struct TExtraField {
        QString label;
        QComboBox* field;
    };
    QString askSaveName(const QString& title, int filterNumber, const QString& filter = QString(),
                        QString* chosenFilter = nullptr, TExtraField extra = {QString(), nullptr});
    void refreshPreview();

    std::unique_ptr<TRegistrationSession> m_session;
    // The set shown, when a folder is open; its own object (threads, timers).
    struct TSetState;
    TSetState* m_set = nullptr;
    std::unique_ptr<TWorkAutosave> m_autosave;
    QString m_workFile;           // the work file named by the last save or open
    bool m_workModified = false;  // changes since then
    bool m_workReadOnly = false;  // m_workFile is open in another window: saved only under another name
    bool m_restoringWork = false; // a work is being put in place: no change of the user's
    bool m_keptWorks = false;     // "Vorig werk terughalen" has a work to bring back
    QString m_openFilter;
    // Where a wheel zoom keeps its point: the viewport position, and the
    // bitmap point kept there.
    struct TZoomFocus {
        QPoint viewport;
        QPointF bitmap;
        QPoint scroll; // the scroll position the zoom left
    };
    std::optional<TZoomFocus> m_zoomFocus; // for the zoom under way
    std::optional<TZoomFocus> m_lastWheelZoom;
    // The zoom's steps and the entry a zoom below 100 % has in the picker
    // (MainWindowOptions.cpp).
    void zoomStep(int steps, QPoint viewportFocus);
    TZoomMapping zoomStepFrom(const TZoomMapping& zoom, int steps) const;
    void zoomToLevel(const TZoomMapping& zoom, const TZoomFocus& focus);
    void zoomReduced(const TZoomMapping& zoom, const TZoomFocus& focus);
    // Fits the picture at this zoom; the view's size changes then fit again.
    void zoomFit(const TZoomMapping& fit);
    void showZoomEntry();
    QPoint m_lastPointer; // the last pointer position over the overlay
    // A press on a point in the edit mode, until its release: it becomes a
    // drag once the pointer has gone the platform's drag distance.
    struct TEditPress {
        QPoint position;
        QPoint grab; // from the point's handle to where it was taken
        int index;
        bool dragging;
    };
    std::optional<TEditPress> m_editPress;
    // Whether the window shows the edit mode (its keys, the read-only list).
    bool m_editModeShown = false;
    // Whether the window shows the edge-following mode, and the path being
    // followed, from its first anchor to its end.
    bool m_following = false;
    std::unique_ptr<TEdgeFollow> m_follow;
    bool m_straight = false; // Shift is held: straight stretches
    uint64_t m_followRegistration = 0; // the registration the panel tells of
    // Whether the window shows the cutting mode; the mode itself (the box,
    // the strokes, the cut); the mark of a cut under way turning.
    bool m_cutting = false;
    std::unique_ptr<TCutoutMode> m_cut;
    QTimer* m_cutoutBusy = nullptr;
    int m_cutoutBusyStep = 0;
    // Keys typed while a mode is on reach it wherever the focus is, but in
    // a text field (eventFilter).
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool isTextField(const QWidget* widget) const;
};
