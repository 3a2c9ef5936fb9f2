// "Punten bewerken": while the toggle is on, a press on a point's handle
// drags it, Ctrl and a press on a segment put a new point there, and the
// keys delete, nudge and pick points; undo and redo walk the edits. The
// session decides every edit; this file turns presses and keys into its
// requests and shows the handles.
#include "ui/Unit1.h"

#include "ui/ErrorBox.h"
#include "ui/Glyphs.h"
#include "ui/MainWindowParts.h"
#include "ui/Memo.h"
#include "ui/PictureView.h"
#include "ui/QuestionBox.h"
#include "ui/StatusBar.h"
#include "ui/Toolbar97.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

void TForm1::createEditCommands()
{
    Puntenbewerken1 = MakeAction(this, "Puntenbewerken1", QStringLiteral("Punten bewerken"),
                                 QStringLiteral("Punten bewerken"), TGlyph::EditPoints);
    Puntenbewerken1->setCheckable(true);
    Opties1->addAction(Puntenbewerken1); // right after "Lijn tekenen"

    Opnieuw1 = new QAction(QStringLiteral("Opnieuw"), this);
    Opnieuw1->setObjectName(QStringLiteral("Opnieuw1"));
    Opnieuw1->setEnabled(false);
    Bewerken1->addAction(Opnieuw1); // right after the undo command

    SpeedButton_Bewerken = AddSpeedButton(Toolbar97_Opties, Puntenbewerken1, "SpeedButton_Bewerken");
}

void TForm1::SpeedButton_BewerkenClick()
{
    // The action has flipped already, from button or menu alike.
    if (!Puntenbewerken1->isChecked()) {
        leaveEditMode();
        return;
    }
    if (m_session->editing())
        return;
    bool rewrite = false;
    if (!m_session->listsMatchOutline()) {
        // Typed text is never thrown away without asking.
        rewrite = AskQuestion(this,
                              QStringLiteral("De lijsten zijn met de hand gewijzigd en passen niet meer bij de "
                                             "geregistreerde punten.\n\nOm de punten te bewerken worden beide "
                                             "lijsten opnieuw geschreven uit de punten; wat u hebt getypt, gaat "
                                             "dan verloren."),
                              QStringLiteral("Lijsten opnieuw schrijven"), QStringLiteral("Niet bewerken"));
        if (!rewrite) {
            Puntenbewerken1->setChecked(false);
            return;
        }
    }
    if (Randvolgen1->isChecked())
        leaveEdgeFollow();
    leaveCutout();
    if (Omtrekzoeken1->isChecked()) {
        // One mode at a time: the next click cannot both pick a seed and a point.
        Omtrekzoeken1->setChecked(false);
        OmtrekzoekenClick();
    }
    refresh(m_session->enterEditMode(rewrite));
    ScrollBox1->setFocus();
}

void TForm1::Puntenbewerken1Click()
{
    Puntenbewerken1->setChecked(!Puntenbewerken1->isChecked());
    SpeedButton_BewerkenClick();
}

void TForm1::Opnieuw1Click()
{
    m_editPress.reset();
    refresh(m_session->redo());
    showPointTexts(m_session->selectedPoint());
}

void TForm1::leaveEditMode()
{
    m_editPress.reset();
    if (m_session->editing())
        refresh(m_session->leaveEditMode());
    else
        followEditMode();
}

void TForm1::followEditMode()
{
    showModeHelp();
    const bool editing = m_session->editing();
    if (!editing)
        m_editPress.reset();
    if (Puntenbewerken1->isChecked() != editing)
        Puntenbewerken1->setChecked(editing);
    if (editing != m_editModeShown) {
        m_editModeShown = editing;
        // A press made to edit, released after Escape ended the mode, would
        // otherwise register a point nobody clicked.
        PaintBox1->forgetPress();
        ScrollBox1->setModeKeys(editing ? TPictureView::TModeKeyHandler([this](const QKeyEvent& e) { return editKey(e); })
                                        : TPictureView::TModeKeyHandler());
        // The lists are rewritten line by line while points move; typing in
        // between would put the lines out of step.
        Memo1->setReadOnly(editing);
        // The band belongs to registering; whatever of it is shown goes.
        ScrollBox1->refreshOverlay();
        if (editing)
            updatePointerShape(QApplication::keyboardModifiers());
        else
            restorePointerShape();
    }
}

