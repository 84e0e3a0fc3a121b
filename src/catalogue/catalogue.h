#pragma once
// Catalogues: the files beside the program that pair object IDs with Chinese
// display names, and the "ID=name" entries the editors' lists are filled with.
//
// A line catalogue is a GBK text whose every line is one entry, taken as it
// stands. A keyed catalogue is an INI file whose section "type" maps each ID
// to its name; entries are then built from a type list of the rules file
// (BuildingTypes, VehicleTypes, ...) named through it.

#include <QString>
#include <QStringList>

namespace zerabel::rules {
class RulesReading;
}

namespace zerabel::catalogue {

/// Error numbers of a failed file read, as the load error messages show them.
enum FileError {
    NoError = 0,
    FileNotFound = 53,
    FileAlreadyOpen = 55,
    InputPastEndOfFile = 62,
    PathFileAccessError = 75,
    PathNotFound = 76,
};

struct LineCatalogue {
    QStringList lines;
    int error = NoError;
    bool ok() const { return error == NoError; }
};

/// The lines of a text file, decoded from GBK, without their line breaks
/// (CR LF or LF). A final line break gives no extra line; a blank line inside
/// gives an empty line. On failure: no lines and the error number (53 missing
/// file, 76 missing folder, 75 not readable).
LineCatalogue readLineCatalogue(const QString& path);

/// The error number a read of \a path would fail with, or NoError.
int fileErrorFor(const QString& path);

/// The ID a type-list value registers: the text before a ";" comment, without
/// the blanks and tabs around it.
QString typeListId(const QString& value);

/// The IDs of a type-list section of the rules file (BuildingTypes,
/// VehicleTypes, ...) as the game reads it: every entry in the list's order,
/// whatever its key (numbers with gaps, names like MyTank=MYTANK, Ares' "+="
/// entries, the entries of include files); IDs shorter than 2 characters are
/// skipped, and an ID listed again is listed once.
QStringList typeListIds(const rules::RulesReading& reading, const QString& typeList);

/// Entries "ID=name" for the IDs of a type list, each named as the player
/// sees it (playerName in stringtables.h): through its UIName= and the game
/// folder's string tables, else the ID's value in section "type" of the keyed
/// catalogue, else the section's Name=, else "" (also when the catalogue is missing).
QStringList entriesFromTypeList(const rules::RulesReading& reading, const QString& typeList,
                                const QString& keyedCatalogue);

/// The ID of a catalogue entry: the text before its first "="; empty when the
/// entry has no "=" (such an entry selects nothing).
QString entryId(const QString& entry);

/// The ID part of a text the user picked or typed: the text before its first
/// "=", or the whole text when it has none.
QString idPart(const QString& text);

/// "对不起！载入过程中发生一个错误，错误代码为 53。请重新安装！", the building
/// editors' load error message.
QString loadErrorMessage(int error);
/// "对不起！发生错误！错误代码为 53。请重新安装！", the unit editors' load error message.
QString unitLoadErrorMessage(int error);
/// A number as the messages write it: a blank before a positive number or
/// zero, a minus sign in its place before a negative one.
QString numberWithSign(int number);

} // namespace zerabel::catalogue
