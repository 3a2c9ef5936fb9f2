// TGradientForm as an MDI main form: the client's children watched so that
// the bar follows them, and the children's bars.
#include "caption/GradientForm.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {
QPointer<TGradientForm>& MainForm()
{
    static QPointer<TGradientForm> form;
    return form;
}
} // namespace

void TGradientForm::CreateWnd()
{
    if (m_formStyle != TFormStyle::fsMDIForm || !m_mdiClient || m_mdiWatched)
        return;
    m_mdiClient->installEventFilter(this);
    m_mdiClient->viewport()->installEventFilter(this);
    connect(m_mdiClient, &QMdiArea::subWindowActivated, this, [this] {
        RedrawCaption(IsFormActive());
        // The child that lost activation and the one that gained it.
        for (QMdiSubWindow* sub : m_mdiClient->subWindowList())
            if (auto* child = qobject_cast<TGradientForm*>(sub->widget()))
                child->RedrawCaption(child->IsFormActive());
    });
    m_mdiWatched = true;
}

void TGradientForm::DestroyWnd()
{
    if (!m_mdiWatched)
        return;
    m_mdiClient->removeEventFilter(this);
    m_mdiClient->viewport()->removeEventFilter(this);
    disconnect(m_mdiClient, nullptr, this, nullptr);
    for (QMdiSubWindow* sub : m_mdiClient->subWindowList())
        sub->removeEventFilter(this);
    m_mdiWatched = false;
}

QMdiSubWindow* TGradientForm::addMDIChild(TGradientForm* child)
{
    if (!m_mdiClient)
        return nullptr;
    // The child draws its own bar, so its sub-window has none.
    const QSize size = child->size();
    QMdiSubWindow* sub = m_mdiClient->addSubWindow(child, Qt::SubWindow | Qt::FramelessWindowHint);
    sub->resize(size); // the child's own size, not what its content would ask for
    sub->installEventFilter(this);
    return sub;
}

bool TGradientForm::eventFilter(QObject* watched, QEvent* event)
{
    if (m_mdiWatched)
        MDIClientWndProc(watched, event);
    return QWidget::eventFilter(watched, event);
}

void TGradientForm::MDIClientWndProc(QObject* watched, QEvent* event)
{
    // The client handles the change first; the bar is repainted after it.
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::WindowStateChange:
    case QEvent::WindowTitleChange:
        if (watched == m_mdiClient || watched == m_mdiClient->viewport()
            || qobject_cast<QMdiSubWindow*>(watched))
            QMetaObject::invokeMethod(this, [this] { RedrawCaption(IsFormActive()); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void TGradientForm::SetApplicationMainForm(TGradientForm* form)
{
    MainForm() = form;
}

TGradientForm* TGradientForm::ApplicationMainForm()
{
    return MainForm();
}
