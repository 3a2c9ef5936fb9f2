// A folder of pictures as one set: "Map openen...", the panel Afbeeldingen
// listing its pictures with their states, moving to the next or previous
// picture (read ahead on a thread of its own, so it shows at once), each
// picture's work saved to its own file as it is left and a moment after
// every change, the done marks, and the whole set out as COCO, YOLO and
// labelme and in from them. What a set is, where its files go and how the
// formats are written is work/'s; this file shows it and asks.
#include "ui/Unit1.h"

#include "document/DisplayInfo.h"
#include "document/ZavikError.h"
#include "ui/ErrorBox.h"
#include "ui/MainWindowParts.h"
#include "ui/PictureView.h"
#include "ui/Pickers.h"
#include "ui/QuestionBox.h"
#include "ui/StatusBar.h"
#include "ui/Toolbar97.h"
#include "work/PictureSet.h"
#include "work/Prefetch.h"
#include "work/SetExchange.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QShortcut>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int MessagePanel = 7;
// A change is written when the user pauses this long, and at least this
// often while changes go on: kill -9 loses at most the last two seconds.
constexpr int QuietMs = 1000;
constexpr int LongestMs = 2000;
// The next picture is read this long after one is shown: after its paint,
// long before the user has looked at it.
constexpr int ReadAheadMs = 150;

QString StateText(const TPictureState& state, bool done)
{
    QString text;
    switch (state.kind) {
    case TPictureState::Unknown: text = QStringLiteral("…"); break;
    case TPictureState::NoWork: text = QStringLiteral("geen werk"); break;
    case TPictureState::Unreadable: text = QStringLiteral("werk onleesbaar"); break;
    case TPictureState::Work:
        text = state.outlines == 0 ? QStringLiteral("geen omtrekken")
                                   : QStringLiteral("%1 %2").arg(state.outlines).arg(state.outlines == 1 ? QStringLiteral("omtrek")
                                                                                                        : QStringLiteral("omtrekken"));
        break;
    }
    return done ? QStringLiteral("klaar, ") + text : text;
}

} // namespace

struct TForm1::TSetState : public QObject {
    explicit TSetState(QObject* parent) : QObject(parent)
    {
        writer.setMaxThreadCount(1); // the works written in the order handed over
        quiet.setSingleShot(true);
        longest.setSingleShot(true);
        quiet.setInterval(QuietMs);
        longest.setInterval(LongestMs);
        readAhead.setSingleShot(true);
        readAhead.setInterval(ReadAheadMs);
        connect(&readAhead, &QTimer::timeout, this, [this] { readAheadNow(); });
    }
    void readAheadNow()
    {
        if (!ahead.isEmpty())
            prefetch.want(ahead);
    }
    ~TSetState() override { writer.waitForDone(); }

    std::unique_ptr<TPictureSet> set;
    std::vector<TPictureState> states;
    int current = -1;
    int direction = 1;
    QString shown;                   // the picture file the session shows for the set
    std::shared_ptr<TWorkLock> lock; // of the shown picture's work
    QString lockFile;                // the work it locks
    TPrefetch prefetch;
    TSetScanner scanner;
    QThreadPool writer;
    QTimer quiet;
    QTimer longest;
    QString ahead; // the picture to read ahead
    QTimer readAhead;
    // Works handed to the writer and not yet written, or whose lock it has
    // still to let go: a picture shown again at once is read only after.
    QHash<QString, int> pending;
    void done(const QString& workFile)
    {
        if (--pending[workFile] <= 0)
            pending.remove(workFile);
    }
    // The lock let go once the writes handed over before are done.
    void releaseLock()
    {
        if (!lock)
            return;
        ++pending[lockFile];
        // Held through one shared slot: the pool keeps copies of the job
        // until after it ran, and the lock must go while it runs.
        auto held = std::make_shared<std::shared_ptr<TWorkLock>>(std::move(lock));
        writer.start([this, held, file = lockFile] {
            held->reset();
            QMetaObject::invokeMethod(this, [this, file] { done(file); }, Qt::QueuedConnection);
        });
        lock.reset();
    }
};

