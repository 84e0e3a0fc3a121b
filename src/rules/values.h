#pragma once
// Value conventions shared by every editor: values stay text from file to
// control and back; flags are "yes"/"no"; owner lists are comma-joined house
// keys in the house table's order.

#include <QString>
#include <QStringList>

namespace zerabel::rules {

/// A flag is set only by the exact text "yes".
inline bool isYes(const QString& value) { return value == u"yes"; }
inline QString yesNo(bool set) { return set ? QStringLiteral("yes") : QStringLiteral("no"); }

/// True when one entry of the owner list is the house key (case-sensitive,
/// blanks around the entries and a ";" comment ignored): "Russians2", a
/// mod's own country, does not name "Russians".
bool ownerListNames(const QString& ownerList, const QString& houseKey);

/// The owner list for the ticked house keys, given in the house table's order:
/// "Americans,Russians". Empty when no house is ticked, in which case the
/// editors leave the file's owner list as it is.
QString buildOwnerList(const QStringList& tickedHouseKeys);
/// The owner list a save writes over \a fileList, the list the file holds:
/// the ticked house keys in the house table's order, then the entries of the
/// file's list that name none of the houses the window has a box for
/// (\a shownHouseKeys; a mod's own countries, for instance), as they were,
/// then the file's comment. Empty when no house is ticked.
QString buildOwnerList(const QStringList& tickedHouseKeys, const QString& fileList,
                       const QStringList& shownHouseKeys);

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
