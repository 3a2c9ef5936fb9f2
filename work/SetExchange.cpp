/*
 * Writes the outlines of a whole set of pictures as COCO, YOLO or labelme, and reads such files
 * back into the pictures' works. An export gathers the works, adds their labels to the set's list
 * and only then writes, because a label's place in that list is its class. An import reads the
 * source, checks it against the pictures, asks once about those that already have work, and then
 * locks and writes them one by one. A picture refused on the way is noted in the TSetSummary the
 * steps share while the others go on; a source or target that is wrong as a whole is thrown as a
 * ZavikError.
 */
#include "work/SetExchange.h"

#include "document/SafeFile.h"
#include "document/ZavikError.h"
#include "exchange/Interchange.h"
#include "registration/LineList.h"
#include "registration/RegistrationSession.h"
#include "work/PictureSize.h"
#include "work/WorkAutosave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

void WriteText(const QString& fileName, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    SaveThroughTemporary(TFilePath(fileName), [&](QIODevice& device) { WriteAll(device, bytes.constData(), bytes.size()); });
}

QByteArray ReadText(const QString& fileName, qint64 maxBytes)
{
    // A pipe of a picture's name (a.json beside a.png) would keep the import
    // waiting for a writer forever.
    if (QFileInfo::exists(fileName) && !QFileInfo(fileName).isFile())
        throw ZavikError(QStringLiteral("Kan \"%1\" niet openen: het is geen gewoon bestand").arg(QDir::toNativeSeparators(fileName)),
                         QStringLiteral("Cannot open file %1: it is no regular file").arg(fileName));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ZavikError(QStringLiteral("Kan \"%1\" niet openen").arg(QDir::toNativeSeparators(fileName)),
                         QStringLiteral("Cannot open file %1").arg(fileName));
    // One byte more than allowed is asked for, so that a file over the limit shows by its size
    // without being read to its end: with a limit of 1 << 20, a file of 5 MB gives 1048577 bytes
    // and is refused.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        throw ZavikError(QStringLiteral("\"%1\" is groter dan %2 MB").arg(QDir::toNativeSeparators(fileName)).arg(maxBytes >> 20),
                         QStringLiteral("%1 is larger than %2 MB").arg(fileName).arg(maxBytes >> 20));
    return bytes;
}

// A picture's name without its extension, where YOLO and labelme put the
// file of its outlines: sub/a.jpg gives sub/a.
QString Stem(const QString& relativePath)
{
    // The dot must come after the first character of the name: sub/a.b.jpg gives sub/a.b, while
    // sub/.jpg stays whole. A dot in a folder's name, as in v1.2/a, is not taken for an extension.
    const qsizetype slash = relativePath.lastIndexOf(u'/');
    const qsizetype dot = relativePath.lastIndexOf(u'.');
    return dot > slash + 1 ? relativePath.left(dot) : relativePath;
}

// A set's COCO file names up to this many bytes: a whole set's outlines.
constexpr qint64 SetCocoMaxBytes = 1024LL * 1024 * 1024;

// Makes a double-quoted YAML text that YoloNames can undo. The backslash is doubled before the
// other characters are replaced; done later, it would double the backslashes those put in.
QString Quoted(const QString& text)
{
    QString q = text;
    q.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    q.replace(u'\n', QLatin1String("\\n")).replace(u'\r', QLatin1String("\\r")).replace(u'\t', QLatin1String("\\t"));
    return u'"' + q + u'"';
}

// Where YOLO's tools look for the labels of a picture they list: the last
// "/images/" of its path as they list it made "/labels/", its extension
// ".txt".
QString YoloLabelFile(const QString& listedPicture)
{
    // The last /images/ counts, so /d/images/x/images/a.jpg gives /d/images/x/labels/a.txt; the 8
    // below is the length of "/images/". A path without it keeps its folder and only changes its
    // extension.
    const qsizetype at = listedPicture.lastIndexOf(QLatin1String("/images/"));
    QString file = at < 0 ? listedPicture : listedPicture.left(at) + QLatin1String("/labels/") + listedPicture.mid(at + 8);
    const qsizetype dot = file.lastIndexOf(u'.');
    return (dot > file.lastIndexOf(u'/') ? file.left(dot) : file) + QLatin1String(".txt");
}

// A dataset as YOLO's tools train from it: `root` holds data.yaml, and
// the pictures they list are root/images/PATH. A folder called images is
// that already (its labels/ and data.yaml beside it); any other is shown
// to the tools through links to its pictures in root/images/.
struct TYoloLayout {
    QString root;
    bool linked = false;
    QString listed(const TPictureSet& set, int index) const { return root + QLatin1String("/images/") + set.pictures()[index]; }
};

// Settles the root and whether links are needed, and writes nothing. With no target given, a set
// in /d/images has /d as its root, and a set in another folder has yolo/ in its set folder.
TYoloLayout YoloLayoutOf(const TPictureSet& set, const QString& out)
{
    const QFileInfo folder(set.folder());
    TYoloLayout layout;
    if (out.isEmpty())
        layout.root = folder.fileName() == QLatin1String("images") ? folder.absolutePath() : set.setFolder() + QLatin1String("/yolo");
    else
        layout.root = QDir::cleanPath(QFileInfo(out).absoluteFilePath());
    const QFileInfo images(layout.root + QLatin1String("/images"));
    // Canonical paths are compared, so root/images may itself be a link to the set's folder: the
    // pictures are then already where the tools list them, and none needs a link of its own.
    layout.linked = !(images.exists() && images.canonicalFilePath() == folder.canonicalFilePath());
    // Links among the pictures would be listed as pictures of the set; a
    // hidden folder (the set's own .zavik/) is never listed.
    const QString inside = QDir(folder.absoluteFilePath()).relativeFilePath(layout.root);
    // A relative path that neither climbs out by .. nor is absolute (as between two drives) lies
    // in the set's folder. For a set in /d, /d/out gives "out" and is refused, /d itself gives "."
    // and is refused too, and /d/.zavik/yolo passes by its hidden part.
    if (layout.linked && inside != QLatin1String("..") && !inside.startsWith(QLatin1String("../")) && !QDir::isAbsolutePath(inside)) {
        const QStringList names = inside.split(u'/');
        // The folder itself is "." here, which is no hidden name.
        if (std::none_of(names.begin(), names.end(), [](const QString& n) { return n.startsWith(u'.') && n != QLatin1String("."); }))
            throw ZavikError(QStringLiteral("De YOLO-map \"%1\" ligt in de map zelf: de koppelingen naar de afbeeldingen zouden er als "
                                            "afbeeldingen bij komen; kies een map erbuiten (of in .zavik/)")
                                 .arg(QDir::toNativeSeparators(layout.root)),
                             QStringLiteral("the YOLO folder %1 lies in the set's folder, where its links to the pictures would be "
                                            "listed as pictures; choose one outside it (or in .zavik/)")
                                 .arg(layout.root));
    }
    return layout;
}

