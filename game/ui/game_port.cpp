/*
 * Holds the null-initialised statics through which screens reach registered ports.
 */
#include "game/ui/game_port.h"

namespace game {

GamePort* (*GamePort::sSource)() = nullptr;
LevelPort* LevelPort::sPort = nullptr;

}  // namespace game
