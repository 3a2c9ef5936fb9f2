/*
 * Asks a yes/no question in a modal message box and returns the answer as a bool, unless an
 * installed presenter answers in its place.
 */
#include "ui/QuestionBox.h"

#include "ui/ErrorBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
TQuestionPresenter& Presenter()
{
    static TQuestionPresenter presenter;
    return presenter;
}
} // namespace

void SetQuestionPresenter(TQuestionPresenter presenter)
{
    Presenter() = std::move(presenter);
}

bool AskQuestion(QWidget* parent, const QString& text, const QString& yes, const QString& no)
{
    if (Presenter())
        return Presenter()(text);
    QMessageBox box(QMessageBox::Question, ApplicationTitleText(), text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("QuestionBox"));
    QPushButton* yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton* noButton = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    box.exec();
    // With custom buttons the result of exec() names no standard button, so the clicked one is
    // compared; Escape counts as `noButton` and gives false.
    return box.clickedButton() == yesButton;
}