void TForm1::createSetCommands()
{
    Mapopenen1 = MakeAction(this, "Mapopenen1", QStringLiteral("Map openen..."),
                            QStringLiteral("Map openen: alle afbeeldingen van een map, elk met haar eigen werk"), TGlyph::OpenFolder);
    Mapexporteren1 = new QMenu(QStringLiteral("Map exporteren als"), this);
    Mapexporteren1->setObjectName(QStringLiteral("Mapexporteren1"));
    const std::pair<TSetFormat, const char*> formats[] = {
        {TSetFormat::Coco, "COCO (één bestand) ..."}, {TSetFormat::Yolo, "YOLO (labels/ en data.yaml)"}, {TSetFormat::Labelme, "labelme (naast elke afbeelding)"}};
    for (const auto& [format, caption] : formats) {
        QAction* action = Mapexporteren1->addAction(QString::fromUtf8(caption));
        action->setObjectName(QStringLiteral("Mapexporteren_%1")
                                  .arg(format == TSetFormat::Coco ? QStringLiteral("coco")
                                                                  : format == TSetFormat::Yolo ? QStringLiteral("yolo") : QStringLiteral("labelme")));
        connect(action, &QAction::triggered, this, [this, f = int(format)] { RunGuarded([&] { exportSet(f); }); });
    }
    Mapimporteren1 = new QAction(QStringLiteral("Map importeren..."), this);
    Mapimporteren1->setObjectName(QStringLiteral("Mapimporteren1"));
    Mapimporteren1->setToolTip(QStringLiteral("Omtrekken uit een COCO-bestand, een YOLO-map of labelme-bestanden in de werken van de map"));
    // Alt and the arrows: no specified command and no mode takes them, and
    // text fields leave them alone.
    const QKeySequence nextKey(Qt::ALT | Qt::Key_Right);
    const QKeySequence previousKey(Qt::ALT | Qt::Key_Left);
    Volgendeafbeelding1 = MakeAction(this, "Volgendeafbeelding1",
                                     QStringLiteral("Volgende afbeelding\t") + nextKey.toString(QKeySequence::NativeText),
                                     QStringLiteral("Volgende afbeelding (%1)").arg(nextKey.toString(QKeySequence::NativeText)),
                                     TGlyph::NextPicture);
    Vorigeafbeelding1 = MakeAction(this, "Vorigeafbeelding1",
                                   QStringLiteral("Vorige afbeelding\t") + previousKey.toString(QKeySequence::NativeText),
                                   QStringLiteral("Vorige afbeelding (%1)").arg(previousKey.toString(QKeySequence::NativeText)),
                                   TGlyph::PreviousPicture);
    Klaar1 = MakeAction(this, "Klaar1", QStringLiteral("Klaar"), QStringLiteral("Klaar: deze afbeelding is af"), TGlyph::PictureDone);
    Klaar1->setCheckable(true);
    auto* next = new QShortcut(nextKey, this);
    next->setObjectName(QStringLiteral("VolgendeafbeeldingKey"));
    connect(next, &QShortcut::activated, Volgendeafbeelding1, &QAction::trigger);
    auto* previous = new QShortcut(previousKey, this);
    previous->setObjectName(QStringLiteral("VorigeafbeeldingKey"));
    connect(previous, &QShortcut::activated, Vorigeafbeelding1, &QAction::trigger);

    Bestand1->addSeparator();
    Bestand1->addAction(Mapopenen1);
    Bestand1->addMenu(Mapexporteren1);
    Bestand1->addAction(Mapimporteren1);
    for (QAction* a : {Vorigeafbeelding1, Volgendeafbeelding1, Klaar1})
        Bestand1->addAction(a);
    SpeedButton_Mapopenen = AddSpeedButton(Toolbar97_Standaard, Mapopenen1, "SpeedButton_Mapopenen");

    // The panel: its buttons, the filter, the list of pictures.
    DockAfbeeldingen = new QDockWidget(QStringLiteral("Afbeeldingen"), DockHost);
    DockAfbeeldingen->setObjectName(QStringLiteral("DockAfbeeldingen"));
    DockAfbeeldingen->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* panel = new QWidget(DockAfbeeldingen);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    Toolbar_Afbeeldingen = new QToolBar(panel);
    Toolbar_Afbeeldingen->setObjectName(QStringLiteral("Toolbar_Afbeeldingen"));
    AddSpeedButton(Toolbar_Afbeeldingen, Vorigeafbeelding1, "SpeedButton_Vorigeafbeelding");
    AddSpeedButton(Toolbar_Afbeeldingen, Volgendeafbeelding1, "SpeedButton_Volgendeafbeelding");
    AddSpeedButton(Toolbar_Afbeeldingen, Klaar1, "SpeedButton_Klaar");
    layout->addWidget(Toolbar_Afbeeldingen);
    Edit_Afbeeldingenfilter = new QLineEdit(panel);
    Edit_Afbeeldingenfilter->setObjectName(QStringLiteral("Edit_Afbeeldingenfilter"));
    Edit_Afbeeldingenfilter->setPlaceholderText(QStringLiteral("Filter op naam"));
    Edit_Afbeeldingenfilter->setClearButtonEnabled(true);
    layout->addWidget(Edit_Afbeeldingenfilter);
    ListBox_Afbeeldingen = new QListWidget(panel);
    ListBox_Afbeeldingen->setObjectName(QStringLiteral("ListBox_Afbeeldingen"));
    ListBox_Afbeeldingen->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox_Afbeeldingen->setUniformItemSizes(true); // 10,000 rows laid out as one
    layout->addWidget(ListBox_Afbeeldingen);
    DockAfbeeldingen->setWidget(panel);
    // On the left: the outlines' panel has the right.
    DockHost->addDockWidget(Qt::LeftDockWidgetArea, DockAfbeeldingen);
    DockAfbeeldingen->hide();
    Label_Klaar = new QLabel(StatusBar1);
    Label_Klaar->setObjectName(QStringLiteral("Label_Klaar"));
    StatusBar1->addPermanentWidget(Label_Klaar);
    Label_Klaar->hide();

    const auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { RunGuarded([&] { (this->*handler)(); }); };
    };
    connect(Mapopenen1, &QAction::triggered, this, guarded(&TForm1::MapopenenClick));
    connect(Mapimporteren1, &QAction::triggered, this, guarded(&TForm1::MapimporterenClick));
    connect(Volgendeafbeelding1, &QAction::triggered, this, guarded(&TForm1::VolgendeafbeeldingClick));
    connect(Vorigeafbeelding1, &QAction::triggered, this, guarded(&TForm1::VorigeafbeeldingClick));
    connect(Klaar1, &QAction::triggered, this, guarded(&TForm1::KlaarClick));
    connect(ListBox_Afbeeldingen, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { RunGuarded([&] { showSetPicture(ListBox_Afbeeldingen->row(item)); }); });
    connect(ListBox_Afbeeldingen, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { RunGuarded([&] { showSetPicture(ListBox_Afbeeldingen->row(item)); }); });
    connect(Edit_Afbeeldingenfilter, &QLineEdit::textChanged, this, [this](const QString& filter) {
        for (int row = 0; row < ListBox_Afbeeldingen->count(); ++row)
            ListBox_Afbeeldingen->item(row)->setHidden(
                !filter.isEmpty() && !m_set->set->pictures()[row].contains(filter, Qt::CaseInsensitive));
    });
    for (QAction* a : {Mapimporteren1, Volgendeafbeelding1, Vorigeafbeelding1, Klaar1})
        a->setEnabled(false);
    Mapexporteren1->setEnabled(false);
}

