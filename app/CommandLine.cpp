/*
 * Walks the arguments from left to right, and the first one that decides the outcome ends the
 * walk, so `--version --help` prints the version alone.
 */
#include "app/CommandLine.h"

#include <cstdio>
#include <cstring>

const char* ZavikHelpText()
{
    return "Usage: zavik [OPTION]... [FILE]\n"
           "Register coordinates on a picture (Coördinaten registreren): click points on it and\n"
           "get them as \"x,y\" lines and as Object Pascal lines that fill an array of TPoint.\n"
           "\n"
           "  FILE        a picture (BMP, JPEG, PNG, GIF, TIFF or WebP), a work (.zavik)\n"
           "              or a folder of pictures (each with a work of its own) to open\n"
           "              at start\n"
           "  --help      show this help and exit\n"
           "  --version   show the version and exit\n"
           "\n"
           "Options of one dash (-platform, -style, ...) are Qt's.\n"
           "Settings: ~/.config/zavik/zavik.conf. See zavik(1), zavik-points(1), zavik-picture(1).\n";
}

const char* ZavikVersionText()
{
    return "zavik 1.5\n";
}

std::optional<int> AnswerCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Tested before the prefix check below, which "--" would also match and be refused with
        // status 2.
        if (std::strcmp(arg, "--") == 0)
            break;
        if (std::strcmp(arg, "--help") == 0) {
            std::fputs(ZavikHelpText(), stdout);
            // Output is buffered, so a full disk may show only at the flush; status 1 then tells a
            // script the text was not written.
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::fputs(ZavikVersionText(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        // Exact matches are gone by now, so `--help=x` is refused here, while `-style` and file
        // names pass.
        if (std::strncmp(arg, "--", 2) == 0) {
            std::fprintf(stderr, "zavik: unknown option %s (try zavik --help)\n", arg);
            return 2;
        }
    }
    return std::nullopt;
}