// The picture kinds YOLO's tools read: all Zavik opens but GIF.
bool YoloReads(const QString& picture)
{
    return QFileInfo(picture).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) != 0;
}

bool LinksTo(const QString& link, const QString& picture)
{
    // exists() follows the link, so a link whose target is gone gives false. Without that test a
    // broken link and a missing picture would both have an empty canonical path and compare equal.
    const QFileInfo info(link);
    return info.isSymLink() && info.exists() && info.canonicalFilePath() == QFileInfo(picture).canonicalFilePath();
}

// The link the tools list a picture by, made or put right.
enum class TLinked { Yes, FileInTheWay, Failed };
TLinked LinkPicture(const QString& link, const QString& picture)
{
    if (LinksTo(link, picture))
        return TLinked::Yes;
    const QFileInfo info(link);
    // Asked before exists(), which is false for a link to a missing file: such a link would
    // otherwise stay and keep the new one from being made. A file or folder that is no link is
    // left alone.
    if (info.isSymLink())
        QFile::remove(link); // to another file, or to none: an earlier export's
    else if (info.exists())
        return TLinked::FileInTheWay;
    QDir().mkpath(info.absolutePath());
    // The link is relative to its own folder, so it still holds when pictures and dataset are
    // moved together: for /d/pics/a.jpg, the link /d/set/images/a.jpg points to ../../pics/a.jpg.
    return QFile::link(QDir(info.absolutePath()).relativeFilePath(QFileInfo(picture).absoluteFilePath()), link) ? TLinked::Yes
                                                                                                                 : TLinked::Failed;
}

struct TPictureOutlines {
    int index = -1;
    QList<TNamedOutline> outlines;
};

} // namespace

std::optional<TSetFormat> SetFormatNamed(const QString& name)
{
    if (name == QLatin1String("coco"))
        return TSetFormat::Coco;
    if (name == QLatin1String("yolo"))
        return TSetFormat::Yolo;
    if (name == QLatin1String("labelme"))
        return TSetFormat::Labelme;
    return std::nullopt;
}

QString TSetSummary::text() const
{
    QString s = QStringLiteral("%1 afbeeldingen, %2 omtrekken").arg(pictures).arg(outlines);
    if (!skipped.isEmpty())
        s += QStringLiteral("; %1 overgeslagen").arg(skipped.size());
    for (const TSetSkipped& k : skipped)
        s += QStringLiteral("\n%1: %2").arg(k.name, k.why);
    return s;
}

QString TSetSummary::english() const
{
    QString s = QStringLiteral("%1 pictures, %2 outlines").arg(pictures).arg(outlines);
    if (!skipped.isEmpty())
        s += QStringLiteral("; %1 skipped").arg(skipped.size());
    for (const TSetSkipped& k : skipped)
        s += QStringLiteral("\n%1: %2").arg(k.name, k.english);
    return s;
}

// Reads each outline's points from its comma text. One that gives no points is left out, so a work
// can yield an empty list, and WorksToExport then treats its picture as one without outlines.
QList<TNamedOutline> OutlinesOfWork(const TWork& work)
{
    QList<TNamedOutline> outlines;
    for (const TWorkOutline& o : work.outlines) {
        TNamedOutline named{o.name, o.hole, ParseCommaList(o.commaText), false, o.label, o.corners};
        if (!named.points.isEmpty())
            outlines.append(std::move(named));
    }
    return outlines;
}

QJsonObject ReadCocoObject(const QByteArray& bytes, const QString& name)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject() || !root.value(QLatin1String("images")).isArray()
        || !root.value(QLatin1String("annotations")).isArray())
        throw ZavikError(QStringLiteral("\"%1\" is geen COCO-bestand (images en annotations)").arg(name),
                         QStringLiteral("%1 is no COCO file (images and annotations)").arg(name));
    return root;
}

// Joins COCO files that each have ids of their own: images, annotations and categories are
// numbered anew from 1 and the references follow. Categories are matched by name, those of order
// first, so cup, saucer in order have ids 1 and 2 whatever the files call them. Other members,
// such as info, come from the first file alone.
QJsonObject MergeCoco(const QList<QJsonObject>& files, const QStringList& order)
{
    QJsonObject merged = files.isEmpty() ? QJsonObject() : files.front();
    QHash<QString, int> categoryIds;
    QJsonArray categories;
    // Gives a name's id, adding the category when the name is new. Its other members are those of
    // that first meeting; a category first met through order starts with none.
    const auto category = [&](const QString& name, const QJsonObject& from) {
        const auto at = categoryIds.constFind(name);
        if (at != categoryIds.constEnd())
            return *at;
        const int id = int(categoryIds.size()) + 1;
        categoryIds.insert(name, id);
        QJsonObject c = from;
        c[QLatin1String("id")] = id;
        c[QLatin1String("name")] = name;
        if (!c.contains(QLatin1String("supercategory")))
            c[QLatin1String("supercategory")] = QLatin1String("Vorm");
        categories.append(c);
        return id;
    };
    for (const QString& name : order)
        category(name, QJsonObject());
    QJsonArray images, annotations;
    int imageId = 0, annotationId = 0;
    for (const QJsonObject& file : files) {
        // Ids hold within one file only, so both maps from old id to new start empty for each
        // file. One map for all would let an annotation of the second file find an image of the
        // first.
        QHash<qint64, int> imageIds;
        for (const QJsonValue& v : file.value(QLatin1String("images")).toArray()) {
            QJsonObject image = v.toObject();
            imageIds.insert(image.value(QLatin1String("id")).toInteger(), ++imageId);
            image[QLatin1String("id")] = imageId;
            images.append(image);
        }
        QHash<qint64, int> categoryOf;
        for (const QJsonValue& v : file.value(QLatin1String("categories")).toArray()) {
            const QJsonObject c = v.toObject();
            QString name = c.value(QLatin1String("name")).toString();
            if (name.isEmpty())
                name = QString::number(c.value(QLatin1String("id")).toInteger());
            categoryOf.insert(c.value(QLatin1String("id")).toInteger(), category(name, c));
        }
        for (const QJsonValue& v : file.value(QLatin1String("annotations")).toArray()) {
            QJsonObject a = v.toObject();
            // The number is taken before the image is looked up, so an annotation left out leaves
            // a gap: the ids are unique and rising, not always consecutive.
            a[QLatin1String("id")] = ++annotationId;
            const auto image = imageIds.constFind(a.value(QLatin1String("image_id")).toInteger());
            // An annotation of no image of its file belongs to none of ours.
            if (image == imageIds.constEnd())
                continue;
            a[QLatin1String("image_id")] = *image;
            if (a.contains(QLatin1String("category_id"))) {
                const qint64 old = a.value(QLatin1String("category_id")).toInteger();
                a[QLatin1String("category_id")] = categoryOf.contains(old) ? categoryOf.value(old) : category(QString::number(old), {});
            }
            annotations.append(a);
        }
    }
    merged[QLatin1String("images")] = images;
    merged[QLatin1String("annotations")] = annotations;
    merged[QLatin1String("categories")] = categories;
    return merged;
}

