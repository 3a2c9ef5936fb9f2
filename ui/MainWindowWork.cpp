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
const QString WorkFilter = QStringLiteral("Zavik-werk|*.zavik|Alle bestanden|*.*");

} // namespace

void TForm1::createWorkCommands()
{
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

    const auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { RunGuarded([&] { (this->*handler)(); }); };
    };
    connect(Werkopenen1, &QAction::triggered, this, guarded(&TForm1::WerkopenenClick));
    connect(Werkopslaan1, &QAction::triggered, this, guarded(&TForm1::WerkopslaanClick));
    connect(Werkopslaanals1, &QAction::triggered, this, guarded(&TForm1::WerkopslaanalsClick));
    connect(Vorigwerkterughalen1, &QAction::triggered, this, guarded(&TForm1::VorigwerkterughalenClick));

    m_autosave = std::make_unique<TWorkAutosave>([this] { return captureWork(QString()); });
    connect(m_autosave.get(), &TWorkAutosave::failed, this, [this](const QString& message) {
        StatusBar1->setPanelText(MessagePanel, 
            QStringLiteral("Automatisch opslaan mislukt (%1); het vorige automatisch opgeslagen werk blijft").arg(message));
    });
    m_keptWorks = TKeptWorks::any();
}

TWork TForm1::captureWork(const QString& workFile) const
{
    TWork work = m_session->captureWork();
    // An autosave or a kept work remembers the work file it is; a work file
    // is itself.
    const QString home = workFile.isEmpty() ? m_workFile : workFile;
    work.workFile = workFile.isEmpty() ? m_workFile : QString();
    if (!work.blank) {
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

void TForm1::noteWorkChange()
{
    if (m_restoringWork || !m_autosave)
        return;
    m_autosave->changed();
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
        SetCaption(QStringLiteral("*%1%2 - %3").arg(m_workModified ? QStringLiteral("*") : QString(),
                                                    QFileInfo(m_workFile).fileName(), Title));
}

void TForm1::startNewWork()
{
    m_workFile.clear();
    m_workModified = false;
    showWorkCaption();
    if (m_autosave)
        m_autosave->changed();
}

void TForm1::keepReplacedWork()
{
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

void TForm1::WerkopslaanClick()
{
    if (m_workFile.isEmpty())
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
    CheckWorkTarget(fileName, workPicture());
    if (WorkTargetOf(fileName, workPicture()) == TWorkTarget::Work
        && !AskQuestion(this,
                        QStringLiteral("Het werk \"%1\" bestaat al.\n\nWilt u het vervangen?")
                            .arg(QDir::toNativeSeparators(fileName)),
                        QStringLiteral("Vervangen"), QStringLiteral("Annuleren")))
        return;
    saveWork(fileName);
}

QString TForm1::workPicture() const
{
    return m_session->state().BlankBitmap ? QString() : m_session->document().fileName();
}

void TForm1::saveWork(const QString& fileName)
{
    // Ctrl+S too: the file may have been replaced since by another.
    CheckWorkTarget(fileName, workPicture());
    const QByteArray bytes = WriteWork(captureWork(fileName));
    SaveThroughTemporary(TFilePath(fileName),
                         [&](QIODevice& device) { WriteAll(device, bytes.constData(), bytes.size()); });
    m_workFile = QFileInfo(fileName).absoluteFilePath();
    m_workModified = false;
    showWorkCaption();
}

void TForm1::WerkopenenClick()
{
    const QString fileName = askOpenFile("OpenWorkDialog1", QStringLiteral("Werk openen"), WorkFilter);
    if (!fileName.isEmpty())
        OpenWorkFile(fileName);
}

QString TForm1::findWorkPicture(const TWork& work, const QString& workFile)
{
    const QString folder = QFileInfo(workFile).absolutePath();
    // Moved together with the work first; then where it was.
    for (const QString& candidate : {work.relativePath.isEmpty() ? QString() : QDir(folder).filePath(work.relativePath),
                                     work.absolutePath}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    const QString name = QFileInfo(work.absolutePath.isEmpty() ? work.relativePath : work.absolutePath).fileName();
    if (!AskQuestion(this,
                     QStringLiteral("De afbeelding \"%1\" van dit werk is niet te vinden: niet naast het werk en niet op %2.\n\n"
                                    "Wilt u haar zoeken?")
                         .arg(name, QDir::toNativeSeparators(work.absolutePath)),
                     QStringLiteral("Zoeken..."), QStringLiteral("Stoppen")))
        return QString();
    return askOpenPicture();
}

bool TForm1::OpenWorkFile(const QString& fileName)
{
    const TWork work = ReadWorkFile(fileName); // a bad file is one message; nothing changed
    return restoreWork(work, fileName, false);
}

bool TForm1::restoreWork(const TWork& work, const QString& workFile, bool recovered)
{
    TBitmap picture;
    QString pictureFile;
    TPictureStamp stamp;
    // A recovered work is the work file it was, and its picture lies as
    // seen from there.
    const QString home = recovered ? work.workFile : workFile;
    if (!work.blank) {
        pictureFile = findWorkPicture(work, home.isEmpty() ? workFile : home);
        if (pictureFile.isEmpty())
            return false;
        picture = ::LoadPictureFile(pictureFile);
        stamp = StampPictureFile(pictureFile);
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
    const TWork replaced = captureWork(QString());
    leaveEditMode();
    leaveEdgeFollow();
    leaveCutout();
    {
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
    m_workFile = home.isEmpty() ? QString() : QFileInfo(home).absoluteFilePath();
    m_workModified = recovered;
    showWorkCaption();
    m_autosave->changed();
    updateActions();
    return true;
}

void TForm1::VorigwerkterughalenClick()
{
    const QString kept = TKeptWorks::newest();
    if (kept.isEmpty())
        return;
    const TWork work = ReadWorkFile(kept);
    // The work shown now is kept in turn (restoreWork keeps it), so this
    // command is itself taken back by using it again.
    const QString taken = kept + QLatin1String(".terug");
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
    m_keptWorks = TKeptWorks::any();
    updateActions();
}

void TForm1::offerRecovery()
{
    std::vector<TOrphanWork> orphans = FindOrphanWorks();
    if (orphans.empty())
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("WerkHerstellen"));
    dialog.setWindowTitle(QStringLiteral("Werk herstellen"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(orphans.size() == 1
                                ? QStringLiteral("Zavik is beëindigd zonder dit werk af te sluiten. Wilt u het herstellen?")
                                : QStringLiteral("Zavik is beëindigd zonder dit werk af te sluiten. Welk werk wilt u herstellen?"),
                            &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("ListBox_Werken"));
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    for (const TOrphanWork& o : orphans)
        list->addItem(QStringLiteral("%1 \u2014 %2 %3, %4 %5 \u2014 %6")
                          .arg(o.pictureName)
                          .arg(o.outlines)
                          .arg(o.outlines == 1 ? QStringLiteral("omtrek") : QStringLiteral("omtrekken"))
                          .arg(o.points)
                          .arg(o.points == 1 ? QStringLiteral("punt") : QStringLiteral("punten"))
                          .arg(dutch.toString(o.saved, QStringLiteral("d MMMM yyyy HH:mm"))));
    list->setCurrentRow(0);
    // Each row read whole: picture, outlines, points and when.
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    list->setMinimumWidth(std::min(widest + 2 * list->frameWidth() + 24, 900));
    list->setMinimumHeight(list->sizeHintForRow(0) * int(std::min<size_t>(orphans.size(), 6)) + 2 * list->frameWidth() + 8);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* restore = buttons->addButton(QStringLiteral("Herstellen"), QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("Herstellen"));
    QPushButton* later = buttons->addButton(QStringLiteral("Later"), QDialogButtonBox::RejectRole);
    later->setObjectName(QStringLiteral("Later"));
    QPushButton* remove = buttons->addButton(QStringLiteral("Verwijderen"), QDialogButtonBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("Verwijderen"));
    restore->setDefault(true);
    layout->addWidget(buttons);
    enum { Restore = 1, Later = 0, Remove = 2 };
    connect(restore, &QPushButton::clicked, &dialog, [&] { dialog.done(Restore); });
    connect(later, &QPushButton::clicked, &dialog, [&] { dialog.done(Later); });
    connect(remove, &QPushButton::clicked, &dialog, [&] { dialog.done(Remove); });
    const int answer = dialog.exec();
    const int row = std::max(0, list->currentRow());
    if (answer == Remove) {
        // Only the work chosen goes; the others are offered again next time.
        QFile::remove(orphans[size_t(row)].fileName);
        return;
    }
    if (answer != Restore)
        return; // "Later": the files stay, their locks are let go
    const TOrphanWork& chosen = orphans[size_t(row)];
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

TWorkAutosave& TForm1::autosave() const
{
    return *m_autosave;
}
