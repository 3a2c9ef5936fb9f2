// The work as a whole: saving it to a work file and opening it again, the
// window's autosave and the recovery of a work whose program ended without
// closing, the works that "Wissen", "Nieuw" and an open replaced, and the
// caption that says when the work has changes not yet saved. What a work
// file holds and how it is checked is registration/'s; this file asks the
// user and puts the answers together.
#include "ui/Unit1.h"

#include "document/PictureFile.h"
#include "document/SafeFile.h"
#include "document/ZavikError.h"
#include "ui/ErrorBox.h"
#include "ui/MainWindowParts.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/QuestionBox.h"
#include "ui/SpinEdit.h"
#include "ui/Toolbar97.h"
#include "ui/StatusBar.h"
#include "work/WorkAutosave.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString Title = QStringLiteral("Zavik 1.5 : Coördinaten registreren");
constexpr int MessagePanel = 7; // the last, where the modes tell what they did
// Labels and patterns alternate between the bars; the open and the save dialog share this one
// filter.
const QString WorkFilter = QStringLiteral("Zavik-werk|*.zavik|Alle bestanden|*.*");

} // namespace

// Makes the actions first, because the shortcuts, menus, speed buttons and connections below all
// refer to them. The autosave comes last, and until it exists noteWorkChange returns without doing
// anything, so changes made while the window is still being built are not counted as changes of a
// work.
void TForm1::createWorkCommands()
{
    // Each key is named once and used twice: as text behind the tab in the menu item, and in the
    // QShortcut that triggers the action. Giving the action the same shortcut as well would make
    // the key ambiguous to Qt, and then neither would run.
    const QKeySequence saveKey(Qt::CTRL | Qt::Key_S);
    const QKeySequence openKey(Qt::CTRL | Qt::Key_O);
    Werkopenen1 = MakeAction(this, "Werkopenen1", QStringLiteral("Werk openen...\t") + openKey.toString(QKeySequence::NativeText),
                             QStringLiteral("Werk openen"), TGlyph::OpenWork);
    Werkopslaan1 = MakeAction(this, "Werkopslaan1", QStringLiteral("Werk opslaan\t") + saveKey.toString(QKeySequence::NativeText),
                              QStringLiteral("Werk opslaan"), TGlyph::SaveWork);
    Werkopslaanals1 = new QAction(QStringLiteral("Werk opslaan als..."), this);
    Werkopslaanals1->setObjectName(QStringLiteral("Werkopslaanals1"));
    Vorigwerkterughalen1 = new QAction(QStringLiteral("Vorig werk terughalen"), this);
    Vorigwerkterughalen1->setObjectName(QStringLiteral("Vorigwerkterughalen1"));
    Vorigwerkterughalen1->setToolTip(QStringLiteral("Haalt het werk terug dat Wissen, Nieuw of Openen verving"));
    // The keys are the window's own, as the outline step keys are.
    auto* save = new QShortcut(saveKey, this);
    save->setObjectName(QStringLiteral("WerkopslaanKey"));
    connect(save, &QShortcut::activated, Werkopslaan1, &QAction::trigger);
    auto* open = new QShortcut(openKey, this);
    open->setObjectName(QStringLiteral("WerkopenenKey"));
    connect(open, &QShortcut::activated, Werkopenen1, &QAction::trigger);

    // After the menus' own items, as everything Zavik adds.
    Bestand1->addSeparator();
    Bestand1->addAction(Werkopenen1);
    Bestand1->addAction(Werkopslaan1);
    Bestand1->addAction(Werkopslaanals1);
    Bewerken1->addSeparator();
    Bewerken1->addAction(Vorigwerkterughalen1);
    Toolbar97_Standaard->addSeparator()->setObjectName(QStringLiteral("ToolbarSepWerk"));
    SpeedButton_WerkOpenen = AddSpeedButton(Toolbar97_Standaard, Werkopenen1, "SpeedButton_WerkOpenen");
    SpeedButton_WerkOpslaan = AddSpeedButton(Toolbar97_Standaard, Werkopslaan1, "SpeedButton_WerkOpslaan");

    // Turns a member function into a slot that runs it through RunGuarded, the way out for the
    // ZavikError that saveWork throws and does not catch itself. The returned lambda outlives this
    // call, so it copies the handler pointer; a reference to the parameter would dangle by the
    // time of the click.
    const auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { RunGuarded([&] { (this->*handler)(); }); };
    };
    connect(Werkopenen1, &QAction::triggered, this, guarded(&TForm1::WerkopenenClick));
    connect(Werkopslaan1, &QAction::triggered, this, guarded(&TForm1::WerkopslaanClick));
    connect(Werkopslaanals1, &QAction::triggered, this, guarded(&TForm1::WerkopslaanalsClick));
    connect(Vorigwerkterughalen1, &QAction::triggered, this, guarded(&TForm1::VorigwerkterughalenClick));

    // A set's picture is saved to its own work file instead (MainWindowSet.cpp).
    m_autosave = std::make_unique<TWorkAutosave>([this] { return inSet() ? TWork() : captureWork(QString()); });
    // A failed autosave is told in the status bar, so it does not interrupt the drawing with a
    // dialog. The part about the earlier autosave is added only if its file is really on disk at
    // that moment; otherwise %2 becomes empty text.
    connect(m_autosave.get(), &TWorkAutosave::failed, this, [this](const QString& message) {
        const QString file = m_autosave->fileName();
        StatusBar1->setPanelText(MessagePanel,
                                 QStringLiteral("Automatisch opslaan mislukt (%1)%2")
                                     .arg(message, !file.isEmpty() && QFile::exists(file)
                                                       ? QStringLiteral("; het vorige automatisch opgeslagen werk blijft")
                                                       : QString()));
    });
    // Remembers whether there is a work to take back, so the disk need not be asked each time. It
    // is set to true after a successful keep and asked anew once VorigwerkterughalenClick has
    // taken one out.
    m_keptWorks = TKeptWorks::any();
}