void TForm1::showSetLabels()
{
    QHash<QString, QRgb> colours;
    if (inSet()) {
        QStringList labels;
        for (int o = 0; o < m_session->outlineCount(); ++o)
            labels << m_session->outlineAt(o).label();
        try {
            m_set->set->addLabels(labels);
        } catch (const ZavikError&) {
            // A set file that cannot be written now: the labels it has keep
            // their colours, the new ones are shown in the palette's.
        }
        for (const TSetLabel& l : m_set->set->file().labels)
            colours.insert(l.name, l.color);
    }
    m_session->setLabelColours(std::move(colours));
}

bool TForm1::inSet() const
{
    // Another command may have put another picture in place: the set's
    // picture is left then, and the set's commands go on from it.
    // (A new bitmap keeps the document's file name: it is no file's picture.)
    return m_set && m_set->current >= 0 && !state().BlankBitmap && m_session->document().fileName() == m_set->shown;
}

const TPictureSet* TForm1::pictureSet() const
{
    return m_set ? m_set->set.get() : nullptr;
}

int TForm1::setPicture() const
{
    return m_set ? m_set->current : -1;
}

bool TForm1::setPictureWritable() const
{
    return inSet() && m_set->lock && m_set->lock->held();
}

void TForm1::MapopenenClick()
{
    // In the set open, else where the user works; the folder's own parent,
    // so that the folder is there to choose again.
    const QString start = m_set ? QFileInfo(m_set->set->folder()).absolutePath() : startFolder();
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Map openen"), start);
    if (!folder.isEmpty())
        openSet(folder);
}

