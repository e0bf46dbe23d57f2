# Race screen tests and the UI render tool (included from tests/game).
kl_test(test_race_ui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/race_ui_test.cpp ${CMAKE_CURRENT_LIST_DIR}/race_flow_test.cpp
  LIBS game_ui game_core game_vehicles game_cameras engine_ui engine_input)
if(TARGET test_race_ui)
  target_compile_definitions(test_race_ui PRIVATE KERBLINE_GAME_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/../../data/game"
    RACE_UI_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
endif()

# Not a test: draws the race UI to a PNG for a look (run under xvfb-run -a).
add_executable(render_game_ui ${CMAKE_CURRENT_LIST_DIR}/render_game_ui.cpp)
target_link_libraries(render_game_ui PRIVATE game_ui game_core game_vehicles engine_platform engine_render engine_ui)
target_compile_definitions(render_game_ui PRIVATE KERBLINE_ASSET_DIR="${KERBLINE_ASSET_DIR}")
