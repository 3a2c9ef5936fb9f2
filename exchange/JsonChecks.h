#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Reading a JSON document with every value's type checked before it is
// used; `where` names the value as a path into the document
// (outlines[2].points[7]). `Bad` throws the reader's own error, given the
// complaint in Dutch and in English.
template <void (*Bad)(const QString& dutch, const QString& english)>
struct TJsonChecks {
    // The whole file as one object: at most maxBytes, parsed by Qt (whose
    // parser refuses nesting deeper than it can take as an error of its own).
    static QJsonObject document(const QByteArray& bytes, qsizetype maxBytes)
    {
        if (bytes.size() > maxBytes)
            Bad(QStringLiteral("groter dan %1 MB").arg(maxBytes >> 20), QStringLiteral("larger than %1 MB").arg(maxBytes >> 20));
        QJsonParseError error{};
        const QJsonDocument parsed = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            Bad(QStringLiteral("%1 bij teken %2").arg(error.errorString()).arg(error.offset),
                QStringLiteral("%1 at character %2").arg(error.errorString()).arg(error.offset));
        if (!parsed.isObject())
            Bad(QStringLiteral("het geheel is geen object"), QStringLiteral("the whole is no object"));
        return parsed.object();
    }
    static QString join(const QString& where, const char* key)
    {
        return where.isEmpty() ? QLatin1String(key) : where + u'.' + QLatin1String(key);
    }
    static QJsonValue member(const QJsonObject& o, const QString& where, const char* key)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            Bad(QStringLiteral("%1 ontbreekt").arg(join(where, key)), QStringLiteral("%1 is missing").arg(join(where, key)));
        return v;
    }
    static QJsonObject object(const QJsonValue& v, const QString& where)
    {
        if (!v.isObject())
            Bad(QStringLiteral("%1 is geen object").arg(where), QStringLiteral("%1 is no object").arg(where));
        return v.toObject();
    }
    static QJsonArray array(const QJsonValue& v, const QString& where)
    {
        if (!v.isArray())
            Bad(QStringLiteral("%1 is geen lijst").arg(where), QStringLiteral("%1 is no list").arg(where));
        return v.toArray();
    }
};
