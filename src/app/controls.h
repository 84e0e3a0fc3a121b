#pragma once
// Controls that several windows build alike.

#include <QString>

class QComboBox;
class QWidget;

namespace zerabel {

/// An editable drop-down whose items are suggestions: the text, picked or
/// typed, is the value. Typing adds no item and is never completed into one
/// ("120" stays "120" beside "120mm"; a bare ID stays a bare ID).
QComboBox* makeValueCombo(QWidget* parent, const QString& name);

} // namespace zerabel