// Gathers the session's work and the window's choices into one value, without changing either. An
// empty workFile means a copy for the autosave or the kept works; a name means the work is about
// to be written to that file. restoreWork puts the same fields back, so a choice added here needs
// its counterpart there.
TWork TForm1::captureWork(const QString& workFile) const
{
    TWork work = m_session->captureWork();
    // An autosave or a kept work remembers the work file it is; a work file
    // is itself.
    const QString home = workFile.isEmpty() ? m_workFile : workFile;
    work.workFile = workFile.isEmpty() ? m_workFile : QString();
    if (!work.blank) {
        // The relative path is reckoned from the folder of the work file, so that the two can be
        // moved together. With the work in D:/a/w.zavik and the picture in D:/a/img/p.bmp it
        // becomes img/p.bmp. A work that has no file yet gets just p.bmp, and finding the picture
        // then rests on the absolute path. A blank work names no picture, so its paths are left
        // alone.
        const QString folder = home.isEmpty() ? QString() : QFileInfo(home).absolutePath();
        work.absolutePath = QFileInfo(work.absolutePath).absoluteFilePath();
        work.relativePath = folder.isEmpty() ? QFileInfo(work.absolutePath).fileName()
                                             : QDir(folder).relativeFilePath(work.absolutePath);
    }
    // A zoom below 100 % is none of the file's: the work opens again at 1:1.
    work.zoomIndex = m_session->zoomMapping().whole() ? ComboBox_Schaal->currentIndex() : 0;
    work.xOffset = SpinEdit3->value();
    work.yOffset = SpinEdit4->value();
    work.edgeRelative = Randen1->isChecked();
    work.cross = Kruis1->isChecked();
    work.lineMode = Lijn1->isChecked();
    work.snapping = Aanpuntenvastklikken1->isChecked();
    work.penColorIndex = ComboBox1->currentIndex();
    work.penWidthIndex = ComboBox2->currentIndex();
    return work;
}

// Called for a change to the work. The autosave hears of each one, but the caption is rewritten
// only at the first change after a save, an open or a new work, when m_workModified goes from
// false to true.
void TForm1::noteWorkChange()
{
    // While restoreWork fills the window, its refresh and the handlers it calls are no changes by
    // the user; without this test a work just opened could count as modified at once.
    if (m_restoringWork || !m_autosave)
        return;
    m_autosave->changed();
    setWorkChanged();
    if (!m_workModified) {
        m_workModified = true;
        showWorkCaption();
    }
}

