/*
 * Edits a stacked layer element's column count, prefix position, right-hand prefix text and stack
 * order. Each picker writes the user's choice into the element through ElementBinding. showElement
 * reads the element back into all controls and shows the right-prefix group only when the element
 * uses it. The view re-reads the element on preset changes, after the prefix field finishes an
 * edit, and once at construction.
 */
#include "host/views/layout/StackedLayerOptionsView.h"

#include "host/views/common/QtText.h"

#include "host/state/AppState.h"
#include "host/views/layout/EditorControls.h"
#include "host/views/layout/EditorStyle.h"
#include "host/views/layout/ElementBinding.h"
#include "host/views/layout/ElementOptions.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tandrel {

// Each picker is filled from its ElementOptions choice list, so a combo index is a position in
// that list.
StackedLayerOptionsView::StackedLayerOptionsView(AppState &state, const Uuid &id, QWidget *parent)
    : QWidget(parent),
      columns_(EditorControls::picker(qtText(ElementOptions::columnsTitle),
                                      EditorControls::titles(ElementOptions::columnsChoices))),
      prefixPosition_(
          EditorControls::picker(qtText(ElementOptions::prefixPositionTitle),
                                 EditorControls::titles(ElementOptions::prefixPositionChoices))),
      rightPrefixGroup_(new QWidget),
      rightPrefixCaption_(EditorControls::heading(ElementOptions::rightPrefixCaption)),
      rightPrefix_(new QLineEdit), stackOrder_(EditorControls::picker(
                                       qtText(ElementOptions::stackOrderTitle),
                                       EditorControls::titles(ElementOptions::stackOrderChoices))) {
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    // State is captured by reference and id by value. The connections keep this lambda, so the
    // state must outlive the view.
    const auto write = [&state, id](std::function<void(BurnInElement &)> change) {
        ElementBinding(state, id).update(change);
    };
    stack->addWidget(EditorControls::labelledRow(qtText(ElementOptions::columnsTitle), columns_));
    // The activated index is passed straight to setColumns as a position in columnsChoices.
    connect(columns_, &QComboBox::activated, this, [write](int choice) {
        write([choice](BurnInElement &element) {
            ElementOptions::setColumns(element, static_cast<std::size_t>(choice));
        });
    });
    stack->addWidget(
        EditorControls::labelledRow(qtText(ElementOptions::prefixPositionTitle), prefixPosition_));
    connect(prefixPosition_, &QComboBox::activated, this, [write](int choice) {
        write([choice](BurnInElement &element) {
            ElementOptions::setPrefixPosition(element, static_cast<std::size_t>(choice));
        });
    });

    auto *group = new QVBoxLayout(rightPrefixGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(4);
    group->addWidget(rightPrefixCaption_);
    EditorStyle::roundedField(rightPrefix_, EditorStyle::caption());
    group->addWidget(
        EditorControls::labelledRow(qtText(ElementOptions::rightPrefixTitle), rightPrefix_));
    // Re-reads the element and refreshes every control. It is shared by the field's end of edit,
    // the preset signals and the first display.
    const auto follow = [this, &state, id] { showElement(ElementBinding(state, id).get()); };
    // The field commits its text into secondaryLabel, then follow redraws the controls from what
    // was stored.
    EditorControls::commitWhenDone(
        rightPrefix_,
        [write](const std::string &prefix) {
            write([prefix](BurnInElement &element) { element.secondaryLabel = prefix; });
        },
        follow);
    stack->addWidget(rightPrefixGroup_);

    stack->addWidget(
        EditorControls::labelledRow(qtText(ElementOptions::stackOrderTitle), stackOrder_));
    connect(stackOrder_, &QComboBox::activated, this, [write](int choice) {
        write([choice](BurnInElement &element) {
            ElementOptions::setStackOrder(element, static_cast<std::size_t>(choice));
        });
    });
    // Only preset changes are followed here, since these options live in the element of the active
    // preset.
    for (const auto changed : {&AppState::presetsChanged, &AppState::activePresetIDChanged}) {
        connect(&state, changed, this, follow);
    }
    follow();
}

// Each picker's index is derived from the element, so this only displays values and writes nothing
// back.
void StackedLayerOptionsView::showElement(const BurnInElement &element) {
    EditorControls::select(columns_, ElementOptions::columnsIndex(element));
    EditorControls::select(prefixPosition_, ElementOptions::prefixPositionIndex(element));
    EditorControls::select(stackOrder_, ElementOptions::stackOrderIndex(element));
    // The caption and field hide together when the element's options leave no right prefix.
    rightPrefixGroup_->setVisible(ElementOptions::showsRightPrefix(element));
    EditorControls::showStored(rightPrefix_, element.secondaryLabel);
}

} // namespace tandrel
