#pragma once

// What the window benchmarks share: a picture file of a given size, a main
// window showing it as after an open, and a count of the paints a widget
// receives.
#include "document/Bitmap.h"
#include "document/BmpFile.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <memory>

inline QString PicturePath(int width, int height)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture-%1x%2.bmp").arg(width).arg(height));
    if (!QFile::exists(path)) {
        TBitmap bitmap = TBitmap::Blank(width, height);
        QImage& image = bitmap.image();
        for (int y = 0; y < height; ++y) {
            uchar* p = image.scanLine(y);
            for (int x = 0; x < width; ++x, p += 3) {
                p[0] = uchar(x);
                p[1] = uchar(y);
                p[2] = uchar(x ^ y);
            }
        }
        SaveBmpFile(bitmap, path);
    }
    return path;
}

// Counts the paint events a widget receives, to show the benchmark paints.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    long count = 0;
};

// A window of a typical size showing the picture, as after an open.
inline std::unique_ptr<TForm1> WindowWith(int width, int height)
{
    auto form = std::make_unique<TForm1>();
    form->resize(1024, 768);
    form->show();
    // Painting happens only once the window system shows the window.
    while (!form->windowHandle() || !form->windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    form->LoadPictureFile(PicturePath(width, height));
    QApplication::processEvents();
    return form;
}

