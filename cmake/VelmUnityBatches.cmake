# Unity batch sizes of the targets whose files are light. The default sizes
# (VelmBuildSpeed.cmake: four files a library batch, three a test program's)
# are what the heaviest folders afford within the 15 s rebuild after touching
# one file; a light target spends much of each batch on the precompiled
# header and the headers all its files share (0.5 to 1.5 CPU-s a batch), so
# it takes more files a batch. Each size keeps the target's largest batch of
# a clean build (scripts/build-cost --keep, its compile-cpu.log), grown by
# the target's average file for each file added, under 12 CPU-s: below the
# largest batch of the history library (13 CPU-s, the 14 s rebuild of the
# rule). Columns: target, size, and the batches before and after.
# Left at the default: the content views' library, the audio and meeting
# integration tests, the shell tests, the view tests of tests/ui, the tour's
# and the end-to-end tests, whose files share helper names and cannot share
# one batch; and dictation, transcription and the history views, whose
# larger batches measured 12.5 to 13.6 CPU-s (dictation's rebuild 14 s).
# -DVELM_UNITY_MEASURED_BATCHES=OFF uses the default sizes everywhere.
set(velm_unity_measured_batches
  brontel_core                        5  #  6 ->  5 batches
  genie                              16  #  2 ->  1 batches
  velm_accessibility                  8  #  3 ->  2 batches
  velm_accessibility_tests            6  #  4 ->  2 batches
  velm_agent                          5  #  7 ->  6 batches
  velm_audio                          5  # 14 -> 11 batches
  velm_audio_tests                    4  #  9 ->  7 batches
  velm_cloud_tests                    4  #  5 ->  4 batches
  velm_diarization_tests              5  #  4 ->  2 batches
  velm_e2e_harness                    5  #  9 ->  5 batches
  velm_input                          6  #  6 ->  4 batches
  velm_input_tests                    5  #  6 ->  4 batches
  velm_modes                          6  #  7 ->  5 batches
  velm_modes_tests                    4  #  3 ->  2 batches
  velm_platform_tests                 5  #  4 ->  3 batches
  velm_processing                     8  #  6 ->  3 batches
  velm_processing_tests               7  #  5 ->  2 batches
  velm_shell                         10  #  5 ->  2 batches
  velm_ui                            10  # 28 -> 11 batches
  velm_ui_activation                  6  #  3 ->  2 batches
  velm_ui_activation_tests            5  #  2 ->  1 batches
  velm_ui_agent                       8  #  3 ->  2 batches
  velm_ui_announcements               8  #  2 ->  1 batches
  velm_ui_aurora                     16  #  3 ->  1 batches
  velm_ui_content_tests               6  #  3 ->  2 batches
  velm_ui_dialogs                     6  #  5 ->  4 batches
  velm_ui_markdown_tests              4  #  8 ->  6 batches
  velm_ui_meetingtoasts              10  #  3 ->  2 batches
  velm_ui_meetingtoasts_tests         4  #  2 ->  1 batches
  velm_ui_modelpickers                7  #  5 ->  3 batches
  velm_ui_modelpickers_tests          4  #  3 ->  2 batches
  velm_ui_onboarding                 16  #  5 ->  2 batches
  velm_ui_onboarding_practice         5  #  4 ->  3 batches
  velm_ui_onboarding_tests            6  #  3 ->  2 batches
  velm_ui_pickers                    10  #  4 ->  2 batches
  velm_ui_pill                        8  #  4 ->  2 batches
  velm_ui_pill_tests                  4  #  3 ->  2 batches
  velm_ui_recording                   9  #  9 ->  4 batches
  velm_ui_recording_tests             4  #  7 ->  5 batches
  velm_ui_settings                    8  #  7 ->  4 batches
  velm_ui_settings_general_tests      5  #  3 ->  2 batches
  velm_ui_stats                       9  #  4 ->  2 batches
  velm_ui_stats_tests                 5  #  3 ->  2 batches
  velm_ui_text                       14  #  2 ->  1 batches
  velm_ui_tour                        6  #  8 ->  6 batches
  velm_ui_vocabulary                  5  #  4 ->  3 batches
  velm_util                           8  # 11 ->  6 batches
  velm_util_tests                     6  #  8 ->  4 batches
  velm_vocabulary                    10  #  4 ->  2 batches
  velm_vocabulary_tests               6  #  4 ->  2 batches
  velmoconformer_tests                9  #  2 ->  1 batches
  velmodiarize_tests                  5  #  4 ->  2 batches
  velmoecho                          16  #  2 ->  1 batches
  velmoecho_speexdsp                 16  #  2 ->  1 batches
  velmoecho_tests                    11  #  2 ->  1 batches
  velmollm                           16  #  2 ->  1 batches
  velmollm_tests                      8  #  2 ->  1 batches
  velmotransform                      9  #  9 ->  4 batches
  velmotransform_tests                8  #  6 ->  3 batches
)
