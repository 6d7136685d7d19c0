# Included by ctest after the discovered tests: the tests that must run alone.

# Inline experiences that animate at full speed, each in a kitty drawn in
# software: beside other tests kitty may not answer its remote control in
# time. They run alone.
set_tests_properties(
  Kitty/RealKittyInlineResize.KeepsTheShellLinesAndNoOldFrame/launcher
  Kitty/RealKittyInlineResize.KeepsTheShellLinesAndNoOldFrame/doctor
  Kitty/RealKittyInlineResize.KeepsTheShellLinesAndNoOldFrame/jellyfish
  PROPERTIES RUN_SERIAL TRUE TIMEOUT 1200)
