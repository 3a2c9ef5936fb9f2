#pragma once

#include <QString>

// The windows name the faces they were designed in ("MS Sans Serif",
// "Arial", "Times New Roman"); the application maps each to stand-ins with
// QFont::insertSubstitutions. A font asked for by a name that is not
// installed makes Qt sort every installed font for fallbacks before it
// tries those stand-ins, once per name, style and size: a font scan on the
// way to the first painted pixel. Asking for the installed face directly
// gives the same face without the scan.
//
// The face itself when it is installed, else its first installed stand-in,
// else the face itself (Qt's own fallback then decides). Resolved once per
// face and run, as Qt reads the installed fonts once per run.
QString InstalledFace(const QString& designFace);