void TForm1::openSet(const QString& folder)
{
    // Read and listed first: a damaged set file changes nothing.
    auto set = std::make_unique<TPictureSet>(folder);
    // The picture shown now is left as any picture is.
    saveSetPicture(true);
    leaveEditMode();
    leaveEdgeFollow();
    leaveCutout();
    if (!m_set) {
        m_set = new TSetState(this);
        connect(&m_set->quiet, &QTimer::timeout, this, [this] { saveSetPicture(false); });
        connect(&m_set->longest, &QTimer::timeout, this, [this] { saveSetPicture(false); });
        connect(&m_set->scanner, &TSetScanner::stateRead, this, [this](int index, const TPictureState& state) {
            if (index >= int(m_set->states.size()))
                return;
            m_set->states[size_t(index)] = state;
            showSetRow(index);
        });
    }
    m_set->prefetch.drop();
    m_set->lock.reset();
    m_set->current = -1;
    m_set->shown.clear();
    m_set->set = std::move(set);
    m_set->states.assign(size_t(m_set->set->count()), TPictureState());

    const TPictureSet& s = *m_set->set;
    ListBox_Afbeeldingen->setUpdatesEnabled(false);
    ListBox_Afbeeldingen->clear();
    QStringList rows;
    rows.reserve(s.count());
    for (int i = 0; i < s.count(); ++i)
        rows << s.pictures()[i] + QStringLiteral("  —  ") + StateText(TPictureState(), s.isDone(i));
    ListBox_Afbeeldingen->addItems(rows);
    ListBox_Afbeeldingen->setUpdatesEnabled(true);
    Edit_Afbeeldingenfilter->clear();
    DockAfbeeldingen->setWindowTitle(QStringLiteral("Afbeeldingen — %1").arg(QFileInfo(s.folder()).fileName()));
    DockAfbeeldingen->show();
    Label_Klaar->show();
    // The states are read on the scanner's thread, in the order shown.
    std::vector<int> all(size_t(s.count()));
    for (int i = 0; i < s.count(); ++i)
        all[size_t(i)] = i;
    m_set->scanner.scan(s, all);
    for (QAction* a : {Mapimporteren1, Volgendeafbeelding1, Vorigeafbeelding1, Klaar1})
        a->setEnabled(true);
    Mapexporteren1->setEnabled(true);
    showDoneCount();
    if (s.count() == 0) {
        StatusBar1->setPanelText(MessagePanel, QStringLiteral("Deze map heeft geen afbeeldingen die Zavik opent"));
        return;
    }
    showSetPicture(std::max(0, s.lastShown()));
}

void TForm1::showSetRow(int index)
{
    if (!m_set || index < 0 || index >= ListBox_Afbeeldingen->count())
        return;
    QString text = m_set->set->pictures()[index] + QStringLiteral("  —  ")
        + StateText(m_set->states[size_t(index)], m_set->set->isDone(index));
    if (index == m_set->current && m_set->lock && !m_set->lock->held())
        text += QStringLiteral(" (open in een ander venster)");
    ListBox_Afbeeldingen->item(index)->setText(text);
}

void TForm1::showDoneCount()
{
    if (!m_set)
        return;
    Label_Klaar->setText(QStringLiteral("%1 van %2 klaar").arg(m_set->set->doneCount()).arg(m_set->set->count()));
}

void TForm1::setWorkChanged()
{
    if (!inSet())
        return;
    m_set->quiet.start();
    if (!m_set->longest.isActive())
        m_set->longest.start();
}

