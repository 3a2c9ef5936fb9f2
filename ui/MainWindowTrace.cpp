// "Omtrek zoeken": the next click on the picture picks a seed, the trace
// dialog finds the outline there, and its points are registered as if the
// user had clicked them one by one at 1:1.
#include "ui/Unit1.h"

#include "ui/ErrorBox.h"
#include "ui/Pickers.h"
#include "ui/PictureView.h"
#include "ui/SpinEdit.h"
#include "ui/TraceDialog.h"

#include <QAction>
#include <QMenu>

void TForm1::createTraceMenu()
{
    Omtrekzoeken1 = Opties1->addAction(QStringLiteral("Omtrek zoeken"));
    Omtrekzoeken1->setObjectName(QStringLiteral("Omtrekzoeken1"));
    Omtrekzoeken1->setCheckable(true);
    Omtrekzoeken1->setToolTip(QStringLiteral("Klik daarna op een vorm in het plaatje"));
    connect(Omtrekzoeken1, &QAction::triggered, this, [this] { RunGuarded([this] { OmtrekzoekenClick(); }); });
}

void TForm1::OmtrekzoekenClick()
{
    // One mode at a time: ticking the trace ends the editing of points.
    if (Omtrekzoeken1->isChecked()) {
        leaveEditMode();
        if (Randvolgen1->isChecked())
            leaveEdgeFollow();
        leaveCutout();
    }
    // While it is ticked, the next click on the picture picks the seed; the
    // pointer says so.
    PaintBox1->setCursor(Omtrekzoeken1->isChecked() ? Qt::PointingHandCursor
                                                     : (Kruis1->isChecked() ? Qt::CrossCursor : Qt::ArrowCursor));
}

void TForm1::traceFrom(TPoint seed)
{
    Omtrekzoeken1->setChecked(false);
    OmtrekzoekenClick();
    TTraceDialog dialog(m_session->picture(), seed, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    registerPoints(dialog.outline(), true, true); // a whole outline, along pixel corners
}

void TForm1::registerPoints(const QList<TPoint>& points, bool closed, bool corners)
{
    // Each as a click at 1:1 would register it: the origin offsets and the
    // edge-relative mode of this moment, a line in the pickers' pen; one
    // action, so one undo takes them all back.
    refresh(m_session->registerPoints(points, SpinEdit3->value(), SpinEdit4->value(), Randen1->isChecked(), pickersPen(),
                                      Lijn1->isChecked(), closed, corners));
}

void TForm1::registerOutlines(const QList<TNamedOutline>& outlines)
{
    refresh(m_session->importOutlines(outlines, SpinEdit3->value(), SpinEdit4->value(), Randen1->isChecked(), pickersPen(),
                                      Lijn1->isChecked()));
}

TPen TForm1::pickersPen() const
{
    return TPen{ColorOfIndex(ComboBox1->currentIndex()), ComboBox2->currentIndex() + 1};
}
