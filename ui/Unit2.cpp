#include "ui/Unit2.h"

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
