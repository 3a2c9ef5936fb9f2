/*
 * Finds an outline from a seed point and thins it out while the user tunes the settings. The work
 * has two stages: trace() fills the exact outline from the picture, and simplify() derives the
 * simple one from it and passes it to the preview. Colour tolerance, connectivity and the shape
 * option rerun both stages; deviation and count rerun the second alone, on the stored exact
 * outline.
 */
#include "ui/TraceDialog.h"

#include "document/Bitmap.h"
#include "document/ZavikError.h"
#include "ui/TracePreview.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr int PreviewWidth = 420;
constexpr int PreviewHeight = 320;
} // namespace

// Keeps a reference to `picture`, not a copy, and reads it again at each trace, so the bitmap must
// outlive the dialog.
TTraceDialog::TTraceDialog(const TBitmap& picture, TPoint seed, QWidget* parent)
    : QDialog(parent), m_picture(picture), m_seed(seed)
{
    setObjectName(QStringLiteral("TraceDialog"));
    setWindowTitle(QStringLiteral("Omtrek zoeken"));

    Preview = new TTracePreview(this);
    Preview->setMinimumSize(PreviewWidth, PreviewHeight);
    Preview->resize(PreviewWidth, PreviewHeight);
    Preview->setPicture(picture.image());

    Tolerance = new QSpinBox(this);
    Tolerance->setObjectName(QStringLiteral("Tolerance"));
    Tolerance->setRange(0, 255);
    Tolerance->setValue(32);
    Tolerance->setToolTip(QStringLiteral("Hoeveel elk kleurkanaal van dat van het beginpunt mag afwijken"));
    Connect4 = new QRadioButton(QStringLiteral("4 buren"), this);
    Connect8 = new QRadioButton(QStringLiteral("8 buren"), this);
    Connect8->setChecked(true);
    // All four radio buttons share the dialog as parent, which by itself would make them one
    // exclusive set. The two groups let a connectivity and a simplifying mode be checked at the
    // same time.
    auto* connect = new QButtonGroup(this);
    connect->addButton(Connect4);
    connect->addButton(Connect8);
    Shape = new QCheckBox(QStringLiteral("Vorm die de achtergrond omsluit"), this);
    Shape->setToolTip(QStringLiteral("Het beginpunt ligt op de achtergrond: zoek de vorm daarbinnen"));

    ByDeviation = new QRadioButton(QStringLiteral("Afwijking"), this);
    ByDeviation->setChecked(true);
    ByCount = new QRadioButton(QStringLiteral("Aantal punten"), this);
    auto* mode = new QButtonGroup(this);
    mode->addButton(ByDeviation);
    mode->addButton(ByCount);
    Deviation = new QSlider(Qt::Horizontal, this);
    Deviation->setObjectName(QStringLiteral("Deviation"));
    Deviation->setRange(0, 100);
    Deviation->setValue(15);
    Count = new QSpinBox(this);
    Count->setObjectName(QStringLiteral("Count"));
    Count->setRange(3, 100000);
    Count->setValue(20);
    Result = new QLabel(this);
    Result->setObjectName(QStringLiteral("Result"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Kleurtolerantie"), Tolerance);
    auto* neighbours = new QHBoxLayout;
    neighbours->addWidget(Connect4);
    neighbours->addWidget(Connect8);
    form->addRow(QStringLiteral("Samenhang"), neighbours);
    form->addRow(QString(), Shape);
    auto* byDeviation = new QHBoxLayout;
    byDeviation->addWidget(ByDeviation);
    byDeviation->addWidget(Deviation, 1);
    form->addRow(byDeviation);
    auto* byCount = new QHBoxLayout;
    byCount->addWidget(ByCount);
    byCount->addWidget(Count, 1);
    form->addRow(byCount);
    form->addRow(Result);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Preview, 1);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Connected only after the starting values are set, so filling in the controls starts no trace
    // before `m_ok` and the other widgets exist.
    QObject::connect(Tolerance, &QSpinBox::valueChanged, this, &TTraceDialog::trace);
    // One button of the pair is enough: the group unchecks `Connect4` when `Connect8` is checked,
    // so either choice toggles it once.
    QObject::connect(Connect4, &QRadioButton::toggled, this, &TTraceDialog::trace);
    QObject::connect(Shape, &QCheckBox::toggled, this, &TTraceDialog::trace);
    QObject::connect(ByDeviation, &QRadioButton::toggled, this, &TTraceDialog::simplify);
    // Moving the slider also selects its mode. The explicit simplify() is needed because
    // setChecked emits no toggled signal when the button is already checked.
    QObject::connect(Deviation, &QSlider::valueChanged, this, [this] {
        ByDeviation->setChecked(true);
        simplify();
    });
    QObject::connect(Count, &QSpinBox::valueChanged, this, [this] {
        ByCount->setChecked(true);
        simplify();
    });
    // The first outline, made with the starting values; it also settles whether OK is enabled.
    trace();
}

double TTraceDialog::deviation() const
{
    // The slider counts tenths: 15 gives 1.5 pixels, and its range of 0 to 100 gives 0 to 10.
    // Dividing by 10 as an integer would turn 15 into 1.
    return Deviation->value() / 10.0;
}

void TTraceDialog::trace()
{
    TTraceOptions options;
    options.tolerance = Tolerance->value();
    options.connectivity = Connect4->isChecked() ? TConnectivity::Four : TConnectivity::Eight;
    options.shape = Shape->isChecked();
    m_problem.clear();
    try {
        m_exact = TraceOutline(m_picture, m_seed, options);
    } catch (const ZavikError& error) {
        // The outline of the previous settings must not survive a failed trace; the empty list
        // makes simplify() show the message instead.
        m_exact.clear();
        m_problem = error.message();
    }
    // Runs after a failure too, so that the old simple outline leaves the preview and OK is
    // disabled.
    simplify();
}

void TTraceDialog::simplify()
{
    if (m_exact.isEmpty()) {
        m_simple.clear();
        Result->setText(m_problem);
    } else if (ByCount->isChecked()) {
        // Here the count is given and the deviation follows from it: `reached` brings it back for
        // the label. In the other mode the deviation is given and the count follows.
        double reached = 0;
        m_simple = SimplifyToCount(m_exact, Count->value(), &reached);
        Result->setText(QStringLiteral("%1 punten, afwijking ten hoogste %2 pixel (exact: %3 hoeken)")
                            .arg(m_simple.size())
                            .arg(reached, 0, 'f', 2)
                            .arg(m_exact.size()));
    } else {
        m_simple = SimplifyOutline(m_exact, deviation());
        Result->setText(QStringLiteral("%1 punten bij een afwijking van ten hoogste %2 pixel (exact: %3 hoeken)")
                            .arg(m_simple.size())
                            .arg(deviation(), 0, 'f', 1)
                            .arg(m_exact.size()));
    }
    // An empty outline cannot be accepted with OK; the button comes back as soon as other settings
    // yield points.
    m_ok->setEnabled(!m_simple.isEmpty());
    redraw();
}

void TTraceDialog::redraw()
{
    Preview->setOutline(m_simple, m_seed);
}
