# Sound files made by the music tests, the MP3 benchmark and the sample-song
# maker: tones and melodies encoded to MP3 (LAME), Ogg Vorbis, FLAC and WAVE,
# MIDI files, and the readers of WAVE files and raw captures.
include_guard(GLOBAL)
find_path(LAME_INCLUDE_DIR lame/lame.h REQUIRED)
find_library(LAME_LIBRARY mp3lame REQUIRED)
pkg_check_modules(SOUND_ENCODERS REQUIRED IMPORTED_TARGET GLOBAL vorbisenc vorbis ogg flac)
add_library(morvel_sound_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/SoundFiles.cpp ${CMAKE_CURRENT_LIST_DIR}/Pcm.cpp)
target_include_directories(morvel_sound_fixtures PUBLIC ${PROJECT_SOURCE_DIR}/tests PRIVATE ${LAME_INCLUDE_DIR})
target_link_libraries(morvel_sound_fixtures PRIVATE ${LAME_LIBRARY} PkgConfig::SOUND_ENCODERS)