void TForm1::saveSetPicture(bool wait)
{
    if (!m_set)
        return;
    m_set->quiet.stop();
    m_set->longest.stop();
    if (m_set->current >= 0 && !inSet()) {
        // Another command put another picture in place: the set's picture
        // is left (its last changes were handed over before that command).
        // Once its lock is let go, the same picture brought back by another
        // command (opened, a kept work) is the window's, autosaved; only
        // the set's own commands show it as the set's again.
        m_set->releaseLock();
        m_set->shown.clear();
    }
    if (inSet() && m_set->lock && m_set->lock->held()) {
        const int index = m_set->current;
        const QString workFile = m_set->set->workPath(index);
        const QString picture = m_set->shown;
        const TWork work = captureWork(workFile);
        const bool content = work.hasContent();
        auto done = std::make_shared<QString>();
        m_set->writer.start([work, workFile, picture, content, done] {
            try {
                if (content)
                    WriteWorkFile(workFile, work, picture);
                else if (QFile::exists(workFile))
                    QFile::remove(workFile);
            } catch (const ZavikError& e) {
                *done = e.message();
            } catch (const std::bad_alloc&) {
                *done = QStringLiteral("Out of memory");
            }
        });
        // What the list says follows what was handed over.
        TPictureState& state = m_set->states[size_t(index)];
        state.kind = content ? TPictureState::Work : TPictureState::NoWork;
        state.outlines = 0;
        for (const TWorkOutline& o : work.outlines)
            state.outlines += o.points.empty() ? 0 : 1;
        state.points = work.pointCount();
        showSetRow(index);
        ++m_set->pending[workFile];
        m_set->writer.start([this, done, workFile, set = m_set] {
            QMetaObject::invokeMethod(
                set, [this, done, workFile] {
                    m_set->done(workFile);
                    if (!done->isEmpty())
                        StatusBar1->setPanelText(MessagePanel, QStringLiteral("Het werk kon niet worden opgeslagen (%1)").arg(*done));
                    else if (!m_set->quiet.isActive() && !m_set->longest.isActive() && m_workModified) {
                        m_workModified = false;
                        showWorkCaption();
                    }
                },
                Qt::QueuedConnection);
        });
    }
    if (wait)
        waitForSetWrites();
}

void TForm1::waitForSetWrites()
{
    if (!m_set)
        return;
    m_set->writer.waitForDone();
    QCoreApplication::sendPostedEvents(m_set);
}

void TForm1::waitForSetPrefetch()
{
    if (!m_set)
        return;
    if (m_set->readAhead.isActive()) {
        m_set->readAhead.stop();
        m_set->readAheadNow();
    }
    m_set->prefetch.waitIdle();
}

