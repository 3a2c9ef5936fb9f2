// A folder of pictures from a script: its works out as COCO, YOLO or
// labelme, other tools' files into its works, what each picture holds; and
// COCO files of parts of a set joined into one.
#include "tools/zavik-points/SetCommands.h"

#include "../ToolSupport.h"
#include "work/PictureSet.h"
#include "work/SetExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <cstdio>

const char* const SetHelp =
    "\n"
    "A folder of pictures as one set (each picture's work in NAME.EXT.zavik beside it, or in the\n"
    "set's .zavik/ folder; the labels and done marks in zavik-set.json):\n"
    "  zavik-points set export FOLDER --format coco|yolo|labelme [-o OUT] [PICTURE ... | -]\n"
    "      coco: one file (OUT, or standard output) with every picture in images and a category\n"
    "      per label; yolo: a dataset YOLO's tools train from, in the folder OUT: data.yaml with\n"
    "      names, images/ (links to the pictures) and labels/NAME.txt; without OUT, labels/ and\n"
    "      data.yaml beside a folder called images, or the set's .zavik/yolo/ for any other;\n"
    "      labelme: NAME.json beside each picture (or in the folder OUT).\n"
    "  zavik-points set import FOLDER FILE [--add | --replace] [PICTURE ... | -]\n"
    "      FILE: a COCO file (each image by its file_name), a YOLO dataset's data.yaml or folder,\n"
    "      a YOLO labels folder, or a folder of labelme files. Pictures that have work already stop\n"
    "      the import unless --add or --replace says what to do with them; a picture whose work a\n"
    "      window has open is passed over.\n"
    "  zavik-points set status FOLDER [PICTURE ... | -]\n"
    "      a line per picture: name, \"work\", \"no work\" or \"unreadable\", outlines, points,\n"
    "      \"done\" or \"-\", tab-separated; a last line \"# N pictures, ...\".\n"
    "  zavik-points merge A.json B.json ... [-o OUT]\n"
    "      COCO files of parts of a set joined into one: ids made unique, categories joined by name.\n"
    "The set commands take the pictures named after FOLDER (FILE), or a list on standard input\n"
    "with \"-\", one a line, so that one process per picture can run at once (xargs -P).\n"
    "Their summary goes to standard error; exit status 3 when pictures were passed over.\n";

namespace {

const char* Name = "zavik-points";

// Gives back the status of a wrong command line, so a refusal is one "return Fail(...)". Calls of
// Tool::Message with 0 elsewhere in the file are notes that do not end the command.
int Fail(const QString& message)
{
    return Tool::Message(Name, message, 2);
}

// Filled by Parse for the set commands and for merge alike. Parse takes the values as they come;
// Export checks the format and Import the pair of add and replace.
struct TSetArguments {
    QList<QByteArray> names; // FOLDER, then FILE for import, then pictures
    QString format;
    QString out;
    bool add = false;
    bool replace = false;
};

// Options and names in any order; "--" ends the options.
int Parse(const QList<QByteArray>& raw, TSetArguments& a)
{
    bool options = true;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QByteArray& arg = raw[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--format" || arg == "-o" || arg == "--output")) {
            // The next argument is the value whatever it looks like, so "-o -" stores "-" and is
            // not mistaken for an option. Stepping i past it keeps it out of the names.
            if (i + 1 >= raw.size())
                return Fail(QStringLiteral("%1 wants a value").arg(Tool::Text(arg)));
            (arg == "--format" ? a.format : a.out) = Tool::Text(raw[++i]);
        } else if (options && arg == "--add") {
            a.add = true;
        } else if (options && arg == "--replace") {
            a.replace = true;
        } else if (options && arg.size() > 1 && arg.startsWith('-')) {
            // The size test lets a lone "-" through as a name, which Pictures reads as the list on
            // standard input. After "--" this branch is off, and "-a.png" is a name too.
            return Fail(QStringLiteral("unknown option %1").arg(Tool::Text(arg)));
        } else {
            a.names.append(arg);
        }
    }
    // 0 means go on; a refusal has already printed its message and comes back as a status other
    // than 0, which the callers return unchanged.
    return 0;
}

