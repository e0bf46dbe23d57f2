# The menu screens (car and road selection), the showroom parts and the menu pictures.
target_sources(game_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/car_select_state.cpp ${CMAKE_CURRENT_LIST_DIR}/road_select_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_sprites.cpp ${CMAKE_CURRENT_LIST_DIR}/showroom_car.cpp ${CMAKE_CURRENT_LIST_DIR}/showroom_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/road_preview_look.cpp ${CMAKE_CURRENT_LIST_DIR}/menu_components.cpp ${CMAKE_CURRENT_LIST_DIR}/display_settings_panel.cpp)