void TForm1::showWorkCaption()
{
    if (m_workFile.isEmpty())
        SetCaption(u'*' + Title);
    else
        SetCaption(QStringLiteral("*%1%2%3 - %4")
                       .arg(m_workModified ? QStringLiteral("*") : QString(), QFileInfo(m_workFile).fileName(),
                            m_workReadOnly ? QStringLiteral(" (alleen lezen)") : QString(), Title));
}

// Makes fileName the work's own file, or none if it is empty, and decides anew whether this window
// may write to it. The name is made absolute, so a later change of the current folder does not
// alter which file is meant.
void TForm1::setWorkFile(const QString& fileName)
{
    m_workFile = fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath();
    // Open in another window already: this one only reads it, so that the
    // two never save over each other's work.
    m_workReadOnly = !m_workFile.isEmpty() && m_autosave->openElsewhere(m_workFile);
    // The autosave is given no work file when this window only reads it. m_workFile itself keeps
    // the name, so captureWork still records in an autosaved work which file it came from.
    m_autosave->setWorkFile(m_workReadOnly ? QString() : m_workFile);
    if (m_workReadOnly)
        StatusBar1->setPanelText(MessagePanel,
                                 QStringLiteral("Dit werk is al open in een ander venster: hier alleen lezen; "
                                                "Werk opslaan vraagt een nieuwe naam"));
}

// Starts a work without a file and without changes. It does not keep the old work:
// keepReplacedWork has to run before it, because captureWork takes the old file name from
// m_workFile, which is emptied here.
void TForm1::startNewWork()
{
    setWorkFile(QString());
    m_workModified = false;
    showWorkCaption();
    if (m_autosave)
        m_autosave->changed();
}

// To be called while the old work is still in the session and m_workFile still has its name. The
// set's picture is saved first, then the work is captured. A work without content is not kept, so
// an empty window adds no row to the list of works to take back.
void TForm1::keepReplacedWork()
{
    saveSetPicture(true);
    const TWork work = captureWork(QString());
    if (!work.hasContent())
        return;
    try {
        TKeptWorks::keep(work);
        m_keptWorks = true;
    } catch (const ZavikError& e) {
        // The command goes on; the user hears the work could not be kept.
        StatusBar1->setPanelText(MessagePanel, QStringLiteral("Het vorige werk kon niet bewaard worden (%1)").arg(e.message()));
    }
}

// Saves without asking only when there is a file this window may write to. A new work and one
// opened for reading both go by way of the dialog for a name.
void TForm1::WerkopslaanClick()
{
    if (m_workFile.isEmpty() || m_workReadOnly)
        WerkopslaanalsClick();
    else
        saveWork(m_workFile);
}

void TForm1::WerkopslaanalsClick()
{
    const QString typed = askSaveName(QStringLiteral("Werk opslaan"), 1, WorkFilter);
    if (typed.isEmpty())
        return;
    // Always a .zavik name, so that a picture's own name never takes a work.
    const QString fileName = WorkFileName(typed);
    // The checks and the question use the final name, not the typed one, since WorkFileName may
    // have altered it after the dialog closed. The question is put only where the target is an
    // existing work; answering "Annuleren" leaves everything as it was.
    CheckWorkTarget(fileName, workPicture());
    if (WorkTargetOf(fileName, workPicture()) == TWorkTarget::Work
        && !AskQuestion(this,
                        QStringLiteral("Het werk \"%1\" bestaat al.\n\nWilt u het vervangen?")
                            .arg(QDir::toNativeSeparators(fileName)),
                        QStringLiteral("Vervangen"), QStringLiteral("Annuleren")))
        return;
    saveWork(fileName);
}

// The file of the picture on show, handed to the checks on a save target so they can tell it from
// a work. Empty while the picture is a blank one, which has no file behind it.
QString TForm1::workPicture() const
{
    return m_session->state().BlankBitmap ? QString() : m_session->document().fileName();
}

