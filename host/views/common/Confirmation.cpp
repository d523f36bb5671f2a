#include "host/views/common/Confirmation.h"

#include "designkit/Color.h"
#include "designkit/CorvaneFocusRing.h"
#include "designkit/Palette.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace tandrel {

std::unique_ptr<QMessageBox> Confirmation::box(QWidget *parent, const Confirmation &question) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(question.title);
    // The question is the dialog's title, the message its detail.
    box->setTextFormat(Qt::RichText);
    box->setText(QStringLiteral("<b>%1</b>").arg(question.title.toHtmlEscaped()));
    box->setInformativeText(question.message);
    // The message may quote names from outside: never read as markup.
    if (auto *detail = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        detail->setTextFormat(Qt::PlainText);
    }
    QPushButton *action = box->addButton(question.action, QMessageBox::DestructiveRole);
    corvane::corvaneForeground(action, corvane::Color::red());
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The keyboard starts on "Cancel", and shows it: a stray Space or Return keeps what was
    // asked about.
    cancel->setFocus();
    corvane::CorvaneFocusRing::showFromTheStart(box.get());
    return box;
}

Confirmation::Ask Confirmation::standard() {
    return [](QWidget *parent, const Confirmation &question, std::function<void(bool)> answer) {
        // Window-modal, not a loop of its own: nothing may be torn down under a running
        // dialog. It goes with its parent, unanswered.
        QMessageBox *box = Confirmation::box(parent, question).release();
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, box, [box, answer = std::move(answer)] {
            answer(box->buttonRole(box->clickedButton()) == QMessageBox::DestructiveRole);
        });
        box->open();
    };
}

} // namespace tandrel
