#pragma once
// Value conventions shared by every editor: values stay text from file to
// control and back; flags are "yes"/"no"; owner lists are comma-joined house
// keys in the house table's order.

#include <QString>
#include <QStringList>

#include <optional>

namespace zerabel::rules {

/// A value as the game reads it from its stored text: up to the first ";",
/// without the blanks and tabs around it ("yes ; can occupy" is "yes").
QString gameValue(QStringView stored);
/// The stored text with its game value replaced by \a value and everything
/// after it kept: the blanks before the comment and the comment
/// ("800      ; price" with 850 gives "850      ; price").
QString withGameValue(QStringView stored, const QString& value);

/// A flag as the game reads it, by its first letter: Y, T or 1 (any case)
/// sets it, N, F or 0 clears it; nullopt for any other value (the game then
/// keeps its default).
std::optional<bool> gameFlag(QStringView value);
/// Whether the game reads the flag as set.
inline bool isYes(const QString& value)
{
    return gameFlag(gameValue(value)).value_or(false);
}
inline QString yesNo(bool set)
{
    return set ? QStringLiteral("yes") : QStringLiteral("no");
}
/// The word a changed flag is written as: "yes"/"no", or "true"/"false" when
/// the value it replaces was written so (in its capitals: "True"/"False").
QString flagWord(bool set, QStringView replaced);

/// True when one entry of the owner list is the house key (case-sensitive,
/// blanks around the entries and a ";" comment ignored): "Russians2", a
/// mod's own country, does not name "Russians".
bool ownerListNames(const QString& ownerList, const QString& houseKey);

/// The owner list for the ticked house keys, given in the house table's order:
/// "Americans,Russians". Empty when no house is ticked, in which case the
/// editors leave the file's owner list as it is.
QString buildOwnerList(const QStringList& tickedHouseKeys);
/// The owner list a save writes over \a fileList, the list the file holds
/// (as the game reads it, or stored with its comment): its entries stay where
/// they are, those naming a house of \a shownHouseKeys (the houses the window
/// has a box for) that is not ticked are removed, and the ticked houses the
/// list does not name yet are added at its end, in the order given. Entries
/// that name no box (a mod's own countries) and the comment stay as they were.
/// Empty when no house is ticked.
QString buildOwnerList(const QStringList& tickedHouseKeys, const QString& fileList, const QStringList& shownHouseKeys);

/// Items of the armor combos.
const QStringList& armorItems();
/// Items of the tech-level combos: "1" to "9", then "-1".
const QStringList& techLevelItems();

/// The text a prerequisite list becomes when the building named by \a entry
/// (an "ID=name" catalogue entry) is added: the ID alone for an empty list,
/// otherwise the list, "," and the ID. A comment (from ";") and the blanks
/// before it stay after the IDs. An entry without "=" adds nothing.
QString addPrerequisite(const QString& list, const QString& entry);

} // namespace zerabel::rules
