#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// A question the window puts to the user before it does something that
// cannot be taken back: a message box captioned with the application title,
// two buttons with their own words, the cautious one the default (Enter and
// Escape both keep things as they are). Returns whether the user chose `yes`.
bool AskQuestion(QWidget* parent, const QString& text, const QString& yes, const QString& no);

// Tests put a presenter in place of the modal box; it receives the text and
// answers. An empty function restores the box.
using TQuestionPresenter = std::function<bool(const QString& text)>;
void SetQuestionPresenter(TQuestionPresenter presenter);

// The same with several answers, the last the cautious one (the default,
// and Escape's): returns the number of the one chosen. With one answer it
// is a message to read (a summary), shown as such.
int AskChoice(QWidget* parent, const QString& text, const QStringList& answers);
// Tests answer such a question by number.
using TChoicePresenter = std::function<int(const QString& text)>;
void SetChoicePresenter(TChoicePresenter presenter);
