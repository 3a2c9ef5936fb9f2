#pragma once

// What the command-line tools share: their arguments as the bytes the shell
// gave, standard output whose failure is an error, and how a run ends.

#include "document/FilePath.h"
#include "document/SafeFile.h"
#include "document/ZavikError.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <csignal>
#include <cstdio>
#include <new>

namespace Tool {

// The arguments after the program's name, as bytes: a file name need not be
// valid UTF-8, and is handed to the system as it came.
inline QList<QByteArray> Arguments(int argc, char** argv)
{
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args.append(QByteArray(argv[i]));
    return args;
}

inline QString Text(const QByteArray& argument)
{
    return QFile::decodeName(argument);
}

inline TFilePath Path(const QByteArray& argument)
{
    return TFilePath::FromNative(argument);
}

// The message as one line a terminal shows as it is: a file name with a
// line end or an escape character in it would otherwise break the line or
// drive the terminal.
inline QString OneLine(const QString& message)
{
    QString line;
    for (const QChar c : message) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            line += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

inline int Message(const char* tool, const QString& message, int status)
{
    std::fprintf(stderr, "%s: %s\n", tool, OneLine(message).toLocal8Bit().constData());
    return status;
}

inline void Out(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// A run that did its work ends here: output the system did not take (a full
// disk, /dev/full) is an error like any other.
inline int Finish(const char* tool)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Message(tool, QStringLiteral("Stream write error"), 1);
    return 0;
}

// The arguments with "--" taken out: before it, what starts with "-" (but
// "-" alone) is an option; after it, everything is a name.
struct TArguments {
    QList<QByteArray> all;      // as given, "--" left out
    QList<bool> isOption;       // for each of `all`
    bool asks(const char* option) const
    {
        for (qsizetype i = 0; i < all.size(); ++i)
            if (isOption[i] && all[i] == option)
                return true;
        return false;
    }
};

inline TArguments Split(const QList<QByteArray>& args)
{
    TArguments split;
    bool options = true;
    for (const QByteArray& arg : args) {
        if (options && arg == "--") {
            options = false;
            continue;
        }
        split.all.append(arg);
        split.isOption.append(options && arg.size() > 1 && arg.startsWith('-'));
    }
    return split;
}

// A tool's main routine: --help anywhere among the options is the help,
// --version alone the version; else `work` on the arguments. An error it
// throws is its message (in English) and `errorStatus`; memory that ran
// out is "Out of memory" and status 1.
template <class Work>
int Run(int argc, char** argv, const char* tool, const char* help, int errorStatus, Work&& work)
{
    // Ctrl+C, a kill or a closed terminal in the middle of a save leaves no
    // temporary behind (a big picture's is hundreds of megabytes).
    RemoveTemporaryOnSignals({SIGINT, SIGTERM, SIGHUP});
    QCoreApplication application(argc, argv);
    const QList<QByteArray> args = Arguments(argc, argv);
    const TArguments split = Split(args);
    if (split.asks("--help") || (args.size() == 1 && args[0] == "--version")) {
        Out(split.asks("--help") ? QByteArray(help) : QByteArray(tool) + " 1.5\n");
        return Finish(tool);
    }
    try {
        return work(args);
    } catch (const ZavikError& error) {
        return Message(tool, error.english(), error.kind() == TErrorKind::OutOfMemory ? 1 : errorStatus);
    } catch (const std::bad_alloc&) {
        return Message(tool, QStringLiteral("Out of memory"), 1);
    }
}

} // namespace Tool
