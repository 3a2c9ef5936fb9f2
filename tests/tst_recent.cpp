// Where the user was: the recent files kept between runs, the submenu that
// offers them, and the folder every file dialog starts in.
#include "support/MainWindowDriver.h"
#include "work/RecentFiles.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimer>

class TestRecent : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listKeepsTenNewestFirstOnce();
    void listSurvivesTheSettings();
    void submenuOffersAndOpens();
    void dialogsStartWhereTheUserWorks();

private:
    QString picture(const QString& name)
    {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QString path = dir->filePath(name);
        image.save(path, "BMP");
        return path;
    }
    // The folder the next file dialog starts in (it is closed at once).
    QString dialogFolder(QAction* command)
    {
        QString folder;
        QTimer::singleShot(0, this, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                folder = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        command->trigger();
        return folder;
    }
};

void TestRecent::init()
{
    QSettings().clear();
    QVERIFY(openWindow(QSize(700, 500)));
}

void TestRecent::cleanup()
{
    closeWindow();
    QSettings().clear();
}

void TestRecent::listKeepsTenNewestFirstOnce()
{
    using K = TRecentFiles::TKind;
    TRecentFiles recent;
    for (int i = 0; i < 12; ++i)
        recent.add(QStringLiteral("/pictures/%1.png").arg(i), K::Picture);
    QCOMPARE(recent.entries().size(), TRecentFiles::Max);
    QCOMPARE(recent.entries().front().path, QStringLiteral("/pictures/11.png"));
    QCOMPARE(recent.entries().back().path, QStringLiteral("/pictures/2.png"));
    // Opened again: first, and once; the same path as a work replaces it.
    recent.add(QStringLiteral("/pictures/5.png"), K::Picture);
    recent.add(QStringLiteral("/pictures/../pictures/7.png"), K::Work);
    QCOMPARE(recent.entries().size(), TRecentFiles::Max);
    QCOMPARE(recent.entries()[0], (TRecentFiles::TEntry{QStringLiteral("/pictures/7.png"), K::Work}));
    QCOMPARE(recent.entries()[1].path, QStringLiteral("/pictures/5.png"));
    QCOMPARE(std::count_if(recent.entries().begin(), recent.entries().end(),
                           [](const auto& e) { return e.path == QLatin1String("/pictures/5.png"); }),
             1);
}

void TestRecent::listSurvivesTheSettings()
{
    using K = TRecentFiles::TKind;
    TRecentFiles recent;
    recent.add(QStringLiteral("/a/skin.bmp"), K::Picture);
    recent.add(QStringLiteral("/a/skin.zavik"), K::Work);
    recent.save();
    QCOMPARE(TRecentFiles::Load().entries(), recent.entries());
    // An entry of a kind this version does not know, or without a path, is left out.
    QSettings settings;
    settings.remove(QStringLiteral("recent/files"));
    settings.beginWriteArray(QStringLiteral("recent/files"), 3);
    settings.setArrayIndex(0);
    settings.setValue(QStringLiteral("path"), QStringLiteral("/b/set"));
    settings.setValue(QStringLiteral("kind"), QStringLiteral("folder-of-the-future"));
    settings.setArrayIndex(1);
    settings.setValue(QStringLiteral("kind"), QStringLiteral("picture"));
    settings.setArrayIndex(2);
    settings.setValue(QStringLiteral("path"), QStringLiteral("/b/x.png"));
    settings.setValue(QStringLiteral("kind"), QStringLiteral("picture"));
    settings.endArray();
    settings.sync();
    QCOMPARE(TRecentFiles::Load().entries(),
             (QList<TRecentFiles::TEntry>{{QStringLiteral("/b/x.png"), K::Picture}}));
}

void TestRecent::submenuOffersAndOpens()
{
    const QString first = picture(QStringLiteral("first.bmp"));
    const QString second = picture(QStringLiteral("second.bmp"));
    form->LoadPictureFile(first);
    form->LoadPictureFile(second);
    QVERIFY(QFile::remove(first));
    QVERIFY(form->Bestand1->actions().contains(form->Recentebestanden1->menuAction()));
    emit form->Recentebestanden1->aboutToShow();
    const QList<QAction*> items = form->Recentebestanden1->actions();
    QCOMPARE(items.size(), 2);
    QVERIFY(items[0]->text().startsWith(QStringLiteral("second.bmp")));
    QVERIFY(items[0]->isEnabled());
    QVERIFY(items[1]->text().startsWith(QStringLiteral("first.bmp")));
    QVERIFY(!items[1]->isEnabled()); // gone from the disk: shown, not offered
    // Choosing one opens it.
    form->SpeedButton_NieuwClick();
    items[0]->trigger();
    QCOMPARE(form->document().fileName(), second);
    QVERIFY(errors.isEmpty());
}

void TestRecent::dialogsStartWhereTheUserWorks()
{
    // Nothing in use: where a dialog was last left, in an earlier run too.
    QDir(dir->path()).mkdir(QStringLiteral("last"));
    TRecentFiles::SetLastFolder(dir->filePath(QStringLiteral("last")));
    QCOMPARE(dialogFolder(form->Bitmapopenen1), dir->filePath(QStringLiteral("last")));
    // A picture in use: its folder, for every dialog.
    QDir(dir->path()).mkdir(QStringLiteral("pictures"));
    const QString photo = picture(QStringLiteral("pictures/photo.bmp"));
    form->LoadPictureFile(photo);
    QCOMPARE(dialogFolder(form->Bitmapopenen1), dir->filePath(QStringLiteral("pictures")));
    QCOMPARE(dialogFolder(form->Cordinatenopslaanals1), dir->filePath(QStringLiteral("pictures")));
    QCOMPARE(dialogFolder(form->Werkopenen1), dir->filePath(QStringLiteral("pictures")));
    // A new blank picture: the last folder again.
    form->SpeedButton_NieuwClick();
    QCOMPARE(dialogFolder(form->Werkopslaanals1), dir->filePath(QStringLiteral("last")));
}

QTEST_MAIN(TestRecent)
#include "tst_recent.moc"