namespace {

// Every picture's work, or none, with its size: what each export writes.
struct TWorkOfPicture {
    int index;
    std::optional<TWork> work;
    QSize size;
    QList<TNamedOutline> outlines;
};

// Picks the pictures of an export; an empty only means the whole set. Those without outlines drop
// out without a word unless withoutWork is set, as it is for COCO, whose images list can name a
// picture that has no annotations. A work or picture that cannot be read is noted in summary.
std::vector<TWorkOfPicture> WorksToExport(const TPictureSet& set, const std::vector<int>& only, bool withoutWork,
                                          TSetSummary& summary)
{
    std::vector<int> indices = only;
    if (indices.empty())
        for (int i = 0; i < set.count(); ++i)
            indices.push_back(i);
    std::vector<TWorkOfPicture> works;
    for (const int i : indices) {
        const QString name = set.pictures()[i];
        TWorkOfPicture w{i, std::nullopt, QSize(), {}};
        try {
            if (set.hasWork(i)) {
                w.work = ReadWorkFile(set.workPath(i));
                w.outlines = OutlinesOfWork(*w.work);
                w.size = QSize(w.work->width, w.work->height);
            }
            if (w.outlines.isEmpty() && !withoutWork)
                continue;
            // QSize() starts out invalid, so the picture file is read for its size only when no
            // work gave one.
            if (!w.size.isValid())
                w.size = PictureSizeOf(set.picturePath(i));
        } catch (const ZavikError& e) {
            summary.skip(name, e.message(), e.english());
            continue;
        }
        works.push_back(std::move(w));
    }
    return works;
}

// Pictures are named from the folder the written file lies in: from /d/out, /d/pics/a.jpg is
// ../pics/a.jpg.
QString ImagePath(const QString& fromFolder, const QString& picture)
{
    return QDir(fromFolder).relativeFilePath(picture);
}

} // namespace

