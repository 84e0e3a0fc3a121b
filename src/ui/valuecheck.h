#pragma once
// The one check of a value before it is saved, shared by every window: the
// kind of value the key dictionary gives the key (a number, a flag, a
// colour) and, for a key that names objects, whether the file defines them.

#include <QString>

#include <optional>

namespace zerabel {

class AppContext;

struct ValueCheck {
    /// Why the value cannot be saved at all ("“abc”不是整数：…"); nullopt when it can.
    std::optional<QString> problem;
    /// Why the value may be wrong: a name the file does not define ("“Laser”不是本文件中定义的武器").
    /// The user may keep it: it may be defined elsewhere (a map).
    std::optional<QString> undefined;
};

/// The check of \a value for \a key of \a section of the open rules file.
ValueCheck checkValue(AppContext& context, const QString& section, const QString& key, const QString& value);

} // namespace zerabel