void TForm1::showHandles()
{
    if (!m_session->editing()) {
        ScrollBox1->showHandles({}, -1, {});
        return;
    }
    // The other outlines' points too, fainter: a press on one makes its
    // outline the current one.
    QList<TPoint> others;
    for (int o = 0; o < m_session->outlineCount(); ++o)
        if (o != m_session->currentOutline() && !m_session->outlineHidden(o))
            others += m_session->outlineAt(o).points();
    // A hidden outline shows no handles, as it takes no presses.
    if (m_session->outlineHidden(m_session->currentOutline()))
        ScrollBox1->showHandles({}, -1, others);
    else
        ScrollBox1->showHandles(m_session->points(), m_session->selectedPoint(), others);
}

void TForm1::showPointTexts(int index)
{
    if (index < 0)
        return;
    const TCoordinateTexts texts = m_session->pointTexts(index);
    StatusBar1->setPanelText(0, QStringLiteral("X : ") + texts.X);
    StatusBar1->setPanelText(1, QStringLiteral("Y : ") + texts.Y);
}

void TForm1::updatePointerShape(Qt::KeyboardModifiers modifiers)
{
    if (!m_session->editing())
        return;
    if (m_editPress && m_editPress->dragging) {
        PaintBox1->setCursor(Qt::SizeAllCursor);
        return;
    }
    const TOutlineHit hit = m_session->hitTest(TPoint{m_lastPointer.x(), m_lastPointer.y()},
                                               modifiers & Qt::ControlModifier);
    switch (hit.kind) {
    case TOutlineHit::Kind::Point: PaintBox1->setCursor(Qt::SizeAllCursor); break;
    case TOutlineHit::Kind::Segment: PaintBox1->setCursor(InsertPointCursor()); break;
    case TOutlineHit::Kind::None: PaintBox1->setCursor(Qt::ArrowCursor); break;
    }
}

void TForm1::restorePointerShape()
{
    PaintBox1->setCursor(Omtrekzoeken1->isChecked() ? Qt::PointingHandCursor
                                                    : (Kruis1->isChecked() ? Qt::CrossCursor : Qt::ArrowCursor));
}

void TForm1::editPress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position)
{
    if (button != Qt::LeftButton)
        return;
    // The keys of the edit go where the user works.
    ScrollBox1->setFocus();
    m_editPress.reset();
    const TPoint view{position.x(), position.y()};
    const TOutlineHit hit = m_session->hitTest(view, modifiers & Qt::ControlModifier);
    const TZoomMapping& mapping = ScrollBox1->mapping();
    const auto grabOf = [&](int index) {
        const TPoint c = mapping.pixelCentre(m_session->points()[index]);
        return position - QPoint(c.X, c.Y);
    };
    switch (hit.kind) {
    case TOutlineHit::Kind::Point:
        refresh(m_session->select(hit.index));
        m_editPress = TEditPress{position, grabOf(hit.index), hit.index, false};
        showPointTexts(hit.index);
        break;
    case TOutlineHit::Kind::Segment:
        // The new point can be dragged at once: press, drag, release is one edit.
        refresh(m_session->insertPoint(hit.index, mapping.mapToBitmap(view)));
        m_editPress = TEditPress{position, grabOf(hit.index), hit.index, true};
        showPointTexts(hit.index);
        break;
    case TOutlineHit::Kind::None: {
        // Another outline's point: its outline becomes the current one, the
        // point selected and taken as any other.
        const auto [outline, index] = m_session->otherOutlinePointAt(view);
        if (outline < 0) {
            refresh(m_session->select(-1));
            break;
        }
        refresh(m_session->selectOutline(outline));
        refresh(m_session->select(index));
        m_editPress = TEditPress{position, grabOf(index), index, false};
        showPointTexts(index);
        break;
    }
    }
    updatePointerShape(modifiers);
}

