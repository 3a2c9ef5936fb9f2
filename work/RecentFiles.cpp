/*
 * Keeps a short list of file paths, newest first, and moves it between memory and QSettings. Load
 * leaves out stored entries it does not recognise, the constructor feeds the rest through add, and
 * add keeps the paths absolute, unique and within Max. Changes to the list reach the settings only
 * when save is called; the last folder stands apart from it and is read and written at once.
 */
#include "work/RecentFiles.h"

#include <QFileInfo>
#include <QSettings>

namespace {
constexpr const char* ListKey = "recent/files";
constexpr const char* FolderKey = "recent/folder";

QString Absolute(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

// The kinds by name in the settings, so that a later kind's entry read by
// this version is left out, not taken for another.
QString KindName(TRecentFiles::TKind kind)
{
    return kind == TRecentFiles::TKind::Work ? QStringLiteral("work") : QStringLiteral("picture");
}
} // namespace

TRecentFiles::TRecentFiles(QList<TEntry> entries)
{
    // add puts each entry in front, so the list is walked from the back: A, B, C is added as C, B,
    // A and ends as A, B, C. A path given twice keeps its earlier place.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        add(it->path, it->kind);
}

TRecentFiles TRecentFiles::Load()
{
    QSettings settings;
    QList<TEntry> entries;
    const int count = settings.beginReadArray(QLatin1String(ListKey));
    for (int i = 0; i < count && entries.size() < Max; ++i) {
        settings.setArrayIndex(i);
        const QString path = settings.value(QStringLiteral("path")).toString();
        const QString kind = settings.value(QStringLiteral("kind")).toString();
        if (path.isEmpty() || !QFileInfo(path).isAbsolute())
            continue;
        if (kind == KindName(TKind::Picture))
            entries.append({path, TKind::Picture});
        else if (kind == KindName(TKind::Work))
            entries.append({path, TKind::Work});
    }
    settings.endArray();
    return TRecentFiles(entries);
}

void TRecentFiles::save() const
{
    QSettings settings;
    // The old array goes first: when ten entries have become three, the other seven would
    // otherwise stay behind in the settings.
    settings.remove(QLatin1String(ListKey));
    settings.beginWriteArray(QLatin1String(ListKey), int(m_entries.size()));
    for (int i = 0; i < m_entries.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), m_entries[i].path);
        settings.setValue(QStringLiteral("kind"), KindName(m_entries[i].kind));
    }
    settings.endArray();
}

void TRecentFiles::add(const QString& path, TKind kind)
{
    const QString absolute = Absolute(path);
    if (absolute.isEmpty())
        return;
    remove(absolute);
    m_entries.prepend({absolute, kind});
    while (m_entries.size() > Max)
        m_entries.removeLast();
}

void TRecentFiles::remove(const QString& path)
{
    const QString absolute = Absolute(path);
    m_entries.removeIf([&](const TEntry& e) { return e.path == absolute; });
}

QString TRecentFiles::LastFolder()
{
    return QSettings().value(QLatin1String(FolderKey)).toString();
}

void TRecentFiles::SetLastFolder(const QString& folder)
{
    if (!folder.isEmpty())
        QSettings().setValue(QLatin1String(FolderKey), Absolute(folder));
}