// Writes the work and only then makes fileName the window's work file. If a check or the writing
// throws, the name, the modified mark and the caption stay as they were, so the work still counts
// as unsaved.
void TForm1::saveWork(const QString& fileName)
{
    // Ctrl+S too: the file may have been replaced since by another.
    CheckWorkTarget(fileName, workPicture());
    if (m_autosave->openElsewhere(fileName))
        throw ZavikError(QStringLiteral("Het werk \"%1\" is open in een ander venster; sla het op onder een andere naam")
                             .arg(QDir::toNativeSeparators(fileName)));
    // The whole work is built in memory before a file is touched. captureWork gets the new name,
    // not m_workFile, so that after "Werk opslaan als" into another folder the relative path to
    // the picture is reckoned from that folder.
    const QByteArray bytes = WriteWork(captureWork(fileName));
    SaveThroughTemporary(TFilePath(fileName),
                         [&](QIODevice& device) { WriteAll(device, bytes.constData(), bytes.size()); });
    setWorkFile(fileName);
    m_workModified = false;
    showWorkCaption();
    noteRecentFile(fileName, true);
}

// No question about unsaved changes is needed here: restoreWork puts the work being replaced among
// the kept works, from where "Vorig werk terughalen" brings it back.
void TForm1::WerkopenenClick()
{
    const QString fileName = askOpenFile("OpenWorkDialog1", QStringLiteral("Werk openen"), WorkFilter);
    if (!fileName.isEmpty())
        OpenWorkFile(fileName);
}