namespace {

QString YamlText(const TPictureSet& set, const TYoloLayout& layout, const QStringList& order)
{
    QString yaml = QStringLiteral("# Written by Zavik from %1\npath: %2\ntrain: images\nval: images\nnc: %3\nnames:\n")
                       .arg(Quoted(set.folder()), Quoted(layout.root))
                       .arg(order.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        yaml += QStringLiteral("  %1: %2\n").arg(i).arg(Quoted(order[i]));
    return yaml;
}

// The YOLO dataset: data.yaml in the layout's root, a label file for each
// picture with outlines where the tools look for it, and, for a folder
// shown through links, the link each such picture is listed by. A picture
// of the export that has no outlines (any more) loses the link and label
// file an earlier export gave it; of a folder called images, whose label
// files may be another tool's, they stay.
void ExportYolo(const TPictureSet& set, const TYoloLayout& layout, const std::vector<int>& only, const std::vector<TWorkOfPicture>& works,
                const QStringList& order, TSetSummary& summary)
{
    const QString root = layout.root;
    const auto shown = [&](const QString& file) { return QDir(root).relativeFilePath(file); };
    QSet<int> exported;
    QSet<QString> taken;
    for (const TWorkOfPicture& w : works) {
        const QString name = set.pictures()[w.index];
        const QString picture = set.picturePath(w.index);
        const QString listed = layout.listed(set, w.index);
        const QString file = YoloLabelFile(listed);
        // Noted before the checks below, so that the removal of old links further down passes over
        // a picture skipped here as well as one that is written.
        exported.insert(w.index);
        if (!YoloReads(picture)) {
            summary.skip(name, QStringLiteral("YOLO's programma's lezen geen GIF"), QStringLiteral("YOLO's tools read no GIF"));
            continue;
        }
        // A class is a label's place in the set's list: a label the list
        // could not take (full, or one the set file cannot hold) has none,
        // and a line of class -1 no tool reads.
        const auto unlisted = std::find_if(w.outlines.begin(), w.outlines.end(),
                                           [&](const TNamedOutline& o) { return !o.hole && !order.contains(ClassOf(o)); });
        if (unlisted != w.outlines.end()) {
            const QString label = ClassOf(*unlisted);
            // IsSetLabel tells the two causes apart: a label of the right form is missing because
            // the list is full, another because the set file cannot hold it. The latter may be
            // long, so 40 characters of it are shown.
            if (IsSetLabel(label))
                summary.skip(name, QStringLiteral("het label \"%1\" heeft geen klasse: de map heeft al %2 labels").arg(label).arg(SetFileMaxLabels),
                             QStringLiteral("the label \"%1\" has no class: the set has %2 labels already").arg(label).arg(SetFileMaxLabels));
            else
                summary.skip(name, QStringLiteral("het label \"%1\" past niet in het bestand van de map").arg(label.left(40)),
                             QStringLiteral("the label \"%1\" cannot be held in the set file").arg(label.left(40)));
            continue;
        }
        QString lines;
        // Converted before the label file is claimed in taken: when a.png fails here, a.jpg may
        // still write a.txt.
        try {
            lines = WriteInterchange(TOutlineFormat::Yolo, w.outlines, TInterchangeContext{w.size, QString(), std::nullopt, order});
        } catch (const ZavikError& e) {
            summary.skip(name, e.message(), e.english());
            continue;
        }
        // Pictures that differ only in their extension share a label file: of a.jpg and a.png the
        // first writes labels/a.txt, and the second is skipped instead of replacing it.
        if (taken.contains(file)) {
            summary.skip(name, QStringLiteral("een andere afbeelding schrijft al %1").arg(shown(file)),
                         QStringLiteral("another picture already writes %1").arg(shown(file)));
            continue;
        }
        taken.insert(file);
        // The link comes before the label file, so that no labels are written for a picture that
        // could not be linked.
        if (layout.linked) {
            const TLinked linked = LinkPicture(listed, picture);
            if (linked == TLinked::FileInTheWay) {
                summary.skip(name, QStringLiteral("%1 bestaat al en is geen koppeling").arg(shown(listed)),
                             QStringLiteral("%1 exists and is no link").arg(shown(listed)));
                continue;
            }
            if (linked == TLinked::Failed) {
                summary.skip(name, QStringLiteral("%1 kan niet als koppeling gemaakt worden").arg(shown(listed)),
                             QStringLiteral("%1 cannot be made a link").arg(shown(listed)));
                continue;
            }
        }
        WriteText(file, lines.toUtf8());
        summary.written << file;
        ++summary.pictures;
        summary.outlines += int(w.outlines.size());
    }
    if (layout.linked) {
        std::vector<int> indices = only;
        if (indices.empty())
            for (int i = 0; i < set.count(); ++i)
                indices.push_back(i);
        for (const int i : indices) {
            const QString listed = layout.listed(set, i);
            if (exported.contains(i) || !LinksTo(listed, set.picturePath(i)))
                continue;
            QFile::remove(YoloLabelFile(listed));
            QFile::remove(listed);
        }
    }
    // The names are those of the whole set, used in this export or not: leaving one out would
    // shift the class numbers of the ones after it.
    WriteText(root + QLatin1String("/data.yaml"), YamlText(set, layout, order).toUtf8());
    summary.written << root + QLatin1String("/data.yaml");
}

// Whether the file is a COCO file: a JSON object with images and
// annotations among its members. Scanned a piece at a time and never
// built, so that replacing a set's large COCO file costs no copy of it.
bool IsCocoFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Counts the open braces and brackets; at 1 the scan is directly inside the outer object,
    // where alone a key counts. The "images" in {"info": {"images": 1}} is met at depth 2 and does
    // not count.
    int depth = 0;
    // These outlive the buffer, so a string or an escape cut in two at the end of a piece of 65536
    // bytes is read on as one.
    bool inString = false, escaped = false, started = false;
    QByteArray text, key; // the string at the top level being read, the last one read
    bool images = false, annotations = false;
    char buffer[1 << 16];
    for (qint64 n; (n = file.read(buffer, sizeof buffer)) > 0;) {
        for (qint64 i = 0; i < n; ++i) {
            const char c = buffer[i];
            // Braces and colons in a string are plain text, and an escaped quote does not end it.
            // At depth 1 up to 16 characters are kept: "annotations" has 11, so a longer key cut
            // off there cannot pass for it, and a huge string takes no memory.
            if (inString) {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"') {
                    inString = false;
                    // The string may be a key or a value; only a colon after it tells, so it is
                    // set aside until then.
                    key = text;
                } else if (depth == 1 && text.size() < 16)
                    text += c;
                continue;
            }
            // Blank space may come before the object. Any other first character than { ends the
            // scan at once, so a top-level array is no COCO file here.
            if (!started) {
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                    continue;
                if (c != '{')
                    return false;
                started = true;
            }
            switch (c) {
            case '"': inString = true; text.clear(); break;
            case '{': case '[': ++depth; key.clear(); break;
            case '}': case ']':
                if (--depth == 0)
                    return images && annotations;
                key.clear();
                break;
            case ':':
                if (depth == 1) {
                    // |= keeps an earlier find, so the two members may come in either order with
                    // others between them. Once both are seen, the rest of the file is not read.
                    images |= key == "images";
                    annotations |= key == "annotations";
                    if (images && annotations)
                        return true;
                }
                key.clear();
                break;
            default: break;
            }
        }
    }
    return false;
}

} // namespace

// Throws unless the target may be written: a new name passes, and so does a regular file that
// IsCocoFile recognises. isFile() is asked first, so a folder or a pipe is refused without being
// opened.
void CheckCocoTarget(const QString& fileName)
{
    if (QFileInfo::exists(fileName) && !(QFileInfo(fileName).isFile() && IsCocoFile(fileName)))
        throw ZavikError(QStringLiteral("\"%1\" bestaat al en is geen COCO-bestand; het blijft zoals het is").arg(QDir::toNativeSeparators(fileName)),
                         QStringLiteral("%1 exists and is no COCO file; it is left as it is").arg(fileName));
}

