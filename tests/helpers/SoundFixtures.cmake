# Sound made and read back by the music tests and the MP3 benchmark: tones and
# melodies encoded to MP3 with LAME, WAVE files and raw captures.
include_guard(GLOBAL)
find_path(LAME_INCLUDE_DIR lame/lame.h REQUIRED)
find_library(LAME_LIBRARY mp3lame REQUIRED)
add_library(morvel_sound_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/Mp3Encode.cpp ${CMAKE_CURRENT_LIST_DIR}/Pcm.cpp)
target_include_directories(morvel_sound_fixtures PUBLIC ${PROJECT_SOURCE_DIR}/tests PRIVATE ${LAME_INCLUDE_DIR})
target_link_libraries(morvel_sound_fixtures PRIVATE ${LAME_LIBRARY})