void TForm1::showSetPicture(int index)
{
    if (!m_set || index < 0 || index >= m_set->set->count())
        return;
    if (index == m_set->current && inSet()) {
        showSetRow(index);
        return;
    }
    const TPictureSet& s = *m_set->set;
    const QString picture = s.picturePath(index);
    const QString workFile = s.workPath(index);
    // Everything read before anything changes: a picture or a work that
    // cannot be read leaves the one shown as it is.
    std::optional<TPictureRead> read = m_set->prefetch.take(picture);
    if (!read)
        read = ReadPictureNow(picture, DisplayShowsPalette());
    QString note;
    TWork work;
    if (m_set->pending.value(workFile) > 0)
        waitForSetWrites();
    // The work's lock: this window's own still when it comes back to the
    // picture it left for another command's.
    std::shared_ptr<TWorkLock> lock =
        m_set->lock && m_set->lockFile == workFile ? m_set->lock : std::make_shared<TWorkLock>(workFile);
    if (QFile::exists(workFile)) {
        try {
            work = ReadWorkFile(workFile);
            if (work.stamp.known() && !(work.stamp == read->stamp))
                note = QStringLiteral("De afbeelding is veranderd sinds haar werk is opgeslagen; de lijnen staan op de afbeelding zoals zij nu is");
        } catch (const ZavikError& e) {
            // A damaged work is never written over: the picture is shown
            // without it, and nothing of what is done here is saved.
            lock.reset();
            note = QStringLiteral("Het werk van deze afbeelding is onleesbaar en blijft zoals het is (%1)").arg(e.message());
            work = TWork();
        }
    }
    if (work.outlines.empty()) {
        work = TWork();
        work.blank = false;
        work.width = read->bitmap.width();
        work.height = read->bitmap.height();
        TWorkOutline empty;
        empty.name = QStringLiteral("Punten");
        work.outlines.push_back(empty);
    }
    if (lock && !lock->held())
        note = QStringLiteral("Het werk van deze afbeelding is open in een ander venster: wat u hier doet wordt niet opgeslagen");

    // The picture left: its work handed to the writer, its lock let go
    // once that is written.
    saveSetPicture(false);
    leaveEditMode();
    leaveEdgeFollow();
    leaveCutout();
    // The zoom stays from picture to picture (a set's photos are mostly of
    // one size: one seen whole, the next is too).
    const TZoomMapping zoom = m_session->zoomMapping();
    {
        m_restoringWork = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{m_restoringWork};
        refresh(m_session->restoreWork(std::move(read->bitmap), picture, read->stamp, work));
        // The choices for the next click stay the window's, from picture to
        // picture, as the zoom does.
        m_session->setSnapping(Aanpuntenvastklikken1->isChecked());
        if (!(m_session->zoomMapping() == zoom))
            zoomToLevel(zoom, TZoomFocus{ScrollBox1->visiblePictureCentre(), QPointF(0, 0), {}});
        Memo2Change();
    }
    if (m_set->lock != lock)
        m_set->releaseLock();
    m_set->direction = index >= m_set->current ? 1 : -1;
    m_set->current = index;
    m_set->shown = picture;
    m_set->lock = lock; // none: a damaged work, never written over
    m_set->lockFile = workFile;
    // The work file is the window's work too (Ctrl+S writes it), and
    // another window that opened it by "Werk openen" has it as its own.
    setWorkFile(setPictureWritable() ? workFile : QString());
    if (setPictureWritable() && m_workReadOnly) {
        m_set->releaseLock();
        setWorkFile(QString());
        note = QStringLiteral("Het werk van deze afbeelding is open in een ander venster: wat u hier doet wordt niet opgeslagen");
    }
    m_workModified = false;
    showWorkCaption();
    m_set->set->setLastShown(index);

    ListBox_Afbeeldingen->setCurrentRow(index);
    ListBox_Afbeeldingen->scrollToItem(ListBox_Afbeeldingen->item(index));
    Klaar1->setChecked(s.isDone(index));
    showSetRow(index);
    // The picture is the set's only now: its outlines in the set's colours.
    showSetLabels();
    showOutlines(true);
    showOutlineLayers();
    StatusBar1->setPanelText(MessagePanel, note.isEmpty() ? QStringLiteral("Afbeelding %1 van %2: %3").arg(index + 1).arg(s.count()).arg(s.pictures()[index])
                                                          : note);
    updateActions();
    // The next one in the direction last moved, read while this one is
    // worked on: begun once this one is painted, so the two never share the
    // processor and the memory's bandwidth.
    m_set->ahead.clear();
    for (int i = index + m_set->direction; i >= 0 && i < s.count(); i += m_set->direction)
        if (!ListBox_Afbeeldingen->item(i)->isHidden()) {
            m_set->ahead = s.picturePath(i);
            break;
        }
    m_set->readAhead.start();
}

namespace {

// The row after `from` in the direction that the filter leaves shown; -1
// at the end.
int NextShownRow(const QListWidget* list, int from, int direction)
{
    for (int row = from + direction; row >= 0 && row < list->count(); row += direction)
        if (!list->item(row)->isHidden())
            return row;
    return -1;
}

} // namespace

void TForm1::VolgendeafbeeldingClick()
{
    if (!m_set)
        return;
    const int row = NextShownRow(ListBox_Afbeeldingen, m_set->current, 1);
    if (row < 0) {
        StatusBar1->setPanelText(MessagePanel, QStringLiteral("Dit is de laatste afbeelding; er is geen volgende"));
        return;
    }
    showSetPicture(row);
}

void TForm1::VorigeafbeeldingClick()
{
    if (!m_set)
        return;
    const int row = m_set->current < 0 ? -1 : NextShownRow(ListBox_Afbeeldingen, m_set->current, -1);
    if (row < 0) {
        StatusBar1->setPanelText(MessagePanel, QStringLiteral("Dit is de eerste afbeelding; er is geen vorige"));
        return;
    }
    showSetPicture(row);
}

