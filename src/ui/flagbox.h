#pragma once
// Check boxes that show a flag as the game reads it: ticked by Y, T or 1,
// unticked by N, F or 0, and partly ticked for a value of neither kind (the
// game then keeps its default), which a save leaves as it is until the user
// ticks or unticks the box.

#include <QString>

#include <optional>

class QCheckBox;

namespace zerabel {

/// Shows \a value (as the game reads it) in \a box. A value of neither kind
/// leaves the box partly ticked, with a hint naming the value (its tool tip
/// and the "valueHint" property the hint line shows).
void showFlag(QCheckBox* box, const QString& value);

/// What a save writes for \a box: "yes"/"no" (or "true"/"false" when \a replaced,
/// the value in the file, was written so); nullopt while it is partly ticked.
std::optional<QString> flagToWrite(const QCheckBox* box, const QString& replaced);

} // namespace zerabel
