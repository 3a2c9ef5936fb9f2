// TForm1's Edit menu: select all, copy, clear, undo, and the copy command
// following the assignment list.
#include "ui/Unit1.h"

#include "ui/Memo.h"

void TForm1::SpeedButton_AllesSelecterenClick()
{
    QPlainTextEdit* list = visibleList();
    list->setFocus();
    list->selectAll();
}

void TForm1::Allesselecteren1Click()
{
    SpeedButton_AllesSelecterenClick();
}

void TForm1::SpeedButton_KopierenClick()
{
    // An empty selection leaves the clipboard as it was.
    QPlainTextEdit* list = visibleList();
    if (list->textCursor().hasSelection())
        list->copy();
}

void TForm1::Kopiren1Click()
{
    SpeedButton_KopierenClick();
}

void TForm1::SpeedButton_WissenClick()
{
    keepReplacedWork();
    leaveEditMode();
    leaveEdgeFollow();
    leaveCutout();
    // Whatever the reload does, the commands it disabled stay disabled.
    struct Refresh {
        TForm1* form;
        ~Refresh() { form->updateActions(); }
    } afterwards{this};
    refresh(m_session->clear());
}

void TForm1::Cordinatenenlijnenwissen1Click()
{
    SpeedButton_WissenClick();
}

void TForm1::SpeedButton_OngedaanClick()
{
    // In the edit mode this takes back the last edit. A path being followed
    // goes first: the picture under it changes.
    m_editPress.reset();
    cancelEdgeFollow();
    cancelCutout();
    refresh(m_session->undo());
    if (m_session->editing())
        showPointTexts(m_session->selectedPoint());
    edgeFollowUndone();
}

void TForm1::Ongedaanmaken1Click()
{
    SpeedButton_OngedaanClick();
}

void TForm1::Memo2Change()
{
    m_session->assignmentListChanged();
    updateActions();
}