void TForm1::KlaarClick()
{
    if (!inSet()) {
        Klaar1->setChecked(false);
        return;
    }
    const bool done = Klaar1->isChecked();
    try {
        m_set->set->setDone(m_set->current, done);
    } catch (...) {
        Klaar1->setChecked(!done);
        throw;
    }
    showSetRow(m_set->current);
    showDoneCount();
}

void TForm1::exportSet(int format)
{
    if (!m_set)
        return;
    saveSetPicture(true);
    TSetExportOptions options;
    options.format = TSetFormat(format);
    if (options.format == TSetFormat::Coco) {
        options.out = askSaveName(QStringLiteral("Map exporteren als COCO"), 1, QStringLiteral("COCO-JSON|*.json|Alle bestanden|*.*"));
        if (options.out.isEmpty())
            return;
        if (QFileInfo(options.out).suffix().isEmpty())
            options.out += QLatin1String(".json");
        CheckCocoTarget(options.out);
        if (QFileInfo::exists(options.out)
            && !AskQuestion(this,
                            QStringLiteral("Het COCO-bestand \"%1\" bestaat al.\n\nWilt u het vervangen?").arg(QDir::toNativeSeparators(options.out)),
                            QStringLiteral("Vervangen"), QStringLiteral("Annuleren")))
            return;
    }
    const TSetSummary summary = ExportSet(*m_set->set, options);
    const QString where = options.format == TSetFormat::Coco ? QDir::toNativeSeparators(options.out)
        : summary.written.isEmpty()                          ? QString()
                                                             : QDir::toNativeSeparators(QFileInfo(summary.written.constLast()).absolutePath());
    AskChoice(this, QStringLiteral("Map geëxporteerd%1: %2").arg(where.isEmpty() ? QString() : QStringLiteral(" naar ") + where, summary.text()),
              {QStringLiteral("OK")});
}

void TForm1::MapimporterenClick()
{
    if (!m_set)
        return;
    QString source = askOpenFile("ImportSetDialog1", QStringLiteral("Map importeren"),
                                 QStringLiteral("COCO, YOLO's data.yaml, labelme|*.json;*.yaml;*.yml;*.txt|Alle bestanden|*.*"));
    if (source.isEmpty())
        return;
    // A labelme file or a YOLO label file stands for the folder it lies in.
    const QFileInfo info(source);
    if (info.suffix() == QLatin1String("txt")) {
        source = info.absolutePath();
    } else if (info.suffix() == QLatin1String("json")) {
        QFile file(source);
        if (file.open(QIODevice::ReadOnly) && file.read(1 << 20).contains("\"shapes\""))
            source = info.absolutePath();
    }
    // The picture shown is written and let go, its lock and the note that
    // names it as this window's work, so that its work comes in too.
    saveSetPicture(true);
    const int shown = m_set->current;
    if (inSet())
        setWorkFile(QString());
    m_set->lock.reset();
    m_set->current = -1;
    const auto ask = [this](int pictures) {
        const int answer = AskChoice(
            this,
            QStringLiteral("%1 %2 van de map %3 al werk. Wat doet het importeren daarmee?")
                .arg(pictures)
                .arg(pictures == 1 ? QStringLiteral("afbeelding") : QStringLiteral("afbeeldingen"))
                .arg(pictures == 1 ? QStringLiteral("heeft") : QStringLiteral("hebben")),
            {QStringLiteral("Toevoegen"), QStringLiteral("Vervangen"), QStringLiteral("Stoppen")});
        return answer == 0 ? TSetClash::Add : answer == 1 ? TSetClash::Replace : TSetClash::Stop;
    };
    TSetSummary summary;
    try {
        summary = ImportSet(*m_set->set, source, ask, TImportPen{pickersPen(), Lijn1->isChecked()});
    } catch (...) {
        showSetPicture(shown);
        throw;
    }
    // The states read again; the picture shown again with what came in.
    std::vector<int> all(size_t(m_set->set->count()));
    for (int i = 0; i < m_set->set->count(); ++i)
        all[size_t(i)] = i;
    m_set->scanner.scan(*m_set->set, all);
    m_set->shown.clear();
    showSetPicture(shown);
    AskChoice(this, QStringLiteral("Map geïmporteerd: %1").arg(summary.text()), {QStringLiteral("OK")});
}
