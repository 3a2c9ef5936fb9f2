#pragma once

#include <QList>
#include <QStatusBar>

class QLabel;

// A status bar of fixed panels, numbered from 0, each a width in pixels and
// an alignment, the way the window's coordinate and size read-outs need.
class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    struct Panel {
        QString text;
        int width;
        Qt::Alignment alignment;
    };

    explicit TStatusBar(const QList<Panel>& panels, QWidget* parent = nullptr);

    int panelCount() const { return int(m_panels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    QLabel* panel(int index) const { return m_panels.at(index); }

private:
    QList<QLabel*> m_panels;
    QList<int> m_widths;
};
