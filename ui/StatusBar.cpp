#include "ui/StatusBar.h"

#include <QLabel>
#include <algorithm>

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
        m_widths.append(p.width);
    }
}

QString TStatusBar::panelText(int index) const
{
    return m_panels.at(index)->text();
}

void TStatusBar::setPanelText(int index, const QString& text)
{
    QLabel* label = m_panels.at(index);
    label->setText(text);
    // The last panel is empty but for what the modes beyond registering
    // say there; it widens to hold that, and is back to its width after.
    if (index == m_panels.size() - 1) {
        const int needed = label->fontMetrics().horizontalAdvance(text) + 2 * label->frameWidth() + 8;
        label->setFixedWidth(std::max(m_widths.at(index), needed));
    }
}
