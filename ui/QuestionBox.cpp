/*
 * Asks the user through modal message boxes and turns the clicked button into a bool or an
 * answer's number. Each asking function first looks for a presenter of its own kind; when one is
 * set, its result is returned at once and no box is built. The presenters are static, so one that
 * is set serves every later question until it is replaced.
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
TChoicePresenter& ChoicePresenter()
{
    static TChoicePresenter presenter;
    return presenter;
}
} // namespace

void SetChoicePresenter(TChoicePresenter presenter)
{
    ChoicePresenter() = std::move(presenter);
}

int AskChoice(QWidget* parent, const QString& text, const QStringList& answers)
{
    if (ChoicePresenter())
        return ChoicePresenter()(text);
    // One answer is no question: a summary to read.
    QMessageBox box(answers.size() == 1 ? QMessageBox::Information : QMessageBox::Question, ApplicationTitleText(), text,
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ChoiceBox"));
    QList<QPushButton*> buttons;
    for (qsizetype i = 0; i < answers.size(); ++i)
        buttons << box.addButton(answers[i], i + 1 == answers.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    // The list of answers must not be empty, since constLast needs an element.
    box.setDefaultButton(buttons.constLast());
    box.setEscapeButton(buttons.constLast());
    box.exec();
    const qsizetype chosen = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    // A box that ends without one of these buttons gives index -1, which becomes the last answer:
    // 2 of three.
    return chosen < 0 ? int(answers.size()) - 1 : int(chosen);
}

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
    return box.clickedButton() == yesButton;
}
