// caption-demo: the gradient caption form on its own, for looking at it and
// for trying its title bar by hand.
//   caption-demo            a sizeable form with a "*" caption and a tool window
//   caption-demo mdi        an MDI main form with two child forms
#include "caption/GradientForm.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

// Shows the gradient caption form in one of two arrangements, picked by the first argument, and
// then runs the event loop until the application quits. Each form is described by a stored record,
// built from it, and shown; the ones with text get a centred, wrapping label through a layout on
// their client area, which then owns both. That layout is installed once per form, so a form is
// filled a single time.
static void Fill(TGradientForm& form, const QString& text)
{
    auto* layout = new QVBoxLayout(form.clientArea());
    auto* label = new QLabel(text, form.clientArea());
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setApplicationDisplayName(QStringLiteral("Coördinaten registreren"));
    // The count is tested first, so argv[1] is read only when it exists; another word than "mdi"
    // gives the plain pair of forms.
    const bool mdi = argc > 1 && QByteArray(argv[1]) == "mdi";
    if (mdi) {
        TStoredForm stored;
        stored.caption = QStringLiteral("*MDI-hoofdvenster");
        stored.formStyle = TFormStyle::fsMDIForm;
        stored.size = QSize(640, 420);
        stored.position = QPoint(40, 40);
        auto* main = new TGradientForm(stored);
        // Qt deletes this form when it closes, so it has to live on the heap.
        main->setAttribute(Qt::WA_DeleteOnClose);
        TGradientForm::SetApplicationMainForm(main);
        for (int i = 1; i <= 2; ++i) {
            TStoredForm child;
            child.caption = QStringLiteral("Kind %1").arg(i);
            child.formStyle = TFormStyle::fsMDIChild;
            child.size = QSize(260, 160);
            auto* form = new TGradientForm(child);
            Fill(*form, QStringLiteral("MDI-kind %1").arg(i));
            // The children are staggered: the first goes to 80,60 and the second to 140,100, which
            // leaves the first one's bar in view.
            main->addMDIChild(form)->move(20 + 60 * i, 20 + 40 * i);
            form->show();
        }
        main->show();
        return application.exec();
    }
    TStoredForm sizeable;
    sizeable.caption = QStringLiteral("*Zavik 1.5 : Coördinaten registreren");
    sizeable.size = QSize(520, 300);
    sizeable.position = QPoint(40, 60);
    // Both forms live on the stack until exec() returns, and go before the application object
    // does.
    TGradientForm form(sizeable);
    Fill(form, QStringLiteral("Een vorm met een zelfgetekende titelbalk.\nSleep de balk, de randen, of klik de knoppen."));
    form.show();

    TStoredForm tool;
    tool.caption = QStringLiteral("Info");
    tool.borderStyle = TBorderStyle::bsToolWindow;
    tool.clientSize = QSize(304, 237);
    tool.position = QPoint(600, 80);
    TGradientForm info(tool);
    Fill(info, QStringLiteral("Een gereedschapsvenster: kleine balk, alleen de sluitknop."));
    info.show();
    return application.exec();
}
