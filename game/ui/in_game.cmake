# The race screen (HUD, touch controls, pause and results) and its sprites.
target_sources(game_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/in_game_state.cpp ${CMAKE_CURRENT_LIST_DIR}/in_game_hud.cpp
  ${CMAKE_CURRENT_LIST_DIR}/in_game_touch.cpp ${CMAKE_CURRENT_LIST_DIR}/in_game_pause.cpp
  ${CMAKE_CURRENT_LIST_DIR}/in_game_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/race_sprites.cpp)
