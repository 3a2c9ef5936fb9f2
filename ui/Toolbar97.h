#pragma once

#include <QToolBar>

class QMainWindow;

// A toolbar of the window's docks: it moves within its dock, is dragged into
// any of the four docks, or floats in a small window titled with its caption;
// it cannot be closed. `dockChanged` fires when the toolbar has been put into
// another dock or made to float, once the drag is over, and never when it
// only moved within its dock.
class TToolbar97 : public QToolBar {
    Q_OBJECT
public:
    // Where the toolbar sits: one of the four docks, or floating.
    enum class TSite { Top, Bottom, Left, Right, Floating };

    TToolbar97(const QString& name, const QString& caption, QMainWindow* host);
    TSite site() const;
    // Where the user grabs the toolbar to move it.
    QRect handleRect() const;
    TSite lastSite() const { return m_site; }

signals:
    void dockChanged();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void checkSite();
    void giveFloatingWindowATitle();
    void setFixedSizeWhileFloating(bool fixed);

    QMainWindow* m_host;
    TSite m_site = TSite::Top;
    bool m_checkQueued = false;
    bool m_pressed = false; // a drag may be under way
    bool m_fixedSize = false;
};
