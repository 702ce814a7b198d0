# The fuzz targets' bodies as one library, tervalo_fuzz_targets, for the libFuzzer programs
# (fuzz/CMakeLists.txt) and the regression test (tests/fuzz_regress). Included by both; defines
# the library once.
if(NOT TARGET tervalo_fuzz_targets)
  set(fuzz_dir ${PROJECT_SOURCE_DIR}/fuzz)
  add_library(tervalo_fuzz_targets STATIC
    ${fuzz_dir}/fuzz_targets.cpp ${fuzz_dir}/fuzz_support.cpp ${fuzz_dir}/fuzz_play.cpp
    ${fuzz_dir}/texture_display.cpp
    ${fuzz_dir}/tce_target.cpp ${fuzz_dir}/tae_target.cpp ${fuzz_dir}/chs_target.cpp
    ${fuzz_dir}/ase_target.cpp ${fuzz_dir}/tga_target.cpp ${fuzz_dir}/bmp_target.cpp
    ${fuzz_dir}/scene_target.cpp ${fuzz_dir}/export_target.cpp)
  target_include_directories(tervalo_fuzz_targets PUBLIC ${fuzz_dir})
  target_link_libraries(tervalo_fuzz_targets PUBLIC tervalo_options tervalo_charfile tervalo_ase
    tervalo_anim tervalo_clock tervalo_ui tervalo_render tervalo_gfx tervalo_modelhost
    tervalo_exporter_host ${CMAKE_DL_LIBS})
  target_compile_definitions(tervalo_fuzz_targets PRIVATE
    TERVALO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    TERVALO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # The export target loads the plug-ins from the bin folder.
  add_dependencies(tervalo_fuzz_targets meshwright)
  if(TARGET gaitwright)
    add_dependencies(tervalo_fuzz_targets gaitwright)
  endif()
endif()