// Settles the target, gathers works and labels, then writes in the chosen format. A target refused
// by CheckCocoTarget or YoloLayoutOf is thrown before a file of the export is written. COCO can go
// to options.out, to *coco or to both; the other formats leave *coco as it is.
TSetSummary ExportSet(TPictureSet& set, const TSetExportOptions& options, QJsonObject* coco)
{
    TSetSummary summary;
    if (options.format == TSetFormat::Coco && !options.out.isEmpty())
        CheckCocoTarget(options.out);
    // Where a dataset goes is settled before anything is written.
    const std::optional<TYoloLayout> yolo =
        options.format == TSetFormat::Yolo ? std::optional(YoloLayoutOf(set, options.out)) : std::nullopt;
    const std::vector<TWorkOfPicture> works = WorksToExport(set, options.only, options.format == TSetFormat::Coco, summary);
    // Every label joins the set's list before anything is written: its
    // place there is its class.
    QStringList labels;
    for (const TWorkOfPicture& w : works)
        for (const TNamedOutline& o : w.outlines)
            if (!o.hole)
                labels << ClassOf(o);
    set.addLabels(labels);
    // Read back from the set, not taken from labels: the list may hold labels from before and need
    // not have taken each new one. With cup there already and saucer added after it, saucer is
    // YOLO class 1 and COCO category 2.
    QStringList order;
    for (const TSetLabel& l : set.file().labels)
        order << l.name;

    // A COCO file also lists pictures without outlines; they are left out of the totals.
    const auto count = [&](const TWorkOfPicture& w) {
        if (w.outlines.isEmpty())
            return;
        ++summary.pictures;
        summary.outlines += int(w.outlines.size());
    };

    switch (options.format) {
    case TSetFormat::Coco: {
        const QString folder = options.out.isEmpty() ? set.folder() : QFileInfo(options.out).absolutePath();
        QList<QJsonObject> files;
        for (const TWorkOfPicture& w : works) {
            const TInterchangeContext context{w.size, ImagePath(folder, set.picturePath(w.index)), std::nullopt};
            // Each picture is written as a COCO text of its own and parsed again; MergeCoco then
            // gives the ids that hold for the whole. The parts are in memory together until that
            // is done.
            files << QJsonDocument::fromJson(WriteInterchange(TOutlineFormat::Coco, w.outlines, context).toUtf8()).object();
            count(w);
        }
        const QJsonObject merged = MergeCoco(files, order);
        if (!options.out.isEmpty()) {
            WriteText(options.out, QJsonDocument(merged).toJson(QJsonDocument::Indented));
            summary.written << options.out;
        }
        if (coco)
            *coco = merged;
        break;
    }
    case TSetFormat::Yolo:
        ExportYolo(set, *yolo, options.only, works, order, summary);
        break;
    case TSetFormat::Labelme: {
        QSet<QString> taken;
        for (const TWorkOfPicture& w : works) {
            const QString name = set.pictures()[w.index];
            // Without a target the files go beside the pictures. With one, the subfolders are kept
            // under it: sub/a.jpg goes to OUT/sub/a.json.
            const QString file = (options.out.isEmpty() ? set.folder() : QFileInfo(options.out).absoluteFilePath()) + u'/'
                + Stem(name) + QLatin1String(".json");
            // a.png and a.jpg: labelme names both a.json; the second would
            // replace what the first wrote.
            if (taken.contains(file)) {
                summary.skip(name, QStringLiteral("een andere afbeelding schrijft al %1").arg(Stem(name) + QLatin1String(".json")),
                             QStringLiteral("another picture already writes %1").arg(Stem(name) + QLatin1String(".json")));
                continue;
            }
            taken.insert(file);
            // A file of that name that is no labelme file is the user's own.
            if (QFileInfo::exists(file)) {
                QFile existing(file);
                // The old file is judged by its shapes member. A folder, a file that cannot be
                // opened, text that is no JSON object and JSON cut short at ImportMaxBytes all
                // leave old empty, and so are kept as they are.
                const QJsonObject old = QFileInfo(file).isFile() && existing.open(QIODevice::ReadOnly)
                    ? QJsonDocument::fromJson(existing.read(ImportMaxBytes)).object()
                    : QJsonObject();
                if (!old.contains(QLatin1String("shapes"))) {
                    summary.skip(name, QStringLiteral("%1 bestaat al en is geen labelme-bestand").arg(Stem(name) + QLatin1String(".json")),
                                 QStringLiteral("%1 exists and is no labelme file").arg(Stem(name) + QLatin1String(".json")));
                    continue;
                }
            }
            const TInterchangeContext context{w.size, ImagePath(QFileInfo(file).absolutePath(), set.picturePath(w.index)), std::nullopt};
            WriteText(file, WriteInterchange(TOutlineFormat::Labelme, w.outlines, context).toUtf8());
            summary.written << file;
            count(w);
        }
        break;
    }
    }
    return summary;
}

// Finds the class names in data.yaml without a YAML parser: from the first line that starts with
// names: it reads a list in brackets, lines of "- name" or lines of "number: name". A name's place
// in the result is its class number, which ReadSource relies on. Without a names: line the result
// is empty.
QStringList YoloNames(const QByteArray& yaml)
{
    // Takes off a pair of equal quotes and leaves unquoted text as it is, trimmed. In double
    // quotes the escapes Quoted makes are undone; in single quotes a doubled quote stands for one,
    // so 'it''s' gives it's. A lone quote mark is too short to be a pair.
    const auto unquoted = [](QString v) {
        v = v.trimmed();
        if (v.size() >= 2 && (v.startsWith(u'"') || v.startsWith(u'\'')) && v.endsWith(v.front())) {
            const QChar quote = v.front();
            v = v.mid(1, v.size() - 2);
            if (quote == u'"') {
                QString out;
                // One pass from left to right: replacing the escapes one kind after another could
                // take the end of \\n, which is a backslash and an n, for a line break.
                for (qsizetype i = 0; i < v.size(); ++i) {
                    if (v[i] == u'\\' && i + 1 < v.size()) {
                        const QChar c = v[++i];
                        out += c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c == u'r' ? QChar(u'\r') : c;
                    } else {
                        out += v[i];
                    }
                }
                v = out;
            } else {
                v.replace(QLatin1String("''"), QLatin1String("'"));
            }
        }
        return v;
    };
    const QStringList lines = QString::fromUtf8(yaml).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    QStringList names;
    QMap<int, QString> numbered;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String("names:")))
            continue;
        const QString rest = lines[i].mid(6).trimmed();
        if (rest.startsWith(u'[')) {
            // names: ['cup', 'saucer'], on one line.
            const QString inner = rest.mid(1, rest.lastIndexOf(u']') - 1);
            // Takes one item at a time: double-quoted with escapes, single-quoted with doubled
            // quotes, or bare up to the next comma. The comma in "red, big", cup thus does not
            // split the first of its two items.
            static const QRegularExpression item(QStringLiteral("\\s*(\"(?:[^\"\\\\]|\\\\.)*\"|'(?:[^']|'')*'|[^,]*)\\s*(,|$)"));
            for (auto it = item.globalMatch(inner); it.hasNext();) {
                const auto m = it.next();
                if (!m.captured(1).trimmed().isEmpty())
                    names << unquoted(m.captured(1));
                if (m.captured(2).isEmpty())
                    break;
            }
            return names;
        }
        // The names stand on the lines below. The first line that is neither indented nor starts
        // with a dash is the next key and ends them.
        for (qsizetype k = i + 1; k < lines.size(); ++k) {
            const QString line = lines[k];
            if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
                continue;
            if (!line.startsWith(u' ') && !line.startsWith(u'\t') && !line.startsWith(u'-'))
                break;
            const QString t = line.trimmed();
            if (t.startsWith(QLatin1String("- "))) {
                names << unquoted(t.mid(2));
            } else {
                const qsizetype colon = t.indexOf(u':');
                bool ok = false;
                // A line whose key is no number leaves ok false and is ignored. The upper bound
                // keeps a single line with a huge number from making the loop at the end build a
                // list of that length.
                const int n = colon > 0 ? t.left(colon).trimmed().toInt(&ok) : -1;
                if (ok && n >= 0 && n < SetFileMaxLabels)
                    numbered.insert(n, unquoted(t.mid(colon + 1)));
            }
        }
        break;
    }
    // Numbered lines may come in any order and leave gaps, but a place in the list must equal the
    // class number: 0: cup and 2: saucer give cup, 1, saucer, the gap filled by its own number.
    if (!numbered.isEmpty()) {
        names.clear();
        for (int n = 0; n <= numbered.lastKey(); ++n)
            names << numbered.value(n, QString::number(n));
    }
    return names;
}

