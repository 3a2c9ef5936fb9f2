#pragma once

#include "registration/LineList.h"

#include <QPlainTextEdit>

// A list widget whose lines are the text blocks of the editor: appending and
// removing touch only the last blocks, so a click costs the same with ten
// lines as with ten thousand.
class TMemo : public QPlainTextEdit, public ILineList {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    void appendLine(const QString& line) override;
    void removeLastLine() override;
    int lineCount() const override;
    void clear() override;
    QString text() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
