#pragma once

// Driving the main window's menus and toolbars as a user does: choosing a
// menu item with the mouse, dragging a toolbar by its handle.

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include "ui/Toolbar97.h"

// Opens the menu and clicks the item, as a user chooses it.
inline void ChooseMenuItem(QMenu* menu, QAction* item)
{
    menu->popup(QPoint(0, 0));
    if (!QTest::qWaitForWindowExposed(menu))
        return;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// Clicks an item that acts straight from the menu bar.
inline void ChooseMenuBarItem(QMenuBar* bar, QAction* item)
{
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(item).center());
}

// Drags a toolbar by its handle until the pointer is at `target` (global),
// in steps, and lets go there.
inline void DragToolbar(TToolbar97* toolbar, QPoint target)
{
    const QPoint handle = toolbar->handleRect().center();
    QPoint global = toolbar->mapToGlobal(handle);
    QTest::mousePress(toolbar, Qt::LeftButton, {}, handle);
    const int steps = 12;
    const QPoint start = global;
    for (int i = 1; i <= steps; ++i) {
        global = start + (target - start) * i / steps;
        QTest::mouseMove(toolbar, toolbar->mapFromGlobal(global));
        QApplication::processEvents();
    }
    QTest::mouseRelease(toolbar, Qt::LeftButton, {}, toolbar->mapFromGlobal(global));
    QApplication::processEvents();
}
