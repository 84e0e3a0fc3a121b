#pragma once
// Which game reads a rules file: the plain game, or the game with one of its
// engine extensions (Ares, Phobos), which read more of the file's forms:
// include files, section inheritance and "+=" list entries.

#include <QString>
#include <QStringView>

#include <optional>

namespace zerabel::rules {

enum class Engine { Game, Ares, Phobos };

/// The name shown to players: "原版", "Ares", "Phobos".
inline QString engineCaption(Engine engine)
{
    switch (engine) {
    case Engine::Game: return QStringLiteral("原版");
    case Engine::Ares: return QStringLiteral("Ares");
    case Engine::Phobos: return QStringLiteral("Phobos");
    }
    return {};
}

/// The name on the command line and in stored settings: "game", "ares", "phobos".
inline QString engineId(Engine engine)
{
    switch (engine) {
    case Engine::Game: return QStringLiteral("game");
    case Engine::Ares: return QStringLiteral("ares");
    case Engine::Phobos: return QStringLiteral("phobos");
    }
    return {};
}

/// The engine of an id ("game", "ares", "phobos", letter case ignored); nullopt for another text.
inline std::optional<Engine> engineNamed(QStringView id)
{
    for (Engine engine : {Engine::Game, Engine::Ares, Engine::Phobos})
        if (id.compare(engineId(engine), Qt::CaseInsensitive) == 0)
            return engine;
    return std::nullopt;
}

} // namespace zerabel::rules
