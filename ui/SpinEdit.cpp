#include "ui/SpinEdit.h"

#include "outline/CoordinateText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>

TSpinEdit::TSpinEdit(int minValue, int maxValue, int value, QWidget* parent)
    : QAbstractSpinBox(parent), m_min(minValue), m_max(maxValue)
{
    lineEdit()->setMaxLength(4);
    lineEdit()->setText(QString::number(clamped(value)));
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::changed);
}

int TSpinEdit::ReadValue(const QString& text, int minValue)
{
    const std::optional<int32_t> parsed = ParseInteger(text.trimmed());
    return parsed ? *parsed : minValue;
}

int TSpinEdit::value() const
{
    return ReadValue(lineEdit()->text(), m_min);
}

void TSpinEdit::setValue(int value)
{
    const QString text = QString::number(clamped(value));
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

void TSpinEdit::stepBy(int steps)
{
    setValue(clamped(value()) + steps);
    selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

bool TSpinEdit::acceptsCharacter(QChar c) const
{
    return c.isDigit() || c == u'+' || c == u'-' || c == QLocale().decimalPoint().front();
}

QValidator::State TSpinEdit::validate(QString& input, int&) const
{
    if (input.size() > 4)
        return QValidator::Invalid;
    for (QChar c : input)
        if (!acceptsCharacter(c))
            return QValidator::Invalid;
    return QValidator::Acceptable;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event)
{
    // Page Up and Down step as the arrows do, by 1.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        stepBy(event->key() == Qt::Key_PageUp ? 1 : -1);
        event->accept();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.front().isPrint() && !acceptsCharacter(text.front())) {
        QApplication::beep();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusOutEvent(event);
    // A typed number is brought into the range; a text that is no number
    // stays as typed (it reads as the minimum).
    if (const std::optional<int32_t> typed = ParseInteger(lineEdit()->text().trimmed()))
        setValue(*typed);
}

void TSpinEdit::wheelEvent(QWheelEvent* event)
{
    // One step of 1 a notch, with or without a modifier key.
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    if (steps != 0)
        stepBy(steps);
    event->accept();
}

QSize TSpinEdit::sizeHint() const
{
    return QSize(rangeWidth(), SizeWithText(this, QString()).height());
}

QSize TSpinEdit::SizeWithText(const TSpinEdit* edit, const QString& text)
{
    edit->ensurePolished();
    // The edit field keeps a margin on either side of its text and room for
    // the cursor after it.
    const int margins = 2 * 2 + 1 + edit->lineEdit()->textMargins().left() + edit->lineEdit()->textMargins().right();
    const int textWidth = edit->fontMetrics().horizontalAdvance(text) + margins;
    QStyleOptionSpinBox option;
    edit->initStyleOption(&option);
    const QSize content(textWidth, edit->lineEdit()->sizeHint().height());
    return edit->style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, edit);
}

int TSpinEdit::rangeWidth() const
{
    // The widest of the range's ends: "-500" or "1000".
    const QString low = QString::number(m_min);
    const QString high = QString::number(m_max);
    return std::max(SizeWithText(this, low).width(), SizeWithText(this, high).width());
}
