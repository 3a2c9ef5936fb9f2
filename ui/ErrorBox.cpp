/*
 * Turns messages and escaped exceptions into one modal error box, or hands them to a presenter set
 * in its place. ShowEscapedError picks a text by exception type and passes it to
 * ShowApplicationError, which adds caption and punctuation. Title and presenter are process-wide
 * statics, so setting either affects every later error.
 */
#include "ui/ErrorBox.h"

#include "document/ZavikError.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <new>

namespace {
TErrorPresenter& Presenter()
{
    static TErrorPresenter presenter;
    return presenter;
}

QString& Title()
{
    static QString title = QString::fromUtf16(ApplicationTitle);
    return title;
}
} // namespace

QString ErrorBoxText(const QString& message)
{
    // The empty test comes first because back() needs a character. "Disk full" gains a stop;
    // "Stop!" does not, as '!' sorts before '.'.
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

void SetApplicationTitle(const QString& title)
{
    Title() = title;
}

QString ApplicationTitleText()
{
    return Title();
}

void SetErrorPresenter(TErrorPresenter presenter)
{
    Presenter() = std::move(presenter);
}

void WidenForCaption(QMessageBox& box)
{
    // A short message makes a narrow box, and the window manager then cuts
    // the caption to "Coördinat... egistreren": the box is made as wide as
    // the caption in the title bar's font, with room for its buttons.
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    const int needed = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + CaptionButtonsRoom;
    // A spacer in a new last row, spanning all columns, sets the minimum width without moving
    // existing cells: a 150-pixel caption asks for 290.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

void ShowApplicationError(const QString& message)
{
    const QString caption = ApplicationTitleText();
    const QString text = ErrorBoxText(message);
    if (Presenter()) {
        Presenter()(caption, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    WidenForCaption(box);
    box.exec();
}

void ShowEscapedError(std::exception_ptr escaped)
{
    // The first matching handler wins, so bad_alloc must stand before its base std::exception. The
    // pointer must not be null.
    try {
        std::rethrow_exception(escaped);
    } catch (const ZavikError& error) {
        ShowApplicationError(error.message());
    } catch (const std::bad_alloc&) {
        ShowApplicationError(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        ShowApplicationError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowApplicationError(QStringLiteral("Unknown error"));
    }
}
