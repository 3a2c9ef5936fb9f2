#pragma once

#include <QFileDialog>

class QLabel;

// The open dialog with a preview of the selected picture beside the file
// list, drawn by the program's own picture code so that it shows exactly
// what opening the file would give.
class TOpenPictureDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TOpenPictureDialog(QWidget* parent = nullptr);
    // The preview's text when no picture is shown: empty, or why not.
    QString previewText() const;
    bool previewShowsPicture() const;

private:
    void previewSelection();
    void showPreview(const QString& fileName);
    QLabel* m_preview = nullptr;
    QString m_previewed;
};

// Turns a filter of the "description|pattern|description|pattern" form into
// Qt's name filters ("description (pattern pattern)").
QStringList NameFilters(const QString& pipeSeparated);
