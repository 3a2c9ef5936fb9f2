#include "ui/Unit2.h"

#include <QEventLoop>

QPointer<TAboutBox> AboutBox;

namespace {
TStoredForm AboutBoxForm()
{
    TStoredForm stored;
    stored.caption = QStringLiteral("Info");
    stored.borderStyle = TBorderStyle::bsToolWindow;
    stored.clientSize = QSize(304, 237);
    stored.screenCenter = true;
    return stored;
}
} // namespace

TAboutBox::TAboutBox(QWidget* parent) : TGradientForm(AboutBoxForm(), parent)
{
    setObjectName(QStringLiteral("AboutBox"));
}

TAboutBox* TAboutBox::Instance(QWidget* owner)
{
    if (!AboutBox)
        AboutBox = new TAboutBox(owner);
    return AboutBox;
}

void TAboutBox::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    connect(this, &TAboutBox::closed, &loop, &QEventLoop::quit);
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
}

void TAboutBox::hideEvent(QHideEvent* event)
{
    TGradientForm::hideEvent(event);
    emit closed();
}
