#pragma once
// The two editions of the game and the houses that own buildings and units.

#include <QString>
#include <QStringList>
#include <array>

namespace zerabel::rules {

enum class Edition { RedAlert2, YurisRevenge };

/// The edition of a rules file: the 13th character of Name in General is "-"
/// for Red Alert 2; anything else (a shorter Name, none at all, another dash)
/// means Yuri's Revenge.
Edition detectEdition(const QString& rulesPath);
Edition editionFromName(const QString& generalName);

struct House {
    const char* key;         // country key as the rules file spells it
    const char16_t* caption; // check-box caption
    int buildingBox;         // number of the building editor's check box (CheckN)
    int unitBox;             // number of the unit editor's check box
    bool yuriOnly;
};

/// The houses in the fixed order every owner list is written in.
const std::array<House, 10>& houses();

/// Choices of the "仅谁拥有：" combo: the nine houses of both editions and
/// "None", alphabetically, with "YuriCountry" appended for Yuri's Revenge.
QStringList requiredHousesChoices(bool withYuriCountry);

} // namespace zerabel::rules
