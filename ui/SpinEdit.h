#pragma once

#include <QAbstractSpinBox>

// A spin edit that reads its text the way the window's origin and size
// fields need: a text that is no whole number reads as the minimum, and a
// typed number outside the range is read as typed until the edit loses the
// focus, when it is brought into the range. The arrows, Page Up and Down and
// the wheel all step by 1 and hold the range.
class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    TSpinEdit(int minValue, int maxValue, int value, QWidget* parent = nullptr);

    int minValue() const { return m_min; }
    int maxValue() const { return m_max; }
    int value() const;
    void setValue(int value);

    // The reading rule on its own: the text as a decimal integer, or minValue.
    static int ReadValue(const QString& text, int minValue);

    // The edit field, for the window and for tests that type into it.
    using QAbstractSpinBox::lineEdit;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    QSize sizeHint() const override;
    // The width that shows every value of the range whole in the edit's
    // font, arrows and frame included.
    int rangeWidth() const;

signals:
    // The text changed, by typing or by the arrows.
    void changed();

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool acceptsCharacter(QChar c) const;
    static QSize SizeWithText(const TSpinEdit* edit, const QString& text);
    int clamped(int value) const { return value < m_min ? m_min : (value > m_max ? m_max : value); }

    int m_min;
    int m_max;
    int m_wheelRemainder = 0;
};
