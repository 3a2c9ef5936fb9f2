#pragma once

#include "outline/OutlineTrace.h"

#include <QDialog>
#include <QImage>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class TBitmap;
class TTracePreview;

// "Omtrek zoeken": the outline of the shape at the seed, traced exactly and
// simplified live as the user moves the deviation slider, drawn over the
// picture with its point count in a preview that zooms and pans. OK hands
// the points back, in order.
class TTraceDialog : public QDialog {
    Q_OBJECT
public:
    TTraceDialog(const TBitmap& picture, TPoint seed, QWidget* parent = nullptr);

    // The simplified outline, bitmap pixels, in order.
    const QList<TPoint>& outline() const { return m_simple; }
    const QList<TPoint>& exactOutline() const { return m_exact; }
    // Why there is no outline, or empty.
    const QString& problem() const { return m_problem; }

    QSpinBox* Tolerance = nullptr;
    QRadioButton* Connect4 = nullptr;
    QRadioButton* Connect8 = nullptr;
    QCheckBox* Shape = nullptr;
    QRadioButton* ByDeviation = nullptr;
    QRadioButton* ByCount = nullptr;
    QSlider* Deviation = nullptr; // tenths of a pixel
    QSpinBox* Count = nullptr;
    QLabel* Result = nullptr;
    TTracePreview* Preview = nullptr;

    // The slider's value in pixels.
    double deviation() const;
    // Simplifies anew and redraws; what the slider's move costs.
    void simplify();

private:
    void trace();
    void redraw();

    const TBitmap& m_picture;
    TPoint m_seed;
    QList<TPoint> m_exact;
    QList<TPoint> m_simple;
    QString m_problem;
    QPushButton* m_ok = nullptr;
};
