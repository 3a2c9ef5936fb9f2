/*
 * Writes a set's labels, done list and settings as JSON and reads them back, and holds the rules
 * for what may be a label or a path in a set. Writing checks nothing, while reading checks each
 * value before it goes into the result and gives up at the first bad one with a ZavikError, so a
 * caller gets a whole set or none. The label colours for a given number are worked out here too,
 * apart from the reading and writing.
 */
#include "work/SetFile.h"

#include "document/ZavikError.h"
#include "exchange/JsonChecks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

namespace {

const QLatin1String FormatName("Zavik map");

// Must throw and never return: the checks below go straight on to use the value after calling it,
// without a return or an else of their own. It is also the template argument of TJsonChecks, which
// ties the shared checks to this file's wording.
[[noreturn]] void Bad(const QString& dutch, const QString& english)
{
    throw ZavikError(QStringLiteral("Geen bruikbaar mapbestand: %1").arg(dutch),
                     QStringLiteral("Not a usable set file: %1").arg(english));
}

class TReader : public TJsonChecks<Bad> {
public:
    static bool boolean(const QJsonValue& v, const QString& where)
    {
        if (!v.isBool())
            Bad(QStringLiteral("%1 is geen true of false").arg(where), QStringLiteral("%1 is neither true nor false").arg(where));
        return v.toBool();
    }
    // The length is counted in UTF-16 units, as QString counts, so a character outside the basic
    // plane takes two of maxLength.
    static QString string(const QJsonValue& v, const QString& where, qsizetype maxLength)
    {
        if (!v.isString())
            Bad(QStringLiteral("%1 is geen tekst").arg(where), QStringLiteral("%1 is no text").arg(where));
        const QString s = v.toString();
        if (s.size() > maxLength)
            Bad(QStringLiteral("%1 is langer dan %2 tekens").arg(where).arg(maxLength),
                QStringLiteral("%1 is longer than %2 characters").arg(where).arg(maxLength));
        return s;
    }
    // Takes a list straight from the root object, hence the empty path given to member. The count
    // is checked before the caller reserves room or walks the entries.
    static QJsonArray list(const QJsonObject& o, const char* key, int maxCount)
    {
        const QJsonArray a = array(member(o, QString(), key), QLatin1String(key));
        if (a.size() > maxCount)
            Bad(QStringLiteral("%1 houdt meer dan %2 regels").arg(QLatin1String(key)).arg(maxCount),
                QStringLiteral("%1 holds more than %2 entries").arg(QLatin1String(key)).arg(maxCount));
        return a;
    }
};

// The mask drops the alpha byte, which would otherwise make eight digits, and the padding keeps
// leading zeros: 0x000075 becomes "#000075". ReadSetFile insists on exactly seven characters.
QString ColorText(QRgb c)
{
    return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

} // namespace

// The round trip through UTF-8 refuses text that cannot be stored unchanged: a lone surrogate
// comes back as a replacement character and no longer equals the label.
bool IsSetLabel(const QString& label)
{
    return !label.isEmpty() && label.size() <= SetFileMaxLabelLength && !label.contains(QChar(0))
        && QString::fromUtf8(label.toUtf8()) == label;
}

bool IsSetRelativePath(const QString& path)
{
    if (path.isEmpty() || path.size() > SetFileMaxPathLength || path.contains(QChar(0)) || path.startsWith(u'/'))
        return false;
    // An empty part means a doubled or trailing slash, so "a//b" and "a/" are refused. A ".." is
    // refused wherever it stands, even in "a/../b", which would stay inside the folder; this way
    // nothing needs resolving and a file has one spelling.
    for (const QStringView part : QStringView(path).split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

// The colour depends on n alone, so the same number gives the same colour each time. Numbers 0 to
// 19 come from the table, later ones are computed; neither sets an alpha byte.
QRgb SetLabelColor(int n)
{
    // Sasha Trubetskoy's list of twenty distinct colours, in its order.
    static constexpr QRgb Palette[] = {0xe6194b, 0x3cb44b, 0xffe119, 0x4363d8, 0xf58231, 0x911eb4, 0x42d4f4,
                                       0xf032e6, 0xbfef45, 0xfabed4, 0x469990, 0xdcbeff, 0x9a6324, 0xfffac8,
                                       0x800000, 0xaaffc3, 0x808000, 0xffd8b1, 0x000075, 0xa9a9a9};
    constexpr int Count = int(std::size(Palette));
    if (n >= 0 && n < Count)
        return Palette[n];
    // Beyond it, hues a golden angle apart never repeat one another.
    const double h = std::fmod((n - Count) * 137.50776, 360.0) / 60.0;
    // From here hue becomes RGB at a fixed brightness and saturation. For n = 21 the hue is 137.5
    // degrees, so h is about 2.29 and the sector 2: green takes the full chroma of 172.5, blue
    // gets x, about 50.3, and red 0.
    const double value = 220, chroma = value * 200 / 255;
    const double x = chroma * (1 - std::abs(std::fmod(h, 2.0) - 1));
    const int sector = int(h);
    const double r = sector == 0 || sector == 5 ? chroma : sector == 1 || sector == 4 ? x : 0;
    const double g = sector == 1 || sector == 2 ? chroma : sector == 0 || sector == 3 ? x : 0;
    const double b = sector == 3 || sector == 4 ? chroma : sector == 2 || sector == 5 ? x : 0;
    // Adding value - chroma, about 47.5, lifts the three channels so that the strongest reaches
    // 220. The n = 21 example ends as 47, 220, 98, and n = 20, with hue 0, as 220, 47, 47.
    const auto channel = [&](double c) { return QRgb(std::lround(c + value - chroma)); };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

// The caller must hand over a set that keeps the reader's rules: a label used twice or a path that
// IsSetRelativePath refuses would be written here, but ReadSetFile would reject the file.
QByteArray WriteSetFile(const TSetFile& set)
{
    QJsonObject root;
    root[QLatin1String("format")] = FormatName;
    root[QLatin1String("version")] = SetFileVersion;
    QJsonArray labels;
    for (const TSetLabel& l : set.labels)
        labels.append(QJsonObject{{QLatin1String("name"), l.name}, {QLatin1String("color"), ColorText(l.color)}});
    root[QLatin1String("labels")] = labels;
    root[QLatin1String("done")] = QJsonArray::fromStringList(set.done);
    root[QLatin1String("settings")] =
        QJsonObject{{QLatin1String("subfolders"), set.subfolders},
                    {QLatin1String("works"), set.works == TWorkPlace::Beside ? QLatin1String("beside") : QLatin1String("set")}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

TSetFile ReadSetFile(const QByteArray& json)
{
    using R = TReader;
    const QJsonObject root = R::document(json, SetFileMaxBytes);
    if (root.value(QLatin1String("format")) != QJsonValue(FormatName))
        Bad(QStringLiteral("format is niet \"%1\"").arg(FormatName), QStringLiteral("format is not \"%1\"").arg(FormatName));
    // The version is judged before labels, done and settings are looked at, so a newer file with
    // another layout is reported as newer and not as broken.
    const QJsonValue version = R::member(root, QString(), "version");
    const double v = version.toDouble();
    if (!version.isDouble() || !std::isfinite(v) || v != std::floor(v) || v < 1)
        Bad(QStringLiteral("version is geen geheel getal vanaf 1"), QStringLiteral("version is no whole number from 1"));
    if (v > SetFileVersion)
        throw ZavikError(
            QStringLiteral("Deze map is opgeslagen door een nieuwere Zavik (mapbestand versie %1); deze leest tot versie %2")
                .arg(v, 0, 'f', 0)
                .arg(SetFileVersion),
            QStringLiteral("The set was saved by a newer Zavik (set file version %1); this one reads up to version %2")
                .arg(v, 0, 'f', 0)
                .arg(SetFileVersion));

    TSetFile set;
    // The counts first: nothing is built for a file that claims too much.
    const QJsonArray labels = R::list(root, "labels", SetFileMaxLabels);
    const QJsonArray done = R::list(root, "done", SetFileMaxDone);

    // Names are compared exactly, so "Car" and "car" are two labels. The labels themselves stay in
    // the file's order.
    QSet<QString> names;
    set.labels.reserve(size_t(labels.size()));
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QString where = QStringLiteral("labels[%1]").arg(i);
        const QJsonObject o = R::object(labels[i], where);
        TSetLabel label;
        label.name = R::string(R::member(o, where, "name"), where + QLatin1String(".name"), SetFileMaxLabelLength);
        if (label.name.isEmpty() || label.name.contains(QChar(0)))
            Bad(QStringLiteral("%1.name is leeg of houdt een NUL").arg(where), QStringLiteral("%1.name is empty or holds a NUL").arg(where));
        if (names.contains(label.name))
            Bad(QStringLiteral("%1.name \"%2\" komt twee keer voor").arg(where, label.name),
                QStringLiteral("%1.name \"%2\" comes twice").arg(where, label.name));
        names.insert(label.name);
        // The limit of 7 is the length of "#rrggbb"; a longer text is already refused here as too
        // long.
        const QString color = R::string(R::member(o, where, "color"), where + QLatin1String(".color"), 7);
        bool ok = color.size() == 7 && color.startsWith(u'#');
        for (qsizetype k = 1; ok && k < color.size(); ++k)
            ok = color[k].isDigit() || (color[k].toLower() >= u'a' && color[k].toLower() <= u'f');
        if (!ok)
            Bad(QStringLiteral("%1.color is geen kleur #rrggbb").arg(where), QStringLiteral("%1.color is no colour #rrggbb").arg(where));
        // Skips the "#" and reads the rest as hexadecimal: "#3cb44b" becomes 0x3cb44b, the form
        // SetLabelColor gives.
        label.color = color.mid(1).toUInt(nullptr, 16);
        set.labels.push_back(std::move(label));
    }

    QSet<QString> marked;
    set.done.reserve(done.size());
    for (qsizetype i = 0; i < done.size(); ++i) {
        const QString where = QStringLiteral("done[%1]").arg(i);
        const QString path = R::string(done[i], where, SetFileMaxPathLength);
        if (!IsSetRelativePath(path))
            Bad(QStringLiteral("%1 is geen pad binnen de map").arg(where), QStringLiteral("%1 is no path inside the folder").arg(where));
        if (marked.contains(path))
            Bad(QStringLiteral("%1 \"%2\" komt twee keer voor").arg(where, path), QStringLiteral("%1 \"%2\" comes twice").arg(where, path));
        marked.insert(path);
        set.done.append(path);
    }
    // The file's order is not kept. The sort goes by character code, so "B.png" comes before
    // "a.png".
    set.done.sort();

    const QJsonObject settings = R::object(R::member(root, QString(), "settings"), QStringLiteral("settings"));
    set.subfolders = R::boolean(R::member(settings, QStringLiteral("settings"), "subfolders"), QStringLiteral("settings.subfolders"));
    const QString works = R::string(R::member(settings, QStringLiteral("settings"), "works"), QStringLiteral("settings.works"), 16);
    // An unknown word is refused and not taken for a default, so the choice below has only two
    // cases left.
    if (works != QLatin1String("beside") && works != QLatin1String("set"))
        Bad(QStringLiteral("settings.works is geen \"beside\" of \"set\""), QStringLiteral("settings.works is neither \"beside\" nor \"set\""));
    set.works = works == QLatin1String("beside") ? TWorkPlace::Beside : TWorkPlace::SetFolder;
    return set;
}
