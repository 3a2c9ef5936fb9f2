// Renders the program's icon (an SVG) to the PNG sizes a desktop's icon
// theme wants: zavik-icons ICON.svg OUTPUT-FOLDER SIZE...
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Draws one SVG at each requested square size on a transparent ground and saves each as a PNG
// named after its side, stopping with status 1 at the first failure.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is built, so this comes first; a
    // platform already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: zavik-icons ICON.svg OUTPUT-FOLDER SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid())
        return 1;
    for (int i = 3; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        if (!image.save(QStringLiteral("%1/zavik-%2.png").arg(QString::fromLocal8Bit(argv[2])).arg(side)))
            return 1;
    }
    return 0;
}
