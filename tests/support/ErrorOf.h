#pragma once

#include "document/ZavikError.h"

#include <QString>
#include <functional>

// The message of the program's error that `f` raises, or "(no error)".
inline QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ZavikError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}