// Lets a TRegistrationSession make the work: it restores the existing one or opens the picture
// afresh, takes the outlines, and is captured. Nothing is written to disk here; ImportSet does
// that with the result.
TWork WorkWithOutlines(const std::optional<TWork>& existing, const QString& pictureFile, QSize size,
                       const QList<TNamedOutline>& outlines, const TImportPen& pen)
{
    TRegistrationSession session([](bool) { return std::make_unique<TStringLineList>(); });
    session.formCreate();
    // The picture's pixels are not needed: the work holds the outlines, and
    // the picture is drawn on when it is shown. A white one of its size
    // takes the lines.
    const TPictureStamp stamp = StampPictureFile(pictureFile);
    if (existing)
        session.restoreWork(TBitmap::Blank(size.width(), size.height()), pictureFile, stamp, *existing);
    else
        session.openPicture(TBitmap::Blank(size.width(), size.height()), pictureFile);
    QList<TNamedOutline> named = outlines;
    for (TNamedOutline& o : named)
        o.name = OutlineNameFor(o.name, QString());
    session.importOutlines(named, 0, 0, false, pen.pen, pen.lineMode);
    TWork work = session.captureWork();
    // The session was given a blank bitmap, so the stamp taken from the real picture file is put
    // into the work.
    work.stamp = stamp;
    if (existing) {
        // The view stays as the user left it.
        work.zoomIndex = existing->zoomIndex;
        work.xOffset = existing->xOffset;
        work.yOffset = existing->yOffset;
        work.edgeRelative = existing->edgeRelative;
        work.cross = existing->cross;
        work.lineMode = existing->lineMode;
        work.penColorIndex = existing->penColorIndex;
        work.penWidthIndex = existing->penWidthIndex;
    }
    return work;
}

