# The files under assets/ that the program embeds, with the symbol each becomes
# (declared in src/embedded/embedded_assets.h).
set(VABRIX_ASSETS
  sweep.tga:kSweepPictureTga
  flare1.tga:kFlarePicture1Tga
  flare2.tga:kFlarePicture2Tga
  flare3.tga:kFlarePicture3Tga
  relief_palette.bin:kReliefPalette
  relief_runs.bin:kReliefRuns
  font_palette.bin:kFontPalette
  font_picture.bin:kFontPicture
  sprite_palette.bin:kSpritePalette
  sprite_frames.bin:kSpriteFrames
  glow_frames.bin:kGlowFrames
  text_pages.bin:kTextPages
  scroll_text.txt:kScrollText
  icon32.rgba:kIconRgba
  song.xm:kSongXm
)

function(vabrix_embedded_sources out_var)
  set(sources "")
  foreach(item IN LISTS VABRIX_ASSETS)
    string(REPLACE ":" ";" parts "${item}")
    list(GET parts 0 file)
    list(GET parts 1 name)
    set(input "${PROJECT_SOURCE_DIR}/assets/${file}")
    set(output "${CMAKE_BINARY_DIR}/embedded/${name}.cpp")
    add_custom_command(
      OUTPUT "${output}"
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAME=${name}
              -P "${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake"
      DEPENDS "${input}" "${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake"
      COMMENT "Embedding assets/${file}"
      VERBATIM)
    list(APPEND sources "${output}")
  endforeach()
  set(${out_var} "${sources}" PARENT_SCOPE)
endfunction()
