#pragma once

#include "caption/GradientForm.h"

#include <QPointer>

// The About box: a tool window titled "Info", made once at start-up and
// shown modally by the Info command.
class TAboutBox : public TGradientForm {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // The box the main routine made at start-up; where none was made (a
    // window built on its own, as in the tests), one is made now, owned by
    // `owner`.
    static TAboutBox* Instance(QWidget* owner);

    // Shows the box and returns once it is closed; meanwhile the other
    // windows of the program take no input.
    void ShowModal();

signals:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
};

// The form variable the main routine fills.
extern QPointer<TAboutBox> AboutBox;
