#pragma once

#include "registration/LineList.h"

#include <QPlainTextEdit>

// A list widget whose lines are the text blocks of the editor: appending and
// removing touch only the last blocks, and a line in the middle is found
// through the document's block tree, so a click or a point's edit costs the
// same with ten lines as with ten thousand.
class TMemo : public QPlainTextEdit, public ILineList {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    void appendLine(const QString& line) override;
    void removeLastLine() override;
    int lineCount() const override;
    void clear() override;
    QString text() const override;
    void replaceLine(int index, const QString& line) override;
    void insertLine(int index, const QString& line) override;
    void removeLine(int index) override;
    void replaceLinesFrom(int index, const QStringList& lines) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
