#include "caption/DesignFaces.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>
#include <algorithm>

QString InstalledFace(const QString& designFace)
{
    // Only the GUI thread sets fonts on widgets, so no lock.
    static QHash<QString, QString> resolved;
    if (const auto known = resolved.constFind(designFace); known != resolved.cend())
        return *known;

    // The plain list of installed families: no alias resolution, which
    // would ask fontconfig once per name.
    const QStringList installed = QFontDatabase::families();
    QString face = designFace;
    QStringList candidates{designFace};
    candidates += QFont::substitutes(designFace);
    // Qt keeps stand-ins in lower case; give the family as it is installed.
    for (const QString& candidate : std::as_const(candidates)) {
        const auto match = std::find_if(installed.cbegin(), installed.cend(), [&](const QString& family) {
            return family.compare(candidate, Qt::CaseInsensitive) == 0;
        });
        if (match != installed.cend()) {
            face = *match;
            break;
        }
    }
    resolved.insert(designFace, face);
    return face;
}
