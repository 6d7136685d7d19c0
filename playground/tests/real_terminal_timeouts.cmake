# Included by ctest after the discovered tests: the sweeps' own time.
set_tests_properties(
  RealTerminalModes.XtermReadsAsBeforeAfterEverySession
  RealTerminalModes.XtermWithWindowOperationsReadsAsBeforeAfterEverySession
  RealTerminalModes.KittyReadsAsBeforeAfterEverySession
  PROPERTIES TIMEOUT 400)
