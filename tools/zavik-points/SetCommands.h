#pragma once

#include <QByteArray>
#include <QList>

// zavik-points set export|import|status FOLDER ..., and zavik-points merge.
int SetCommand(const QList<QByteArray>& args);
int MergeCommand(const QList<QByteArray>& args);
// Their lines of the help.
extern const char* const SetHelp;