namespace {

// The outlines a source holds for each picture of the set, read and
// checked; the pictures it names that the set has not, with why.
std::vector<TPictureOutlines> ReadSource(const TPictureSet& set, const QString& source, const std::vector<int>& only,
                                         TSetSummary& summary, QStringList& classes)
{
    // What lies on disk tells the kind of source: a yaml file, a folder with data.yaml or a folder
    // with .txt files is YOLO, another folder is labelme, another file COCO. An empty only
    // includes each picture. classes gets the source's class names in order, where it has them,
    // for ImportSet to sort new labels by.
    const QSet<int> wanted(only.begin(), only.end());
    const auto included = [&](int i) { return wanted.isEmpty() || wanted.contains(i); };
    std::vector<TPictureOutlines> found;
    const QFileInfo info(source);
    if (!info.exists())
        throw ZavikError(QStringLiteral("\"%1\" bestaat niet").arg(QDir::toNativeSeparators(source)),
                         QStringLiteral("%1 does not exist").arg(source));

    // YOLO: a dataset's data.yaml (or the folder that holds it), or a
    // labels folder of NAME.txt.
    const bool labelsFolder = info.isDir() && !QDir(source).entryList({QStringLiteral("*.txt")}, QDir::Files).isEmpty();
    // A folder with .txt files at its top counts as a labels folder even when data.yaml lies in it
    // too; the file then serves for its names only.
    const bool dataset = info.isDir() && !labelsFolder && QFileInfo(source + QLatin1String("/data.yaml")).isFile();
    const bool yaml = dataset || (info.isFile() && (info.suffix() == QLatin1String("yaml") || info.suffix() == QLatin1String("yml")));
    if (yaml || labelsFolder) {
        const QString labels = info.absoluteFilePath();
        // For a labels folder data.yaml is looked for beside it first, /d/data.yaml for /d/labels,
        // and then inside it. Without one the list of names stays empty.
        QString yamlFile = dataset ? labels + QLatin1String("/data.yaml") : yaml ? labels : info.absolutePath() + QLatin1String("/data.yaml");
        if (labelsFolder && !QFile::exists(yamlFile) && QFile::exists(labels + QLatin1String("/data.yaml")))
            yamlFile = labels + QLatin1String("/data.yaml");
        const QString root = QFileInfo(yamlFile).absolutePath();
        const QStringList names = QFile::exists(yamlFile) ? YoloNames(ReadText(yamlFile, 1 << 20)) : QStringList();
        classes = names;
        // A dataset's labels lie where its tools look for them: as it lists
        // the picture (root/images/PATH), or by the picture's own path in
        // images/; a labels folder's by the picture's path from the set.
        const auto labelFile = [&](int i) {
            const QString stem = Stem(set.pictures()[i]) + QLatin1String(".txt");
            // The first place that is a file wins. With root /d, sub/a.jpg is looked for as
            // /d/labels/sub/a.txt. The picture's own path helps when the set is only a part of the
            // dataset: for a set in /d/images/train, a.jpg has its labels in
            // /d/labels/train/a.txt.
            QStringList places;
            if (yaml) {
                places << YoloLabelFile(root + QLatin1String("/images/") + set.pictures()[i]);
                if (set.picturePath(i).contains(QLatin1String("/images/")))
                    places << YoloLabelFile(set.picturePath(i));
                places << root + QLatin1String("/labels/") + stem;
            } else {
                places << labels + u'/' + stem;
            }
            for (const QString& place : places)
                if (QFileInfo(place).isFile())
                    return place;
            return QString();
        };
        for (int i = 0; i < set.count(); ++i) {
            const QString file = included(i) ? labelFile(i) : QString();
            if (file.isEmpty())
                continue;
            try {
                const QByteArray text = ReadText(file, ImportMaxBytes);
                // An empty label file is YOLO's way to say a picture has no objects: it is passed
                // over without a message, and the picture's work stays as it is.
                if (text.trimmed().isEmpty())
                    continue;
                // data.yaml's names are the classes' labels (a name made
                // from each): as the name alone, "traffic light" came back
                // as "traffic_light", a label and a class of its own.
                const TImportedOutlines read = ReadOutlinesFile(text, PictureSizeOf(set.picturePath(i)), std::nullopt, nullptr, {}, names);
                found.push_back(TPictureOutlines{i, read.outlines});
            } catch (const ZavikError& e) {
                summary.skip(set.pictures()[i], e.message(), e.english());
            }
        }
        return found;
    }

    // labelme: NAME.json beside each picture, or in the folder given under
    // the picture's path from the set (or its name alone).
    if (info.isDir()) {
        const QString folder = info.absoluteFilePath();
        // The file each picture's outlines lie in: a.png and a.jpg (or
        // sub/a.png and a.png, read from the folder by name) share one.
        std::vector<QString> files(size_t(set.count()));
        // Counted over the whole set, not just the included pictures, so that an import of one
        // picture still sees that its file is shared.
        QHash<QString, QList<int>> sharers;
        for (int i = 0; i < set.count(); ++i) {
            const QString stem = Stem(set.pictures()[i]);
            // The path goes before the bare name: for sub/a.png first sub/a.json, then a.json in
            // the folder itself.
            QString file = folder + u'/' + stem + QLatin1String(".json");
            if (!QFile::exists(file))
                file = folder + u'/' + QFileInfo(stem).fileName() + QLatin1String(".json");
            if (QFile::exists(file)) {
                files[size_t(i)] = file;
                sharers[file].append(i);
            }
        }
        for (int i = 0; i < set.count(); ++i) {
            const QString file = files[size_t(i)];
            if (!included(i) || file.isEmpty())
                continue;
            try {
                const QByteArray text = ReadText(file, ImportMaxBytes);
                // A shared file holds the outlines of the picture its
                // imagePath names (by its path, else by a name no other of
                // them has), not of each.
                const QList<int>& sharing = sharers.value(file);
                if (sharing.size() > 1) {
                    const QString imagePath = QJsonDocument::fromJson(text).object().value(QLatin1String("imagePath")).toString();
                    // imagePath is taken from the folder of the JSON file and cleaned of its ..
                    // parts, or it would not compare equal to a picture's path.
                    const QString named = QDir::cleanPath(QFileInfo(file).absoluteDir().absoluteFilePath(imagePath));
                    const auto byPath = [&](int k) { return set.picturePath(k) == named; };
                    const auto byName = [&](int k) { return QFileInfo(set.pictures()[k]).fileName() == QFileInfo(imagePath).fileName(); };
                    // A path beats a name. When a.png and a.jpg share a.json, an imagePath of
                    // a.jpg gives it to a.jpg. If the path fits no sharer, as after a move, a file
                    // name that just one of them has will do. Without an imagePath none of them
                    // gets the outlines.
                    const bool ours = !imagePath.isEmpty()
                        && (byPath(i) || (!std::any_of(sharing.begin(), sharing.end(), byPath) && byName(i)
                                          && std::count_if(sharing.begin(), sharing.end(), byName) == 1));
                    if (!ours) {
                        summary.skip(set.pictures()[i], QStringLiteral("%1 hoort bij \"%2\"").arg(QFileInfo(file).fileName(), imagePath),
                                     QStringLiteral("%1 belongs to \"%2\"").arg(QFileInfo(file).fileName(), imagePath));
                        continue;
                    }
                }
                const TImportedOutlines read = ReadOutlinesFile(text);
                if (read.format != TOutlineFormat::Labelme) {
                    summary.skip(set.pictures()[i], QStringLiteral("%1 is geen labelme-bestand").arg(QFileInfo(file).fileName()),
                                 QStringLiteral("%1 is no labelme file").arg(QFileInfo(file).fileName()));
                    continue;
                }
                found.push_back(TPictureOutlines{i, read.outlines});
            } catch (const ZavikError& e) {
                summary.skip(set.pictures()[i], e.message(), e.english());
            }
        }
        return found;
    }

    // COCO: every image by its file_name.
    const QJsonObject root = ReadCocoObject(ReadText(source, SetCocoMaxBytes), QFileInfo(source).fileName());
    const QJsonArray images = root.value(QLatin1String("images")).toArray();
    // A QMap because values() then gives the names by rising id, the order ImportSet sorts new
    // labels by: 3 cup and 1 saucer give saucer, cup.
    QMap<qint64, QString> categories;
    for (const QJsonValue& c : root.value(QLatin1String("categories")).toArray())
        categories.insert(c.toObject().value(QLatin1String("id")).toInteger(), c.toObject().value(QLatin1String("name")).toString());
    classes = categories.values();
    QHash<qint64, QJsonArray> annotationsOf;
    for (const QJsonValue& a : root.value(QLatin1String("annotations")).toArray())
        annotationsOf[a.toObject().value(QLatin1String("image_id")).toInteger(-1)].append(a);
    QHash<QString, QList<int>> byName;
    for (int i = 0; i < set.count(); ++i)
        byName[QFileInfo(set.pictures()[i]).fileName()].append(i);
    QSet<int> taken;
    for (qsizetype k = 0; k < images.size(); ++k) {
        const QJsonObject image = images[k].toObject();
        const QString fileName = image.value(QLatin1String("file_name")).toString();
        const QString shown = fileName.isEmpty() ? QStringLiteral("images[%1]").arg(k) : fileName;
        int index = -1;
        // file_name is tried from the set's folder and then from the COCO file's own; the first
        // hit stays. An absolute file_name gives the same path both times.
        for (const QString& from : {set.folder(), info.absolutePath()}) {
            const QString path = QDir::cleanPath(QDir(from).absoluteFilePath(fileName));
            if (index < 0 && !fileName.isEmpty())
                index = set.find(path);
        }
        // Where neither path fits, the bare name decides if it is unique in the set: old/a.jpg
        // finds sub/a.jpg when no other picture is called a.jpg.
        if (index < 0 && byName.value(QFileInfo(fileName).fileName()).size() == 1)
            index = byName.value(QFileInfo(fileName).fileName()).front();
        if (index < 0) {
            if (!fileName.isEmpty() && byName.value(QFileInfo(fileName).fileName()).size() > 1)
                summary.skip(shown, QStringLiteral("meer dan één afbeelding in de map heet zo"),
                             QStringLiteral("more than one picture of the folder has that name"));
            else
                summary.skip(shown, QStringLiteral("geen afbeelding van de map"), QStringLiteral("no picture of the folder"));
            continue;
        }
        if (!included(index))
            continue;
        if (taken.contains(index)) {
            summary.skip(shown, QStringLiteral("een eerder beeld van het bestand noemt dezelfde afbeelding"),
                         QStringLiteral("an earlier image of the file names the same picture"));
            continue;
        }
        taken.insert(index);
        const QJsonArray annotations = annotationsOf.value(image.value(QLatin1String("id")).toInteger(-1));
        if (annotations.isEmpty())
            continue;
        // One picture's part of the file, read by the COCO reader as a file
        // of that one picture.
        QJsonObject part = root;
        // The copy keeps root's other members, the categories among them, which the annotations
        // refer to by id. Reading picture by picture also means that an error in one costs only
        // that picture.
        part[QLatin1String("images")] = QJsonArray{image};
        part[QLatin1String("annotations")] = annotations;
        try {
            const TImportedOutlines read = ReadOutlinesFile(QJsonDocument(part).toJson(QJsonDocument::Compact));
            found.push_back(TPictureOutlines{index, read.outlines});
        } catch (const ZavikError& e) {
            summary.skip(shown, e.message(), e.english());
        }
    }
    return found;
}

} // namespace