// The pictures named after the fixed names, or read from standard input
// ("-"), one a line: from the current folder or the set's, or absolute.
// None named: every picture of the set.
int Pictures(const TPictureSet& set, const QList<QByteArray>& named, std::vector<int>& indices)
{
    QStringList names;
    for (const QByteArray& n : named) {
        if (n == "-") {
            QFile in;
            in.open(stdin, QIODevice::ReadOnly);
            // Trimming serves to recognise blank lines and nothing else: spaces at the ends of a
            // name are kept, as they may belong to it. Of a line ending in CR LF the CR is taken
            // off here, the LF having gone in the split.
            for (const QByteArray& line : in.readAll().split('\n'))
                if (!line.trimmed().isEmpty())
                    names << Tool::Text(line.endsWith('\r') ? line.chopped(1) : line);
        } else {
            names << Tool::Text(n);
        }
    }
    for (const QString& name : names) {
        // A name is first taken from the current folder and then, if relative, as the set knows
        // it. From the folder above, "set/a.png" is found the first way and plain "a.png" the
        // second.
        int index = set.find(QFileInfo(name).absoluteFilePath());
        if (index < 0 && !QDir::isAbsolutePath(name))
            index = set.find(name);
        // One unknown name refuses the whole command. SetCommand calls this before it exports or
        // imports, so nothing has been written by then.
        if (index < 0)
            return Fail(QStringLiteral("%1 is no picture of %2").arg(name, set.folder()));
        // The order given is kept and repeats are not removed: a picture named twice gets two
        // lines from Status and counts twice in its totals.
        indices.push_back(index);
    }
    return 0;
}

// The summary on standard error; 3 when pictures were passed over.
int Summary(const TSetSummary& summary)
{
    for (const QString& line : summary.english().split(u'\n'))
        Tool::Message(Name, line, 0);
    // Finish comes before the choice of status because a failure it reports outranks passed-over
    // pictures. With 1 from Finish and two pictures skipped the result is 1; with 0 from Finish it
    // is 3.
    const int status = Tool::Finish(Name);
    return status != 0 ? status : summary.skipped.isEmpty() ? 0 : 3;
}

int Export(TPictureSet& set, const TSetArguments& a, const std::vector<int>& only)
{
    const std::optional<TSetFormat> format = SetFormatNamed(a.format);
    if (!format)
        return Fail(QStringLiteral("set export wants --format coco, yolo or labelme, not \"%1\"").arg(a.format));
    TSetExportOptions options;
    options.format = *format;
    // "-" and no OUT become the same empty string, so that the test below needs to know one
    // spelling of standard output.
    options.out = a.out == QLatin1String("-") ? QString() : a.out;
    options.only = only;
    QJsonObject coco;
    const TSetSummary summary = ExportSet(set, options, &coco);
    // ExportSet hands the COCO object back through its last argument, and it is printed here when
    // no OUT was named. This comes before Summary, whose call of Finish then covers this output as
    // well.
    if (*format == TSetFormat::Coco && options.out.isEmpty())
        Tool::Out(QJsonDocument(coco).toJson(QJsonDocument::Indented));
    return Summary(summary);
}

int Import(TPictureSet& set, const QString& source, const TSetArguments& a, const std::vector<int>& only)
{
    if (a.add && a.replace)
        return Fail(QStringLiteral("set import takes --add or --replace, not both"));
    // Without either option the answer is Stop, so existing work is not added to or replaced
    // unless the command line says so.
    const TSetClash clash = a.add ? TSetClash::Add : a.replace ? TSetClash::Replace : TSetClash::Stop;
    // There is nobody to ask in a script: the callback ignores which picture it is asked about and
    // gives the answer chosen above each time.
    const TSetSummary summary = ImportSet(set, source, [clash](int) { return clash; }, TImportPen{}, only);
    return Summary(summary);
}

