#pragma once

#include "ui/Glyphs.h"

#include <QString>

class QAction;
class QObject;
class QToolBar;
class QToolButton;

// The pieces every command of the main window is built from, shared by the
// files that build them (MainWindowBuild.cpp and the modes' own files).

// A command's action: its name for the tests, caption, hint and glyph (the
// glyph on the button only, not in the menu).
QAction* MakeAction(QObject* parent, const char* name, const QString& caption, const QString& hint, TGlyph glyph);
// A toolbar button of 25 x 25 for the action, at the toolbar's end.
QToolButton* AddSpeedButton(QToolBar* toolbar, QAction* action, const char* name);
