// zavik-points: an outline from a script.
//   zavik-points --format FORMAT [--size WxH] [FILE]
// reads a comma list ("x,y" lines, as Zavik's "Komma's" list holds them)
// from FILE or standard input and writes it in FORMAT to standard output.
// --size is the picture size that the svg and json forms state (default:
// the points' bounding box from 0,0). Exit status 2, with one line on
// standard error, for a bad line, an unknown format or a bad argument.
#include "document/ZavikError.h"
#include "registration/OutlineExport.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

namespace {

int Fail(const QString& message)
{
    std::fprintf(stderr, "zavik-points: %s\n", message.toLocal8Bit().constData());
    return 2;
}

QString FormatNames()
{
    QStringList names;
    for (const TOutlineFormatInfo& info : OutlineFormats())
        names << QLatin1String(info.name);
    return names.join(QLatin1String(", "));
}

int Usage()
{
    return Fail(QStringLiteral("usage: zavik-points --format FORMAT [--size WxH] [FILE]; formats: %1")
                    .arg(FormatNames()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    std::optional<TOutlineFormat> format;
    std::optional<QSize> size;
    QString fileName;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--format") && i + 1 < args.size()) {
            format = OutlineFormatNamed(args[++i]);
            if (!format)
                return Fail(QStringLiteral("unknown format \"%1\"; formats: %2").arg(args[i], FormatNames()));
        } else if (arg == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList wh = args[++i].split(u'x');
            bool okW = false, okH = false;
            const int w = wh.size() == 2 ? wh[0].toInt(&okW) : 0;
            const int h = wh.size() == 2 ? wh[1].toInt(&okH) : 0;
            if (!okW || !okH || w < 0 || h < 0)
                return Fail(QStringLiteral("--size wants WIDTHxHEIGHT, not \"%1\"").arg(args[i]));
            size = QSize(w, h);
        } else if (!arg.startsWith(u'-') && fileName.isEmpty()) {
            fileName = arg;
        } else {
            return Usage();
        }
    }
    if (!format)
        return Usage();

    QFile input;
    if (fileName.isEmpty()) {
        input.open(stdin, QIODevice::ReadOnly);
    } else {
        input.setFileName(fileName);
        if (!input.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("Cannot open file %1").arg(fileName));
    }
    try {
        const QList<TPoint> points = ParseCommaList(QString::fromUtf8(input.readAll()));
        const QByteArray out = WriteOutline(*format, points, size.value_or(BoundingSize(points))).toUtf8();
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    } catch (const ZavikError& error) {
        return Fail(error.message());
    }
    return 0;
}
