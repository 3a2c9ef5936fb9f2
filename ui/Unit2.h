#pragma once

#include "caption/GradientForm.h"

#include <QPointer>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

// The About box: a tool window titled "Info" that tells what the tool is,
// which version and who made it. Made once at start-up and shown modally by
// the Info command; the tab last shown stays for the next showing.
class TAboutBox : public TGradientForm {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // The box the main routine made at start-up; where none was made (a
    // window built on its own, as in the tests), one is made now, owned by
    // `owner`.
    static TAboutBox* Instance(QWidget* owner);

    // Shows the box and returns once it is closed; meanwhile the other
    // windows of the program take no input.
    void ShowModal();
    void SpeedButton_OKClick();

    // The "Meer info" memo's twelve lines, trailing blanks included.
    static const QStringList& MemoLines();

    QWidget* Panel1 = nullptr;
    QToolButton* SpeedButton_OK = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label5 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

signals:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The form variable the main routine fills.
extern QPointer<TAboutBox> AboutBox;