void TForm1::editMove(QPoint position)
{
    if (!m_editPress) {
        updatePointerShape(QApplication::keyboardModifiers());
        return;
    }
    if (!m_editPress->dragging) {
        // A press that does not go the drag distance only selects.
        if ((position - m_editPress->position).manhattanLength() < QApplication::startDragDistance())
            return;
        refresh(m_session->beginDrag(m_editPress->index));
        m_editPress->dragging = true;
        updatePointerShape(Qt::NoModifier);
    }
    const QPoint handle = position - m_editPress->grab;
    refresh(m_session->dragTo(ScrollBox1->mapping().mapToBitmap(TPoint{handle.x(), handle.y()})));
    showPointTexts(m_editPress->index);
}

void TForm1::editRelease()
{
    if (!m_editPress)
        return;
    const bool dragging = m_editPress->dragging;
    m_editPress.reset();
    if (dragging && m_session->editing())
        refresh(m_session->endDrag());
    updatePointerShape(QApplication::keyboardModifiers());
}

bool TForm1::editKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (event.key() == Qt::Key_Control) {
        // Ctrl turns a press on a segment into an insert: the pointer says so.
        updatePointerShape(event.type() == QEvent::KeyPress ? modifiers | Qt::ControlModifier
                                                            : modifiers & ~Qt::ControlModifier);
        return false;
    }
    if (event.type() != QEvent::KeyPress)
        return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const int step = shift ? 10 : 1;
    const int selected = m_session->selectedPoint();
    TChanges changes;
    bool bringSelectedIntoView = false;
    switch (event.key()) {
    case Qt::Key_Escape:
        if (m_session->dragging()) {
            // Escape during a drag puts the point back; otherwise it ends the mode.
            m_editPress.reset();
            refresh(m_session->cancelDrag());
            updatePointerShape(modifiers);
        } else {
            leaveEditMode();
        }
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        changes = m_session->removeSelected();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (selected < 0 || ctrl)
            return false; // nothing to move: the view scrolls
        const int dx = event.key() == Qt::Key_Left ? -step : event.key() == Qt::Key_Right ? step : 0;
        const int dy = event.key() == Qt::Key_Up ? -step : event.key() == Qt::Key_Down ? step : 0;
        changes = m_session->nudgeSelected(dx, dy);
        bringSelectedIntoView = true;
        break;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (ctrl)
            return false;
        changes = m_session->selectNext(event.key() == Qt::Key_Backtab || shift ? -1 : 1);
        bringSelectedIntoView = true;
        break;
    case Qt::Key_Z:
        if (!ctrl)
            return false;
        m_editPress.reset();
        changes = shift ? m_session->redo() : m_session->undo();
        bringSelectedIntoView = true;
        break;
    case Qt::Key_Y:
        if (!ctrl)
            return false;
        m_editPress.reset();
        changes = m_session->redo();
        bringSelectedIntoView = true;
        break;
    default:
        return false;
    }
    refresh(changes);
    const int now = m_session->selectedPoint();
    showPointTexts(now);
    if (bringSelectedIntoView && now >= 0)
        ScrollBox1->bringIntoView(m_session->points()[now]);
    return true;
}

bool TForm1::isTextField(const QWidget* widget) const
{
    // Where typed keys are text: the lists, the number fields, an editable
    // picker. Anything else (a button, a picker, the tabs) leaves them to
    // the mode.
    if (qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QLineEdit*>(widget)
        || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // While a mode is on (editing points, following an edge) its keys act
    // whenever the focus is in this window but not in a text field: after a
    // zoom was chosen or a list clicked, Escape, Backspace and Enter still
    // reach the mode. The picture area takes them itself.
    if (outlinePanelPress(watched, event))
        return true;
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride)
        && ScrollBox1 && ScrollBox1->modeKeysOn()) {
        QWidget* focus = QApplication::focusWidget();
        if (watched == focus && focus && isAncestorOf(focus) && focus != ScrollBox1
            && !ScrollBox1->isAncestorOf(focus) && !isTextField(focus)) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (type == QEvent::ShortcutOverride) {
                // The mode's keys come before a shortcut bound to the same key.
                if (ScrollBox1->wantsModeKey(*key))
                    event->accept();
                return false;
            }
            if (ScrollBox1->takeModeKey(*key))
                return true;
        }
    }
    return TGradientForm::eventFilter(watched, event);
}
