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

inline int Message(const char* tool, const QString& message, int status)
{
    std::fprintf(stderr, "%s: %s\n", tool, message.toLocal8Bit().constData());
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

// A tool's main routine: --help and --version, else `work` on the
// arguments; an error it throws is its message and `errorStatus`, running
// out of memory a message and status 1.
template <class Work>
int Run(int argc, char** argv, const char* tool, const char* help, int errorStatus, Work&& work)
{
    // Ctrl+C, a kill or a closed terminal in the middle of a save leaves no
    // temporary behind (a big picture's is hundreds of megabytes).
    RemoveTemporaryOnSignals({SIGINT, SIGTERM, SIGHUP});
    QCoreApplication application(argc, argv);
    const QList<QByteArray> args = Arguments(argc, argv);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
        Out(args[0] == "--help" ? QByteArray(help) : QByteArray(tool) + " 1.5\n");
        return Finish(tool);
    }
    try {
        return work(args);
    } catch (const ZavikError& error) {
        return Message(tool, error.message(), errorStatus);
    } catch (const std::bad_alloc&) {
        return Message(tool, QStringLiteral("Out of memory"), 1);
    }
}

} // namespace Tool
