#pragma once

#include <QString>
#include <exception>
#include <functional>

// The error box is the one place where an error from the program's own code
// reaches the user: error icon, the application title as caption, and the
// message with a full stop added when its last character sorts after ".".

inline constexpr const char16_t* ApplicationTitle = u"Coördinaten registreren";

// The application's title, kept here rather than as Qt's display name, which
// Qt would append to every window title. The error box is captioned with it.
void SetApplicationTitle(const QString& title);
QString ApplicationTitleText();

QString ErrorBoxText(const QString& message);

// Shows the box for an error that escaped a handler.
void ShowApplicationError(const QString& message);

// Makes a message box wide enough that its caption shows whole beside the
// title bar's buttons.
class QMessageBox;
void WidenForCaption(QMessageBox& box);
inline constexpr int CaptionButtonsRoom = 140; // icon, close button and margins

// Tests put a presenter in place of the modal box; it receives the caption
// and the text the box would show. An empty function restores the box.
using TErrorPresenter = std::function<void(const QString& caption, const QString& text)>;
void SetErrorPresenter(TErrorPresenter presenter);

// Shows the box for an error caught as it escaped a handler.
void ShowEscapedError(std::exception_ptr error);

// Runs a handler and turns any error escaping it into the error box, so that
// the window carries on with whatever state the handler left. A template, so
// that guarding every event the application dispatches costs no allocation.
template <class Handler>
void RunGuarded(Handler&& handler)
{
    try {
        handler();
    } catch (...) {
        ShowEscapedError(std::current_exception());
    }
}