int Status(const TPictureSet& set, const std::vector<int>& only)
{
    // An empty list stands for the whole set, so it is filled with all indices here, and the
    // totals below count the same pictures as the lines.
    std::vector<int> indices = only;
    if (indices.empty())
        for (int i = 0; i < set.count(); ++i)
            indices.push_back(i);
    int withWork = 0, done = 0, unreadable = 0;
    QByteArray out;
    for (const int i : indices) {
        const TPictureState s = set.readState(i);
        const bool isDone = set.isDone(i);
        QString state;
        // Each state fills three columns: the word, the outlines and the points. The zeros for the
        // other two kinds keep the done mark in the fifth column, where a script looks for it.
        switch (s.kind) {
        case TPictureState::Work: state = QStringLiteral("work\t%1\t%2").arg(s.outlines).arg(s.points); ++withWork; break;
        case TPictureState::Unreadable: state = QStringLiteral("unreadable\t0\t0"); ++unreadable; break;
        default: state = QStringLiteral("no work\t0\t0"); break;
        }
        done += isDone ? 1 : 0;
        out += Tool::OneLine(set.pictures()[i]).toUtf8() + '\t' + state.toUtf8() + '\t' + (isDone ? "done" : "-") + '\n';
        // The reason goes to standard error, which leaves the table on standard output with
        // nothing but its own columns.
        if (s.kind == TPictureState::Unreadable)
            Tool::Message(Name, set.pictures()[i] + QLatin1String(": ") + s.english, 0);
    }
    // Unreadable pictures are in the total but not among those with work. Five pictures, three
    // with work and two done, give "# 5 pictures, 3 with work, 2 of 5 done".
    out += QStringLiteral("# %1 pictures, %2 with work, %3 of %1 done\n").arg(indices.size()).arg(withWork).arg(done).toUtf8();
    Tool::Out(out);
    const int status = Tool::Finish(Name);
    // The same order of precedence as in Summary: a status from Finish first, then 3 for
    // unreadable pictures.
    return status != 0 ? status : unreadable > 0 ? 3 : 0;
}

} // namespace

int SetCommand(const QList<QByteArray>& raw)
{
    if (raw.isEmpty())
        return Fail(QStringLiteral("set wants export, import or status"));
    const QByteArray command = raw.front();
    TSetArguments a;
    if (const int refused = Parse(raw.mid(1), a))
        return refused;
    const bool import = command == "import";
    // Import needs FOLDER and FILE, the others FOLDER alone. The check also protects front() and
    // the use of names[1] further down.
    if (a.names.size() < (import ? 2 : 1))
        return Fail(QStringLiteral("set %1 wants FOLDER%2").arg(Tool::Text(command), import ? QStringLiteral(" FILE") : QString()));
    TPictureSet set(Tool::Text(a.names.front()));
    std::vector<int> only;
    // What follows the fixed names are pictures: for import, FOLDER FILE a.png leaves a.png after
    // two are dropped; for the others one is dropped.
    if (const int refused = Pictures(set, a.names.mid(import ? 2 : 1), only))
        return refused;
    if (command == "export")
        return Export(set, a, only);
    if (import)
        return Import(set, Tool::Text(a.names[1]), a, only);
    if (command == "status")
        return Status(set, only);
    return Fail(QStringLiteral("set wants export, import or status, not \"%1\"").arg(Tool::Text(command)));
}

// Reads and parses all the files before it writes, so OUT may be one of the files being joined,
// and a bad file among them leaves OUT as it was.
int MergeCommand(const QList<QByteArray>& raw)
{
    TSetArguments a;
    if (const int refused = Parse(raw, a))
        return refused;
    if (a.names.isEmpty())
        return Fail(QStringLiteral("merge wants COCO files"));
    QList<QJsonObject> files;
    for (const QByteArray& name : a.names) {
        QFile file;
        const TFilePath path = Tool::Path(name);
        if (!TryOpenToRead(file, path))
            return Fail(QStringLiteral("Cannot open file %1").arg(path.shown));
        constexpr qint64 MaxBytes = 1024LL * 1024 * 1024;
        // Asking for one byte more than the limit tells a file of exactly 1024 MB, which is
        // accepted, from a larger one, without reading the rest of it.
        const QByteArray bytes = file.read(MaxBytes + 1);
        if (bytes.size() > MaxBytes)
            return Fail(QStringLiteral("%1 is larger than %2 MB").arg(path.shown).arg(MaxBytes >> 20));
        // The shown name goes along with the bytes, which by themselves do not tell which file
        // they came from.
        files << ReadCocoObject(bytes, path.shown);
    }
    const QByteArray merged = QJsonDocument(MergeCoco(files)).toJson(QJsonDocument::Indented);
    if (a.out.isEmpty() || a.out == QLatin1String("-")) {
        Tool::Out(merged);
    } else {
        // The lambda refers to the merged bytes instead of copying them, so they must outlive this
        // call.
        SaveThroughTemporary(TFilePath(a.out), [&](QIODevice& device) { WriteAll(device, merged.constData(), merged.size()); });
    }
    return Tool::Finish(Name);
}
