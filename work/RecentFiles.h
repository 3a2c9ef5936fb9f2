#pragma once

#include <QList>
#include <QString>

// The files opened lately, newest first, pictures and works alike, each
// once; kept in the settings between runs. Also the folder a file dialog
// last left, for a dialog that has no picture or work in use to start by.
// No widgets: the window turns the list into its menu.
class TRecentFiles {
public:
    enum class TKind { Picture, Work };
    struct TEntry {
        QString path; // absolute
        TKind kind;
        friend bool operator==(const TEntry&, const TEntry&) = default;
    };
    static constexpr int Max = 10;

    explicit TRecentFiles(QList<TEntry> entries = {});
    // The list as the settings keep it (a broken or foreign entry is left out).
    static TRecentFiles Load();
    void save() const;

    const QList<TEntry>& entries() const { return m_entries; }
    // The file goes first; its older place goes, and so does the eleventh.
    void add(const QString& path, TKind kind);
    void remove(const QString& path);

    // The folder a file dialog last left; empty before the first.
    static QString LastFolder();
    static void SetLastFolder(const QString& folder);

private:
    QList<TEntry> m_entries;
};