// Nothing is written until the whole source is read and checked. ask is called at most once, with
// the number of checked pictures that already have work; without an ask such pictures stop the
// import. Once writing has begun, a picture that fails is skipped and the works written before it
// stay.
TSetSummary ImportSet(TPictureSet& set, const QString& source, const std::function<TSetClash(int pictures)>& ask,
                      const TImportPen& pen, const std::vector<int>& only)
{
    TSetSummary summary;
    QStringList classes;
    std::vector<TPictureOutlines> found = ReadSource(set, source, only, summary, classes);
    // Checked against each picture before anything is written.
    struct TDue {
        int index;
        QSize size;
        // The work already there; empty also when the file exists but has no content, so that such
        // a picture does not count as a clash.
        std::optional<TWork> existing;
        QList<TNamedOutline> outlines;
    };
    std::vector<TDue> due;
    int withWork = 0;
    for (TPictureOutlines& f : found) {
        const QString name = set.pictures()[f.index];
        try {
            TDue d{f.index, PictureSizeOf(set.picturePath(f.index)), std::nullopt, std::move(f.outlines)};
            // The far edges are allowed: in a picture of 100 x 50 the point (100, 50) passes and
            // (101, 50) does not. One point outside refuses all the picture's outlines.
            bool outside = false;
            for (const TNamedOutline& o : d.outlines)
                for (const TPoint& p : o.points)
                    outside |= p.X < 0 || p.Y < 0 || p.X > d.size.width() || p.Y > d.size.height();
            if (outside) {
                summary.skip(name, QStringLiteral("punten buiten de afbeelding van %1 x %2 pixels").arg(d.size.width()).arg(d.size.height()),
                             QStringLiteral("points outside the picture of %1 x %2 pixels").arg(d.size.width()).arg(d.size.height()));
                continue;
            }
            if (set.hasWork(f.index)) {
                // A work that cannot be read throws here, so its picture is skipped and the file
                // stays, even if the answer is Replace later on.
                d.existing = ReadWorkFile(set.workPath(f.index));
                if (!d.existing->hasContent())
                    d.existing.reset();
            }
            withWork += d.existing ? 1 : 0;
            due.push_back(std::move(d));
        } catch (const ZavikError& e) {
            summary.skip(name, e.message(), e.english());
        }
    }
    TSetClash clash = TSetClash::Add;
    if (withWork > 0) {
        clash = ask ? ask(withWork) : TSetClash::Stop;
        if (clash == TSetClash::Stop) {
            // No label or work has been stored yet, so the earlier skips give way to one entry
            // that says why the whole import stopped.
            summary.skipped.clear();
            summary.skip(QStringLiteral("alles"), QStringLiteral("gestopt: %1 afbeeldingen hebben al werk; niets ingelezen").arg(withWork),
                         QStringLiteral("stopped: %1 pictures already have work; nothing imported").arg(withWork));
            return summary;
        }
    }
    // New labels join in the order of the file's classes (COCO's category
    // ids, YOLO's class numbers), so that a set read from a file exports
    // its ids again; the others as met.
    QStringList labels;
    for (const TDue& d : due)
        for (const TNamedOutline& o : d.outlines)
            if (!o.hole)
                labels << ClassOf(o);
    labels.removeDuplicates();
    QHash<QString, qsizetype> classPlace;
    // Filled from the back because insert replaces: a class named twice keeps its first place, so
    // in cup, saucer, cup the place of cup is 0.
    for (qsizetype k = classes.size() - 1; k >= 0; --k)
        classPlace.insert(classes[k], k);
    // A label that is none of the classes gets the place after the last, and stable_sort keeps
    // such labels in the order met: classes cup, saucer with labels lid, saucer, cup give cup,
    // saucer, lid.
    const auto place = [&](const QString& label) { return classPlace.value(label, classes.size()); };
    std::stable_sort(labels.begin(), labels.end(), [&](const QString& a, const QString& b) { return place(a) < place(b); });
    set.addLabels(labels);
    for (TDue& d : due) {
        const QString name = set.pictures()[d.index];
        const QString workFile = set.workPath(d.index);
        // Lives until the end of this turn of the loop and so covers the write below. Each picture
        // has its own lock: one that is open elsewhere is skipped and the rest still comes in.
        const TWorkLock lock(workFile);
        if (!lock.held()) {
            if (lock.heldElsewhere())
                summary.skip(name, QStringLiteral("het werk is open in een ander venster"), QStringLiteral("its work is open in another window"));
            else
                summary.skip(name, QStringLiteral("het werk kan niet worden vergrendeld"), QStringLiteral("its work cannot be locked"));
            continue;
        }
        // A window that opened the work by "Werk openen" holds no lock of
        // the set's: the note beside its autosave names the work instead,
        // and that window would save over what came in.
        if (WorkOpenInWindow(workFile)) {
            summary.skip(name, QStringLiteral("het werk is open in een venster (Werk openen)"),
                         QStringLiteral("its work is open in a window (Werk openen)"));
            continue;
        }
        try {
            // Replace builds the work as if there were none, so the old outlines go; Add passes
            // the old work on and the new outlines join it. For a picture without work the two
            // come to the same.
            const TWork work = WorkWithOutlines(clash == TSetClash::Replace ? std::nullopt : d.existing, set.picturePath(d.index),
                                                d.size, d.outlines, pen);
            WriteWorkFile(workFile, work, set.picturePath(d.index));
            // Counted after WriteWorkFile has returned, so a work that could not be written stands
            // among the skipped and not in the totals.
            ++summary.pictures;
            summary.outlines += int(d.outlines.size());
            summary.written << workFile;
        } catch (const ZavikError& e) {
            summary.skip(name, e.message(), e.english());
        }
    }
    return summary;
}