// Gives the absolute path of the work's picture, or lets the user look for it if it is in neither
// place. workFile serves only for its folder and need not exist. An empty result after "Stoppen"
// makes restoreWork give up before it has changed anything.
QString TForm1::findWorkPicture(const TWork& work, const QString& workFile)
{
    const QString folder = QFileInfo(workFile).absolutePath();
    // Moved together with the work first; then where it was.
    for (const QString& candidate : {work.relativePath.isEmpty() ? QString() : QDir(folder).filePath(work.relativePath),
                                     work.absolutePath}) {
        // isFile also turns down a folder that happens to bear the picture's name.
        if (!candidate.isEmpty() && QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    const QString name = QFileInfo(work.absolutePath.isEmpty() ? work.relativePath : work.absolutePath).fileName();
    // The places looked in, named: beside the work, where it was, or both.
    const QString where = work.absolutePath.isEmpty()
        ? QStringLiteral("niet op %1").arg(QDir::toNativeSeparators(QDir(folder).filePath(work.relativePath)))
        : work.relativePath.isEmpty() ? QStringLiteral("niet op %1").arg(QDir::toNativeSeparators(work.absolutePath))
                                      : QStringLiteral("niet naast het werk en niet op %1").arg(QDir::toNativeSeparators(work.absolutePath));
    if (!AskQuestion(this,
                     QStringLiteral("De afbeelding \"%1\" van dit werk is niet te vinden: %2.\n\n"
                                    "Wilt u haar zoeken?")
                         .arg(name, where),
                     QStringLiteral("Zoeken..."), QStringLiteral("Stoppen")))
        return QString();
    return askOpenPicture();
}

// Returns false if the user stopped at a question about the picture, and throws if the file cannot
// be read. In both cases the recent files are left alone, as the name is noted only after the work
// is really shown.
bool TForm1::OpenWorkFile(const QString& fileName)
{
    const TWork work = ReadWorkFile(fileName); // a bad file is one message; nothing changed
    if (!restoreWork(work, fileName, false))
        return false;
    noteRecentFile(fileName, true);
    return true;
}

// Replaces the work shown by the given one, for an open, a recovery and a kept work alike. What
// can be refused by the user or fail on the picture file comes first; from saveSetPicture on there
// are no more questions. recovered says that workFile is merely a copy: the work then goes back to
// the file named inside it and counts as modified.
bool TForm1::restoreWork(const TWork& work, const QString& workFile, bool recovered)
{
    TBitmap picture;
    QString pictureFile;
    TPictureStamp stamp;
    // A recovered work is the work file it was, and its picture lies as
    // seen from there.
    const QString home = recovered ? work.workFile : workFile;
    if (!work.blank) {
        // A recovered work that never had a file leaves home empty; the folder of the copy itself
        // then stands in, and the picture is normally found by its absolute path. A blank work
        // skips this block and passes an empty bitmap and file name on to the session.
        pictureFile = findWorkPicture(work, home.isEmpty() ? workFile : home);
        if (pictureFile.isEmpty())
            return false;
        picture = ::LoadPictureFile(pictureFile, TUnknownName::NoPicture);
        stamp = StampPictureFile(pictureFile);
        // A size that differs is reported before a stamp that differs, as it says more: a picture
        // now 800 x 600 for a work made at 1024 x 768 gets the text with both sizes. With equal
        // sizes the stamps decide, but only if the work holds a known one; without it nothing is
        // asked.
        const bool sizeDiffers = picture.width() != work.width || picture.height() != work.height;
        if (sizeDiffers || (work.stamp.known() && !(stamp == work.stamp))) {
            const QString what = sizeDiffers
                ? QStringLiteral("is nu %1 x %2 pixels, het werk is gemaakt op %3 x %4")
                      .arg(picture.width())
                      .arg(picture.height())
                      .arg(work.width)
                      .arg(work.height)
                : QStringLiteral("is veranderd sinds het werk is opgeslagen (misschien is zij opgeslagen met de lijnen erin)");
            if (!AskQuestion(this,
                             QStringLiteral("De afbeelding \"%1\" %2.\n\nDe lijnen worden opnieuw getekend op de afbeelding "
                                            "zoals zij nu is. Toch doorgaan?")
                                 .arg(QFileInfo(pictureFile).fileName(), what),
                             QStringLiteral("Doorgaan"), QStringLiteral("Stoppen")))
                return false;
        }
    }
    saveSetPicture(true);
    // Taken before the modes are left and the session gets the new work, and while m_workFile
    // still has the old name, so the copy knows its own file. It is kept further down, once the
    // session has accepted the new work; if that throws, the list of kept works does not change.
    const TWork replaced = captureWork(QString());
    leaveEditMode();
    leaveEdgeFollow();
    leaveCutout();
    {
        // From here to the end of the block noteWorkChange does nothing. Done resets the flag in
        // its destructor, so an exception halfway cannot leave it set, which would silence the
        // autosave and the modified mark for the rest of the session.
        m_restoringWork = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{m_restoringWork};
        refresh(m_session->restoreWork(std::move(picture), pictureFile, stamp, work));
        if (replaced.hasContent()) {
            try {
                TKeptWorks::keep(replaced);
                m_keptWorks = true;
            } catch (const ZavikError&) {
            }
        }
        // The view and the choices for the next click, as they were.
        SpinEdit3->setValue(work.xOffset);
        SpinEdit4->setValue(work.yOffset);
        writeOriginPanels();
        // The handlers are called outright after their controls are set, because Qt's controls
        // signal no change when given the value they already have, while the session and the view
        // must follow the restored work all the same.
        Randen1->setChecked(work.edgeRelative);
        Kruis1->setChecked(work.cross);
        SpeedButton_KruisClick();
        Lijn1->setChecked(work.lineMode);
        Aanpuntenvastklikken1->setChecked(work.snapping);
        m_session->setSnapping(work.snapping);
        ComboBox1->setCurrentIndex(work.penColorIndex);
        ComboBox1Change();
        ComboBox2->setCurrentIndex(work.penWidthIndex);
        ComboBox2Change();
        ComboBox_Schaal->setCurrentIndex(work.zoomIndex);
        ComboBox_SchaalChange();
        Memo2Change();
    }
    // After the block, so that the old name was still there for the copy above. A kept work that
    // came from D:/a/w.zavik gets that name back and "Werk opslaan" writes there again; one that
    // never had a file asks for a name.
    setWorkFile(home);
    // A recovered work may differ from what its work file holds, so it starts as modified; one
    // opened from its own file does not. The autosave is told outright below, as noteWorkChange
    // was silent during the restore.
    m_workModified = recovered;
    showWorkCaption();
    m_autosave->changed();
    updateActions();
    return true;
}

namespace {

// One row of a list of works: what it is, how much, when. A recovery names
// the work file where there is one; the kept works their picture, with the
// work file beside it.
QString WorkRow(const TWorkSummary& w, bool pictureFirst)
{
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    // With pictureFirst and a work file, the row begins like "foto.bmp (werk.zavik)"; otherwise
    // the summary's own name is enough. The counts choose singular or plural: "1 omtrek, 12
    // punten".
    const QString name = !pictureFirst || w.workFile.isEmpty()
        ? w.name()
        : QStringLiteral("%1 (%2)").arg(w.pictureName, QFileInfo(w.workFile).fileName());
    return QStringLiteral("%1 \u2014 %2 %3, %4 %5 \u2014 %6")
        .arg(name)
        .arg(w.outlines)
        .arg(w.outlines == 1 ? QStringLiteral("omtrek") : QStringLiteral("omtrekken"))
        .arg(w.points)
        .arg(w.points == 1 ? QStringLiteral("punt") : QStringLiteral("punten"))
        .arg(dutch.toString(w.saved, QStringLiteral("d MMMM yyyy HH:mm:ss")));
}

// A list of works, each row read whole.
QListWidget* WorkList(QDialog& dialog, const char* objectName, const std::vector<QString>& rows)
{
    // The dialog owns the list. Its first row is selected from the start, so accepting straight
    // away takes that one. Both callers pass at least one row.
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QLatin1String(objectName));
    for (const QString& row : rows)
        list->addItem(row);
    list->setCurrentRow(0);
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    // The widest row sets the width, up to 900 pixels: a row of 500 with a frame of 1 gives 500 +
    // 2 + 24 = 526, while one of 1200 stops at 900. The height allows for one to ten rows; a
    // longer list scrolls.
    list->setMinimumWidth(std::min(widest + 2 * list->frameWidth() + 24, 900));
    list->setMinimumHeight(list->sizeHintForRow(0) * int(std::min<size_t>(std::max<size_t>(rows.size(), 1), 10))
                           + 2 * list->frameWidth() + 8);
    return list;
}

QString MegaBytes(qint64 bytes)
{
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    // The shift binds before the comparison, so the limit is 1,048,576 bytes. From there on the
    // size is in megabytes with one decimal: 1,572,864 bytes reads "1,5 MB" with the Dutch comma.
    // Anything smaller is given in bytes.
    return bytes >= 1 << 20 ? dutch.toString(double(bytes) / (1 << 20), 'f', 1) + QStringLiteral(" MB")
                            : dutch.toString(bytes) + QStringLiteral(" bytes");
}

} // namespace

// Lets the user pick a kept work and returns its file name, or empty text if there are none or the
// dialog is cancelled. The rows are made in the order of kept, so the row number serves directly
// as its index; sorting the list widget would break that.
QString TForm1::chooseKeptWork()
{
    const std::vector<TWorkSummary> kept = TKeptWorks::list();
    if (kept.empty())
        return QString();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("VorigWerkDialog"));
    dialog.setWindowTitle(QStringLiteral("Vorig werk terughalen"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(QStringLiteral("Welk werk wilt u terughalen? Het werk dat nu open is, wordt op zijn beurt bewaard."),
                            &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    std::vector<QString> rows;
    for (const TWorkSummary& w : kept)
        rows.push_back(WorkRow(w, true));
    QListWidget* list = WorkList(dialog, "ListBox_VorigWerk", rows);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* back = buttons->addButton(QStringLiteral("Terughalen"), QDialogButtonBox::AcceptRole);
    back->setObjectName(QStringLiteral("Terughalen"));
    back->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Annuleren"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Annuleren"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // The row can be -1 when nothing is selected, and must not become an index.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return QString();
    return kept[size_t(list->currentRow())].fileName;
}

// Takes a kept work back into the window. It is read first, so an unreadable file throws before
// anything is renamed or replaced.
void TForm1::VorigwerkterughalenClick()
{
    const QString kept = chooseKeptWork();
    if (kept.isEmpty())
        return;
    const TWork work = ReadWorkFile(kept);
    // The work shown now is kept in turn (restoreWork keeps it), so this
    // command is itself taken back by using it again.
    const QString taken = kept + QLatin1String(".terug");
    // The file is set aside under another name while restoreWork adds the present work to the kept
    // ones. It gets its own name back if the user stops or an exception passes through, and is
    // removed only after the restore succeeded.
    QFile::rename(kept, taken);
    bool restored = false;
    try {
        restored = restoreWork(work, kept, true);
    } catch (...) {
        QFile::rename(taken, kept);
        throw;
    }
    if (restored) {
        QFile::remove(taken);
        m_autosave->changed();
    } else {
        QFile::rename(taken, kept);
    }
    // Asked from the disk again, since one work has left the store and another may have joined it;
    // updateActions comes after it so that it sees the new value.
    m_keptWorks = TKeptWorks::any();
    updateActions();
}

// Offers the works left behind by a program that ended without closing them, and names the
// autosaves that could not be read. With neither, no dialog appears. One work at most is restored
// or removed each time; the rest stay on disk.
void TForm1::offerRecovery()
{
    std::vector<TUnreadableWork> unreadable;
    std::vector<TOrphanWork> orphans = FindOrphanWorks(&unreadable);
    if (orphans.empty() && unreadable.empty())
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("WerkHerstellen"));
    dialog.setWindowTitle(QStringLiteral("Werk herstellen"));
    auto* layout = new QVBoxLayout(&dialog);
    // Stays null when there are only unreadable works, which is why the code after the dialog
    // returns on empty orphans before it uses the list.
    QListWidget* list = nullptr;
    if (!orphans.empty()) {
        auto* text = new QLabel(orphans.size() == 1
                                    ? QStringLiteral("Zavik is beëindigd zonder dit werk af te sluiten. Wilt u het herstellen?")
                                    : QStringLiteral("Zavik is beëindigd zonder dit werk af te sluiten. Welk werk wilt u herstellen?"),
                                &dialog);
        text->setWordWrap(true);
        layout->addWidget(text);
        std::vector<QString> rows;
        for (const TOrphanWork& o : orphans)
            rows.push_back(WorkRow(o, false));
        list = WorkList(dialog, "ListBox_Werken", rows);
        layout->addWidget(list);
    }
    if (!unreadable.empty()) {
        // Told once: set aside, they are never read again at a start.
        QStringList lines;
        for (const TUnreadableWork& u : unreadable)
            lines << QStringLiteral("%1 (%2): %3").arg(QDir::toNativeSeparators(u.fileName), MegaBytes(u.bytes), u.reason);
        auto* text = new QLabel(QStringLiteral("Onleesbaar automatisch opgeslagen werk, opzij gezet:\n") + lines.join(u'\n'), &dialog);
        text->setObjectName(QStringLiteral("Onleesbaar"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    // Later is 0 and Restore is 1, the values of QDialog's own Rejected and Accepted. Closing the
    // dialog with Escape or the cross therefore counts as "Later" and leaves the files in place.
    // Remove needs a value apart from these two.
    enum { Restore = 1, Later = 0, Remove = 2 };
    if (orphans.empty()) {
        QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        ok->setObjectName(QStringLiteral("OK"));
        connect(ok, &QPushButton::clicked, &dialog, [&] { dialog.done(Later); });
    } else {
        QPushButton* restore = buttons->addButton(QStringLiteral("Herstellen"), QDialogButtonBox::AcceptRole);
        restore->setObjectName(QStringLiteral("Herstellen"));
        QPushButton* later = buttons->addButton(QStringLiteral("Later"), QDialogButtonBox::RejectRole);
        later->setObjectName(QStringLiteral("Later"));
        QPushButton* remove = buttons->addButton(QStringLiteral("Verwijderen"), QDialogButtonBox::DestructiveRole);
        remove->setObjectName(QStringLiteral("Verwijderen"));
        restore->setDefault(true);
        connect(restore, &QPushButton::clicked, &dialog, [&] { dialog.done(Restore); });
        connect(later, &QPushButton::clicked, &dialog, [&] { dialog.done(Later); });
        connect(remove, &QPushButton::clicked, &dialog, [&] { dialog.done(Remove); });
    }
    layout->addWidget(buttons);
    const int answer = dialog.exec();
    if (orphans.empty())
        return;
    // Rows follow the order of orphans. If nothing is selected the first is taken, so the index is
    // valid for the non-empty list.
    const int row = std::max(0, list->currentRow());
    if (answer == Remove) {
        // Only the work chosen goes; the others are offered again next time.
        QFile::remove(orphans[size_t(row)].fileName);
        return;
    }
    if (answer != Restore)
        return; // "Later": the files stay, their locks are let go
    const TOrphanWork& chosen = orphans[size_t(row)];
    // If reading throws, or the user stops at a question about the picture, the file is not
    // removed and can be offered again at a next start.
    const TWork work = ReadWorkFile(chosen.fileName);
    if (!restoreWork(work, chosen.fileName, true))
        return;
    // This window's own autosave holds the work before the old one goes.
    m_autosave->writeNow();
    QFile::remove(chosen.fileName);
}

bool TForm1::workModified() const
{
    return m_workModified;
}

// Valid only after createWorkCommands has made the autosave; before that there is no object to
// refer to. The window keeps ownership.
TWorkAutosave& TForm1::autosave() const
{
    return *m_autosave;
}
