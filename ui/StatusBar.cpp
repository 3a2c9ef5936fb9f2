#include "ui/StatusBar.h"

#include <QLabel>

TStatusBar::TStatusBar(const QList<Panel>& panels, QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
    int index = 0;
    for (const Panel& p : panels) {
        auto* label = new QLabel(p.text, this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(index++));
        label->setFixedWidth(p.width);
        label->setAlignment(p.alignment | Qt::AlignVCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        addWidget(label);
        m_panels.append(label);
    }
}

QString TStatusBar::panelText(int index) const
{
    return m_panels.at(index)->text();
}

void TStatusBar::setPanelText(int index, const QString& text)
{
    m_panels.at(index)->setText(text);
}
